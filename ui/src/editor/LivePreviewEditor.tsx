// The editor of the active tab that shows every line but the cursor's rendered.
import type { EditorView } from "@codemirror/view";
import { Show } from "solid-js";
import { useEditorStore, type EditorTab } from "../stores/editorStore";
import { EditorHost, type EditorParts } from "./EditorHost";
import { EmptyState } from "./EmptyState";
import { editorExtensions } from "./editorBase";
import { frontmatterExtension } from "./frontmatterExtension";
import { cursorLineField, livePreviewPlugin, renderedLineTheme } from "./livePreview";

/**
 * The frontmatter block stays source (the live-preview plugin leaves its lines alone) and looks
 * as it does in the source editor: coloured as YAML, foldable from its first line.
 */
export const livePreviewExtensions = (parts: EditorParts) =>
  editorExtensions(parts, [
    frontmatterExtension,
    cursorLineField,
    livePreviewPlugin,
    renderedLineTheme,
  ]);

/** Places the cursor where the tab left it (clamped to the document) and focuses the editor. */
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
  const editorStore = useEditorStore();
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
