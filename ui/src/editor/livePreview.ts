// Live preview: every visible line but the cursor's is shown rendered, one line at a time.
import { syntaxTree } from "@codemirror/language";
import {
  Facet,
  RangeSetBuilder,
  StateEffect,
  StateField,
  type EditorState,
} from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { renderLine } from "../render/markdownRenderer";
import { setSanitizedHtml } from "../render/sanitize";
import { followWebLink, webLinkAt } from "../render/webLinks";
import { findFrontmatterLines } from "../core/frontmatter";

/** The 1-based line of the main selection's head. */
export const cursorLineField = StateField.define<number>({
  create: (state) => state.doc.lineAt(state.selection.main.head).number,
  update: (value, tr) =>
    tr.docChanged || tr.selection
      ? tr.state.doc.lineAt(tr.state.selection.main.head).number
      : value,
});

// Keeps a link in a widget from being followed in the page: the widget shows the line, it does
// not navigate. A web link opens outside the page; a wiki link's click goes no further.
function holdLinks(event: MouseEvent): void {
  const link = (event.target as Element | null)?.closest?.("a");
  if (!link) return;
  event.preventDefault();
  if (followWebLink(event)) return;
  if (event.type === "click" && link.classList.contains("wikilink")) event.stopPropagation();
}

// A press on a web link leaves the line rendered (the editor ignores it, below), so that the
// click lands on the link and opens it; nor does a middle press paste there.
function holdWebLinkPress(event: MouseEvent): void {
  if ((event.button === 0 || event.button === 1) && webLinkAt(event.target) !== null) {
    event.preventDefault();
  }
}

/**
 * Steps run on each rendered line's element once it holds its HTML (marking unresolved wiki
 * links, for one). What they decide may change without an edit: `refreshRenderedLines` then
 * draws every rendered line again.
 */
export const renderedLineProcessors = Facet.define<(element: HTMLElement) => void>();
export const refreshRenderedLines = StateEffect.define<null>();

export class RenderedLineWidget extends WidgetType {
  constructor(
    readonly html: string,
    readonly line: number,
    // Bumped by each refresh, so that no widget drawn before it is taken as equal.
    readonly generation = 0,
  ) {
    super();
  }

  eq(other: WidgetType): boolean {
    return (
      other instanceof RenderedLineWidget &&
      other.html === this.html &&
      other.line === this.line &&
      other.generation === this.generation
    );
  }

  toDOM(view?: EditorView): HTMLElement {
    const div = document.createElement("div");
    div.className = "cm-rendered-line";
    setSanitizedHtml(div, this.html);
    for (const process of view?.state.facet(renderedLineProcessors) ?? []) process(div);
    div.addEventListener("click", holdLinks);
    div.addEventListener("auxclick", holdLinks);
    div.addEventListener("mousedown", holdWebLinkPress);
    return div;
  }

  // A widget that only moved to another line keeps its element.
  updateDOM(_dom: HTMLElement, _view: EditorView, from: this): boolean {
    return from.html === this.html && from.generation === this.generation;
  }

  // Events reach the editor, so a click places the cursor and the line shows its source;
  // a press on a web link does not.
  ignoreEvent(event: Event): boolean {
    return event.type === "mousedown" && webLinkAt(event.target) !== null;
  }
}

type Tree = ReturnType<typeof syntaxTree>;

/**
 * Longer lines stay source: a widget holds the whole line's markup, where the editor draws only
 * the visible part of a long source line.
 */
export const RENDERED_LINE_LIMIT = 10_000;

// Rendering depends on the line's text alone; a bounded memo spares re-rendering the same
// lines on every keystroke and cursor move.
const rendered = new Map<string, string>();
const MEMO_LIMIT = 5000;

function renderCached(text: string): string {
  let html = rendered.get(text);
  if (html === undefined) {
    html = renderLine(text);
    if (rendered.size >= MEMO_LIMIT) rendered.clear();
    rendered.set(text, html);
  }
  return html;
}

// Lines shown as source whatever they hold: those of fenced and indented code (by the syntax
// tree) and of the frontmatter block.
function sourceOnlyLines(state: EditorState, tree: Tree, from: number, to: number): Set<number> {
  const lines = new Set<number>();
  const block = findFrontmatterLines(state.doc);
  if (block) {
    const last = Math.min(block.closeLine, state.doc.lineAt(to).number);
    for (let n = Math.max(block.openLine, state.doc.lineAt(from).number); n <= last; n++)
      lines.add(n);
  }
  tree.iterate({
    from,
    to,
    enter(node) {
      if (node.name !== "FencedCode" && node.name !== "CodeBlock") return;
      const last = state.doc.lineAt(node.to).number;
      for (let n = state.doc.lineAt(node.from).number; n <= last; n++) lines.add(n);
      return false;
    },
  });
  return lines;
}

