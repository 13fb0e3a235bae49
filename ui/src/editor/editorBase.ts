// The extensions both editors are made of, in one order: each editor adds its own where the
// list leaves room for them, after the shared behaviour and before the plugins' extensions and
// the outline's line highlight.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import type { Extension } from "@codemirror/state";
import {
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import type { EditorParts } from "./EditorHost";
import { editorTheme } from "./editorTheme";
import { frontmatterSyntax } from "./frontmatterSyntax";
import { wrapShortLines } from "./lineWrapping";
import { longLineSyntax } from "./longLineSyntax";
import { markdownBlockTags, markdownHighlighting } from "./markdownHighlight";
import { wikiLinkSyntax } from "./wikiLinkSyntax";

export function editorExtensions(parts: EditorParts, own: readonly Extension[]): Extension[] {
  return [
    lineNumbers(),
    highlightActiveLine(),
    highlightActiveLineGutter(),
    history(),
    markdown({
      base: markdownLanguage,
      extensions: [frontmatterSyntax, wikiLinkSyntax, longLineSyntax, markdownBlockTags],
    }),
    markdownHighlighting,
    editorTheme,
    parts.autocompletion,
    keymap.of([...defaultKeymap, ...historyKeymap]),
    parts.updateListener,
    wrapShortLines,
    ...own,
    parts.registry,
    parts.highlightedLine,
  ];
}
