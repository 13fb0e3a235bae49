// Wiki links in the editors: marks over the visible lines, following a link with Mod-click,
// and completion of note titles after "[[".
import type {
  Completion,
  CompletionContext,
  CompletionResult,
  CompletionSource,
} from "@codemirror/autocomplete";
import { RangeSetBuilder, StateEffect, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type PluginValue,
  type ViewUpdate,
} from "@codemirror/view";
import { refreshRenderedLines, renderedLineProcessors } from "../../editor/livePreview";
import { WIKI_LINK } from "../../render/wikiLinkPattern";
import { namesANote, type LinkIndex } from "../../core/linkIndex";
import { unresolvedLinkPostProcessor } from "./unresolvedLinks";

export { unresolvedLinkPostProcessor };

export const MAX_COMPLETIONS = 20;

export interface WikiLinkDeps {
  index(): LinkIndex;
  // Calls back when the note list changes; answers the function that stops it.
  watchNotes(onChange: () => void): () => void;
  // Opens the link's trimmed target.
  follow(target: string): Promise<void>;
}

export interface LinkSpan {
  from: number;
  to: number;
  target: string;
}

export function linksInText(text: string, offset = 0): LinkSpan[] {
  const spans: LinkSpan[] = [];
  for (const match of text.matchAll(WIKI_LINK)) {
    const from = offset + (match.index ?? 0);
    spans.push({ from, to: from + match[0].length, target: match[1] });
  }
  return spans;
}

/** The first link of the line whose span, both ends included, holds the position. */
export function linkAt(lineText: string, lineFrom: number, pos: number): LinkSpan | null {
  return linksInText(lineText, lineFrom).find((span) => span.from <= pos && pos <= span.to) ?? null;
}

const resolvedMark = Decoration.mark({ class: "cm-wikilink" });
const unresolvedMark = Decoration.mark({ class: "cm-wikilink cm-wikilink-unresolved" });

export const refreshWikiLinks = StateEffect.define<null>();

function decorate(view: EditorView, index: LinkIndex): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const doc = view.state.doc;
  let lastLine = 0;
  for (const { from, to } of view.visibleRanges) {
    for (
      let number = Math.max(doc.lineAt(from).number, lastLine + 1);
      number <= doc.lineAt(to).number;
      number++
    ) {
      const line = doc.line(number);
      for (const span of linksInText(line.text, line.from)) {
        builder.add(
          span.from,
          span.to,
          namesANote(index, span.target) ? resolvedMark : unresolvedMark,
        );
      }
      lastLine = number;
    }
  }
  return builder.finish();
}

function decorationPlugin(deps: WikiLinkDeps) {
  return ViewPlugin.fromClass(
    class implements PluginValue {
      decorations: DecorationSet;
      private readonly unwatch: () => void;
      private destroyed = false;

      constructor(view: EditorView) {
        this.decorations = decorate(view, deps.index());
        // A changed note list can turn links resolved or unresolved without any edit.
        this.unwatch = deps.watchNotes(() =>
          queueMicrotask(() => {
            if (!this.destroyed)
              view.dispatch({
                effects: [refreshWikiLinks.of(null), refreshRenderedLines.of(null)],
              });
          }),
        );
      }

      update(update: ViewUpdate) {
        const refreshed = update.transactions.some((tr) =>
          tr.effects.some((e) => e.is(refreshWikiLinks)),
        );
        if (update.docChanged || update.viewportChanged || refreshed) {
          this.decorations = decorate(update.view, deps.index());
        }
      }

      destroy() {
        this.destroyed = true;
        this.unwatch();
      }
    },
    { decorations: (value) => value.decorations },
  );
}

// The target of the link under the pointer: a link drawn rendered inside the editor (a line
// the live preview shows rendered) carries its own; otherwise the link of the source text at
// the pointer's position.
function targetUnderPointer(view: EditorView, event: MouseEvent): string | null {
  const rendered = (event.target as Element | null)?.closest?.("a.wikilink[data-target]");
  if (rendered && view.contentDOM.contains(rendered)) return rendered.getAttribute("data-target");
  const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
  if (pos === null) return null;
  const line = view.state.doc.lineAt(pos);
  return linkAt(line.text, line.from, pos)?.target ?? null;
}

/** Mod-click on a link: consumed as soon as a link is hit; the opening runs afterwards. */
export function handleLinkClick(view: EditorView, event: MouseEvent, deps: WikiLinkDeps): boolean {
  if (!event.metaKey && !event.ctrlKey) return false;
  const target = targetUnderPointer(view, event);
  if (target === null) return false;
  event.preventDefault();
  void deps.follow(target.trim());
  return true;
}

const linkTheme = EditorView.baseTheme({
  ".cm-wikilink": { cursor: "pointer", color: "var(--accent, #8b5cf6)" },
  ".cm-wikilink-unresolved": { opacity: "0.65" },
});

export function wikiLinkExtension(deps: WikiLinkDeps): Extension {
  const markUnresolved = unresolvedLinkPostProcessor(deps.index);
  return [
    decorationPlugin(deps),
    // Lines the live preview shows rendered mark their unresolved links as the reading view does.
    renderedLineProcessors.of((line) => {
      for (const link of line.querySelectorAll<HTMLElement>(".wikilink[data-target]"))
        markUnresolved(link);
    }),
    // On the press, so that the editor neither moves the cursor nor adds a selection range.
    EditorView.domEventHandlers({ mousedown: (event, view) => handleLinkClick(view, event, deps) }),
    linkTheme,
  ];
}

// Replaces the typed query with the text and "]]" (taking over a "]]" already after the
// cursor, as bracket closing leaves it) and puts the cursor after them.
function insertLink(text: string) {
  return (view: EditorView, _completion: Completion, from: number, to: number) => {
    const end = view.state.sliceDoc(to, to + 2) === "]]" ? to + 2 : to;
    const insert = `${text}]]`;
    view.dispatch({
      changes: { from, to: end, insert },
      selection: { anchor: from + insert.length },
      userEvent: "input.complete",
    });
  };
}

/**
 * The options for a lower-cased query: notes whose lower-cased title, alias or path stem
 * contains it, an exact title or alias first, then by title; or one entry that creates the note.
 */
export function completionOptions(index: LinkIndex, query: string): Completion[] {
  const exact = query === "" ? [] : (index.allByTitle.get(query) ?? []);
  const picked = exact.slice(0, MAX_COMPLETIONS);
  const taken = new Set(picked);
  for (let i = 0; i < index.sorted.length && picked.length < MAX_COMPLETIONS; i++) {
    if (taken.has(index.sorted[i])) continue;
    if (
      index.lowerTitles[i].includes(query) ||
      index.lowerStems[i].includes(query) ||
      index.lowerAliases[i].some((alias) => alias.includes(query))
    )
      picked.push(index.sorted[i]);
  }
  if (picked.length === 0) {
    if (query === "") return [];
    return [{ label: query, detail: "Create new note", type: "keyword", apply: insertLink(query) }];
  }
  return picked.map((note) => ({
    label: note.title,
    detail: note.filePath,
    type: "text",
    apply: insertLink(note.title),
  }));
}

export function wikiLinkCompletionSource(index: () => LinkIndex): CompletionSource {
  return (context: CompletionContext): CompletionResult | null => {
    const typed = context.matchBefore(/\[\[[^\]]*$/);
    if (typed === null) return null;
    const query = typed.text.slice(2).toLowerCase();
    // Filtered here (titles and paths); asked again on every keystroke so no hit goes stale.
    return {
      from: typed.from + 2,
      to: context.pos,
      options: completionOptions(index(), query),
      filter: false,
    };
  };
}
