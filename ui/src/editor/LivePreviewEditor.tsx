// The editor of the active tab that shows every line but the cursor's rendered.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import {
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { Show } from "solid-js";
import { editorStore, type EditorTab } from "../stores/editorStore";
import { EditorHost, type EditorParts } from "./EditorHost";
import { EmptyState } from "./EmptyState";
import { editorTheme } from "./editorTheme";
import { markdownBlockTags, markdownHighlighting } from "./markdownHighlight";
import { wrapShortLines } from "./lineWrapping";
import { longLineSyntax } from "./longLineSyntax";
import { wikiLinkSyntax } from "./wikiLinkSyntax";
import { cursorLineField, livePreviewPlugin, renderedLineTheme } from "./livePreview";

export const livePreviewExtensions = (parts: EditorParts) => [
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
  parts.autocompletion,
  keymap.of([...defaultKeymap, ...historyKeymap]),
  parts.updateListener,
  wrapShortLines,
  cursorLineField,
  livePreviewPlugin,
  parts.registry,
  parts.highlightedLine,
  renderedLineTheme,
];

// Places the cursor where the tab left it (clamped to the document) and focuses the editor.
export function restoreCursor(view: EditorView, tab: EditorTab): void {
  const saved = tab.cursorPosition;
  if (saved) {
    const doc = view.state.doc;
    const line = doc.line(Math.min(Math.max(saved.line + 1, 1), doc.lines));
    const pos = Math.min(line.from + Math.max(saved.ch, 0), line.to);
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  }
  view.focus();
}

export function LivePreviewEditor() {
  return (
    <Show when={editorStore.getActiveTab() !== undefined} fallback={<EmptyState />}>
      <EditorHost
        class="live-preview-editor"
        extensions={livePreviewExtensions}
        onCreate={restoreCursor}
      />
    </Show>
  );
}
