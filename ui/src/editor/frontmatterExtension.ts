// The source editor's frontmatter support: YAML colouring of the block's lines, and folding of
// its contents from a gutter marker on the first line.
import {
  codeFolding,
  foldEffect,
  foldService,
  foldedRanges,
  unfoldEffect,
} from "@codemirror/language";
import { RangeSet, type EditorState, type Extension, type Range } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  GutterMarker,
  ViewPlugin,
  gutter,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { findFrontmatterLines } from "../core/frontmatter";

// ---- Colouring --------------------------------------------------------------------------

const ARRAY_LINE = /^(\s*-\s*)(.*)$/;
const KEY_LINE = /^(\s*)([a-zA-Z_][a-zA-Z0-9_-]*)\s*(:)\s*(.*)$/;
const COMMENT_LINE = /^(\s*)#(.*)$/;

// Whether some "[[" is followed, at least one character later, by "]]": what the pattern
// /\[\[.+\]\]/ asks of one line, without its pass to the line's end from every "[[".
function holdsLink(value: string): boolean {
  const open = value.indexOf("[[");
  return open !== -1 && value.lastIndexOf("]]") >= open + 3;
}

export function yamlValueClass(value: string): string | null {
  const v = value.trim();
  if (v === "") return null;
  if (v === "true" || v === "false") return "cm-yaml-boolean";
  if (v === "null" || v === "~") return "cm-yaml-null";
  if (/^-?\d+(\.\d+)?$/.test(v)) return "cm-yaml-number";
  if (/^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2})?)?$/.test(v)) return "cm-yaml-date";
  if (holdsLink(v)) return "cm-yaml-link";
  return "cm-yaml-string";
}

const mark = (cls: string) => Decoration.mark({ class: cls });
const frontmatterLine = Decoration.line({ class: "cm-frontmatter" });

/**
 * The block's lines within `visible` (the whole document unless given): a block of thousands of
 * lines is coloured where it is drawn, not all of it at every scroll.
 */
export function frontmatterDecorations(
  state: EditorState,
  visible: readonly { from: number; to: number }[] = [{ from: 0, to: state.doc.length }],
): DecorationSet {
  const block = findFrontmatterLines(state.doc);
  if (!block) return Decoration.none;
  const ranges: Range<Decoration>[] = [];
  const typed = (from: number, value: string) => {
    const cls = yamlValueClass(value);
    const trimmed = value.trim();
    if (cls) ranges.push(mark(cls).range(from, from + trimmed.length));
  };
  const lines: number[] = [];
  for (const { from, to } of visible) {
    const first = Math.max(block.openLine, state.doc.lineAt(from).number, (lines.at(-1) ?? 0) + 1);
    const last = Math.min(block.closeLine, state.doc.lineAt(to).number);
    for (let n = first; n <= last; n++) lines.push(n);
  }
  for (const n of lines) {
    const line = state.doc.line(n);
    const text = line.text;
    if (n === block.openLine || n === block.closeLine) {
      if (text.length > 0) ranges.push(mark("cm-frontmatter-delimiter").range(line.from, line.to));
      continue;
    }
    ranges.push(frontmatterLine.range(line.from));
    let m: RegExpExecArray | null;
    if ((m = ARRAY_LINE.exec(text))) {
      if (m[1].length > 0)
        ranges.push(mark("cm-yaml-array-marker").range(line.from, line.from + m[1].length));
      if (m[2] !== "") typed(line.from + m[1].length + m[2].indexOf(m[2].trim()), m[2]);
    } else if ((m = KEY_LINE.exec(text))) {
      const keyFrom = line.from + m[1].length;
      ranges.push(mark("cm-yaml-key").range(keyFrom, keyFrom + m[2].length));
      const trimmed = m[4].trim();
      if (trimmed !== "") {
        // Searched after the colon, so a value equal to its key is found in its own place.
        const colon = text.indexOf(":", m[1].length + m[2].length);
        typed(line.from + text.indexOf(trimmed, colon + 1), trimmed);
      }
    } else if (COMMENT_LINE.test(text) && text.length > 0) {
      ranges.push(mark("cm-yaml-comment").range(line.from, line.to));
    }
  }
  return Decoration.set(ranges, true);
}

const decorationPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = frontmatterDecorations(view.state, view.visibleRanges);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) {
        this.decorations = frontmatterDecorations(update.state, update.view.visibleRanges);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// ---- Folding ----------------------------------------------------------------------------

/** From the end of the first line to the end of the line before the closing "---". */
export function frontmatterFoldRange(state: EditorState): { from: number; to: number } | null {
  const block = findFrontmatterLines(state.doc);
  if (!block || block.closeLine - block.openLine < 2) return null;
  return { from: state.doc.line(block.openLine).to, to: state.doc.line(block.closeLine - 1).to };
}

export function isFrontmatterFolded(state: EditorState): boolean {
  const first = state.doc.line(1);
  let folded = false;
  foldedRanges(state).between(first.from, first.to, () => {
    folded = true;
    return false;
  });
  return folded;
}

class FoldMarker extends GutterMarker {
  constructor(readonly folded: boolean) {
    super();
  }
  eq(other: FoldMarker) {
    return other.folded === this.folded;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-frontmatter-fold-marker";
    span.textContent = this.folded ? "▶" : "▼";
    span.title = this.folded ? "Expand frontmatter" : "Collapse frontmatter";
    return span;
  }
}

const openMarker = new FoldMarker(false);
const closedMarker = new FoldMarker(true);

export function toggleFrontmatterFold(view: EditorView): boolean {
  const range = frontmatterFoldRange(view.state);
  if (!range) return false;
  const folded: { from: number; to: number }[] = [];
  foldedRanges(view.state).between(0, view.state.doc.line(1).to, (from, to) => {
    folded.push({ from, to });
  });
  view.dispatch({
    effects: folded.length > 0 ? folded.map((r) => unfoldEffect.of(r)) : foldEffect.of(range),
  });
  return true;
}

const foldGutter = gutter({
  class: "cm-frontmatter-fold-gutter",
  markers(view) {
    if (!findFrontmatterLines(view.state.doc)) return RangeSet.empty;
    const marker = isFrontmatterFolded(view.state) ? closedMarker : openMarker;
    return RangeSet.of([marker.range(0)]);
  },
  initialSpacer: () => openMarker,
  domEventHandlers: {
    click(view, line) {
      if (line.from !== 0 || !findFrontmatterLines(view.state.doc)) return false;
      return toggleFrontmatterFold(view);
    },
  },
});

const colours = EditorView.baseTheme({
  ".cm-frontmatter": {
    backgroundColor: "rgba(86, 156, 214, 0.05)",
    borderLeft: "2px solid rgba(86, 156, 214, 0.3)",
    marginLeft: "-2px",
  },
  ".cm-frontmatter-delimiter": { color: "#569cd6", fontWeight: "bold" },
  ".cm-yaml-key": { color: "#9cdcfe" },
  ".cm-yaml-string": { color: "#ce9178" },
  ".cm-yaml-number": { color: "#b5cea8" },
  ".cm-yaml-boolean": { color: "#569cd6" },
  ".cm-yaml-null": { color: "#569cd6", fontStyle: "italic" },
  ".cm-yaml-date": { color: "#dcdcaa" },
  ".cm-yaml-array-marker": { color: "#d4d4d4" },
  ".cm-yaml-comment": { color: "#6a9955", fontStyle: "italic" },
  ".cm-yaml-link": { color: "#4ec9b0" },
  ".cm-frontmatter-fold-marker": { color: "#858585", cursor: "pointer", padding: "0 4px" },
  ".cm-frontmatter-fold-marker:hover": { color: "#569cd6" },
});

export const frontmatterExtension: Extension = [
  colours,
  decorationPlugin,
  foldService.of((state, lineStart) => (lineStart === 0 ? frontmatterFoldRange(state) : null)),
  codeFolding(),
  foldGutter,
];
