// The frame of a question the user must answer before going on: a modal alert dialog over the
// workspace, titled, holding the question's text and choices.
import type { JSX } from "solid-js";
import { returnFocusOnClose } from "../shared/focusReturn";
import "../shared/controls.css";
import "./dialogs.css";

export function AlertDialog(props: {
  id: string;
  title: string;
  noteId?: string;
  children: JSX.Element;
}) {
  let overlay: HTMLDivElement | undefined;
  returnFocusOnClose(() => overlay);
  return (
    <div ref={overlay} class="ws-dialog-overlay">
      <div
        class="ws-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={`${props.id}-title`}
        data-note-id={props.noteId}
      >
        <h2 id={`${props.id}-title`} class="ws-dialog-title">
          {props.title}
        </h2>
        {props.children}
      </div>
    </div>
  );
}
