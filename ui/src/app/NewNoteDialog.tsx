// The dialog that creates a note at the vault root from a title. Its state lives in the root,
// which opens it, creates the note and closes it.
import { Show } from "solid-js";
import { ReturnFocus } from "../shared/focusReturn";
import "./app.css";

export interface NewNoteDialogProps {
  open: boolean;
  title: string;
  error: string | null;
  onTitleChange: (title: string) => void;
  onCreate: () => void;
  onClose: () => void;
  inputRef?: (element: HTMLInputElement) => void;
}

export function NewNoteDialog(props: NewNoteDialogProps) {
  let backdrop: HTMLDivElement | undefined;
  return (
    <Show when={props.open}>
      <ReturnFocus layer={() => backdrop} />
      <div
        ref={backdrop}
        class="new-note-backdrop"
        onClick={(event) => {
          if (event.target === event.currentTarget) props.onClose();
        }}
      >
        <div
          class="new-note-dialog"
          role="dialog"
          aria-modal="true"
          aria-labelledby="new-note-heading"
        >
          <h2 id="new-note-heading">Create New Note</h2>
          <p class="new-note-subtitle">Add a new note to your vault</p>
          <input
            ref={props.inputRef}
            class="new-note-input"
            type="text"
            placeholder="Note title..."
            value={props.title}
            onInput={(event) => props.onTitleChange(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") {
                event.preventDefault();
                props.onCreate();
              }
            }}
          />
          <Show when={props.error}>
            <p class="new-note-error" role="alert">
              {props.error}
            </p>
          </Show>
          <div class="new-note-footer">
            <span class="new-note-hint">
              <kbd class="kbd">Enter</kbd> to create, <kbd class="kbd">Esc</kbd> to cancel
            </span>
            <div class="new-note-buttons">
              <button type="button" class="btn" onClick={() => props.onClose()}>
                Cancel
              </button>
              <button
                type="button"
                class="btn btn-primary"
                disabled={props.title.trim() === ""}
                onClick={() => props.onCreate()}
              >
                Create Note
              </button>
            </div>
          </div>
        </div>
      </div>
    </Show>
  );
}
