// The plain markdown editor of the active tab, with the frontmatter's colours and folding.
import { Show } from "solid-js";
import { useEditorStore } from "../stores/editorStore";
import { EditorHost, type EditorParts } from "./EditorHost";
import { EmptyState } from "./EmptyState";
import { editorExtensions } from "./editorBase";
import { frontmatterExtension } from "./frontmatterExtension";

export const sourceExtensions = (parts: EditorParts) =>
  editorExtensions(parts, [frontmatterExtension]);

export function SourceEditor() {
  const editorStore = useEditorStore();
  return (
    <Show when={editorStore.getActiveTab() !== undefined} fallback={<EmptyState />}>
      <EditorHost class="source-editor" extensions={sourceExtensions} />
    </Show>
  );
}