export function livePreviewDecorations(
  state: EditorState,
  ranges: readonly { from: number; to: number }[],
  render: (text: string) => string = renderCached,
  tree: Tree = syntaxTree(state),
  generation = 0,
): DecorationSet {
  const cursor =
    state.field(cursorLineField, false) ?? state.doc.lineAt(state.selection.main.head).number;
  const builder = new RangeSetBuilder<Decoration>();
  let done = 0;
  for (const { from, to } of ranges) {
    const skip = sourceOnlyLines(state, tree, from, to);
    for (let pos = from; pos <= to;) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (line.number <= done) continue;
      done = line.number;
      if (
        line.number === cursor ||
        skip.has(line.number) ||
        line.length > RENDERED_LINE_LIMIT ||
        line.text.trim() === ""
      )
        continue;
      const html = render(line.text);
      if (html === "" || html === line.text) continue;
      builder.add(
        line.from,
        line.to,
        Decoration.replace({ widget: new RenderedLineWidget(html, line.number, generation) }),
      );
    }
  }
  return builder.finish();
}

export const livePreviewPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    private generation = 0;
    constructor(view: EditorView) {
      this.decorations = livePreviewDecorations(view.state, view.visibleRanges);
    }
    update(update: ViewUpdate) {
      const treeChanged = syntaxTree(update.startState) !== syntaxTree(update.state);
      const refreshed = update.transactions.some((tr) =>
        tr.effects.some((e) => e.is(refreshRenderedLines)),
      );
      if (refreshed) this.generation++;
      if (
        update.docChanged ||
        update.selectionSet ||
        update.viewportChanged ||
        treeChanged ||
        refreshed
      ) {
        this.decorations = livePreviewDecorations(
          update.state,
          update.view.visibleRanges,
          renderCached,
          syntaxTree(update.state),
          this.generation,
        );
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

const MONO = "var(--font-mono, 'JetBrains Mono', monospace)";
const ACCENT = "var(--accent, #569cd6)";

export const renderedLineTheme = EditorView.theme({
  ".cm-rendered-line": { display: "inline" },
  ".cm-rendered-line p, .cm-rendered-line ul, .cm-rendered-line ol, .cm-rendered-line li": {
    display: "inline",
    margin: "0",
    padding: "0",
  },
  ".cm-rendered-line strong": { fontWeight: "bold" },
  ".cm-rendered-line em": { fontStyle: "italic" },
  ".cm-rendered-line code": {
    backgroundColor: "rgba(255, 255, 255, 0.1)",
    fontFamily: MONO,
    fontSize: "0.9em",
    padding: "0 4px",
    borderRadius: "3px",
  },
  ".cm-rendered-line a, .cm-rendered-line .wikilink": { color: ACCENT, textDecoration: "none" },
  ".cm-rendered-line .wikilink:hover": { textDecoration: "underline" },
  ".cm-rendered-line .wikilink.unresolved, .cm-rendered-line .wikilink-unresolved": {
    opacity: "0.6",
  },
  ".cm-rendered-line .tag": { color: ACCENT, opacity: "0.8" },
  ".cm-rendered-line mark": { backgroundColor: "rgba(255, 208, 0, 0.3)", color: "inherit" },
  ".cm-rendered-line h1, .cm-rendered-line h2, .cm-rendered-line h3, .cm-rendered-line h4, .cm-rendered-line h5, .cm-rendered-line h6, .cm-rendered-line [class^='heading-']":
    { display: "inline", fontWeight: "bold", margin: "0" },
  ".cm-rendered-line h1, .cm-rendered-line .heading-1": { fontSize: "1.5em" },
  ".cm-rendered-line h2, .cm-rendered-line .heading-2": { fontSize: "1.3em" },
  ".cm-rendered-line h3, .cm-rendered-line .heading-3": { fontSize: "1.15em" },
  ".cm-rendered-line input[type='checkbox']": { marginRight: "0.5em", verticalAlign: "middle" },
  ".cm-rendered-line .list-bullet, .cm-rendered-line .list-number": { color: ACCENT },
  ".cm-rendered-line .blockquote-line": {
    borderLeft: `3px solid ${ACCENT}`,
    paddingLeft: "8px",
    fontStyle: "italic",
    color: "var(--text-secondary, #a0a0a0)",
  },
  ".cm-rendered-line .inline-hr": {
    display: "inline-block",
    width: "100%",
    border: "none",
    borderTop: "1px solid #3c3c3c",
    verticalAlign: "middle",
    margin: "0",
  },
});
