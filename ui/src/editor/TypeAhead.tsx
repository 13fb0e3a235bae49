// What the editor pane shows for an editing tab while the editor's script chunk loads: an
// empty field that holds the focus the editor is about to take and passes every key typed into
// it to the tab, so that nothing typed before the editor exists is lost.
import { onMount, untrack } from "solid-js";
import { useEditorStore } from "../stores/editorStore";
import { insertTyped } from "./typeAhead";

export function TypeAhead() {
  const editorStore = useEditorStore();
  const tab = untrack(() => editorStore.getActiveTab());
  const start = tab && { id: tab.id, content: tab.content, cursor: tab.cursorPosition };
  let field!: HTMLTextAreaElement;

  // Each change writes the tab's text and cursor anew from where the field began, so the
  // field's own editing (a correction, a paste) reaches the tab as it stands.
  const onInput = () => {
    if (!start) return;
    const typed = insertTyped(start.content, start.cursor, field.value);
    editorStore.updateContent(start.id, typed.content);
    editorStore.setCursorPosition(start.id, typed.cursor.line, typed.cursor.ch);
  };

  onMount(() => field.focus({ preventScroll: true }));

  return (
    <div class="editor-container editor-type-ahead">
      <textarea
        ref={field}
        class="editor-type-ahead-field"
        aria-label="Note text"
        spellcheck={false}
        onInput={onInput}
      />
    </div>
  );
}
