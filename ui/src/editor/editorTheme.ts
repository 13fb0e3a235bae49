// The dark theme both editors share.
import { EditorView } from "@codemirror/view";

const MONO = "'JetBrains Mono', monospace";

export const editorTheme = EditorView.theme(
  {
    "&": { backgroundColor: "#1e1e1e", color: "#cccccc" },
    ".cm-content": {
      caretColor: "#569cd6",
      fontFamily: "'JetBrains Mono', 'Fira Code', monospace",
    },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: "#569cd6" },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection":
      { backgroundColor: "#264f78" },
    ".cm-panels": { backgroundColor: "#252526", color: "#cccccc" },
    ".cm-panels.cm-panels-top": { borderBottom: "1px solid #3c3c3c" },
    ".cm-panels.cm-panels-bottom": { borderTop: "1px solid #3c3c3c" },
    ".cm-searchMatch": { backgroundColor: "#613315", outline: "1px solid #e6a85f" },
    ".cm-searchMatch.cm-searchMatch-selected": { backgroundColor: "#515c6a" },
    ".cm-activeLine": { backgroundColor: "#2d2d30" },
    ".cm-selectionMatch": { backgroundColor: "#343a40" },
    "&.cm-focused .cm-matchingBracket, &.cm-focused .cm-nonmatchingBracket": {
      backgroundColor: "#bad0f847",
    },
    ".cm-gutters": {
      backgroundColor: "#1e1e1e",
      color: "#858585",
      border: "none",
      borderRight: "1px solid #3c3c3c",
    },
    ".cm-activeLineGutter": { backgroundColor: "#2d2d30", color: "#cccccc" },
    ".cm-foldPlaceholder": { backgroundColor: "transparent", border: "none", color: "#569cd6" },
    ".cm-tooltip": { border: "1px solid #3c3c3c", backgroundColor: "#252526", color: "#cccccc" },
    ".cm-tooltip .cm-tooltip-arrow:before": {
      borderTopColor: "transparent",
      borderBottomColor: "transparent",
    },
    ".cm-tooltip .cm-tooltip-arrow:after": {
      borderTopColor: "#252526",
      borderBottomColor: "#252526",
    },
    ".cm-tooltip-autocomplete > ul > li[aria-selected]": {
      backgroundColor: "#094771",
      color: "#ffffff",
    },
    ".cm-header": { color: "#569cd6", fontWeight: "bold" },
    ".cm-header-1": { fontSize: "1.6em" },
    ".cm-header-2": { fontSize: "1.4em" },
    ".cm-header-3": { fontSize: "1.2em" },
    ".cm-strong": { fontWeight: "bold", color: "#dcdcaa" },
    ".cm-emphasis": { fontStyle: "italic", color: "#4ec9b0" },
    ".cm-strikethrough": { textDecoration: "line-through" },
    ".cm-link": { color: "#4ec9b0", textDecoration: "underline" },
    ".cm-url": { color: "#ce9178" },
    ".cm-quote": { color: "#6a9955", fontStyle: "italic" },
    ".cm-list": { color: "#569cd6" },
    ".cm-hr": { color: "#3c3c3c" },
    ".cm-image": { color: "#c586c0" },
    ".cm-codeblock": { backgroundColor: "#252526", fontFamily: MONO },
    ".cm-wikilink": { color: "#4ec9b0", cursor: "pointer" },
    ".cm-wikilink-unresolved": { color: "#ce9178" },
  },
  { dark: true },
);
