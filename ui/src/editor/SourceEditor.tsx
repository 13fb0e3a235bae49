// The plain markdown editor of the active tab, with the frontmatter's colours and folding.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import {
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { Show } from "solid-js";
import { editorStore } from "../stores/editorStore";
import { EditorHost, type EditorParts } from "./EditorHost";
import { EmptyState } from "./EmptyState";
import { editorTheme } from "./editorTheme";
import { markdownBlockTags, markdownHighlighting } from "./markdownHighlight";
import { wrapShortLines } from "./lineWrapping";
import { longLineSyntax } from "./longLineSyntax";
import { wikiLinkSyntax } from "./wikiLinkSyntax";
import { frontmatterExtension } from "./frontmatterExtension";

export const sourceExtensions = (parts: EditorParts) => [
  lineNumbers(),
  highlightActiveLine(),
  highlightActiveLineGutter(),
  history(),
  markdown({
    base: markdownLanguage,
    extensions: [wikiLinkSyntax, longLineSyntax, markdownBlockTags],
  }),
  markdownHighlighting,
  editorTheme,
  frontmatterExtension,
  parts.autocompletion,
  keymap.of([...defaultKeymap, ...historyKeymap]),
  parts.updateListener,
  wrapShortLines,
  parts.registry,
  parts.highlightedLine,
];

export function SourceEditor() {
  return (
    <Show when={editorStore.getActiveTab() !== undefined} fallback={<EmptyState />}>
      <EditorHost class="source-editor" extensions={sourceExtensions} />
    </Show>
  );
}
