// Asks before the window closes with notes whose text could not be written: each note's name
// and its write error, and "Stay" (the default) or "Close anyway".
import { For, onMount, Show } from "solid-js";
import { useI18n } from "../i18n";
import { AlertDialog } from "./AlertDialog";
import { useCloseQuestions } from "../stores/unloadGuards";
import "../shared/controls.css";
import "./dialogs.css";

export function CloseQuestionDialog() {
  const { t } = useI18n();
  const closeQuestions = useCloseQuestions();
  return (
    <Show when={closeQuestions.question()}>
      {(question) => {
        let stay: HTMLButtonElement | undefined;
        onMount(() => stay?.focus());
        return (
          <AlertDialog id="ws-close-question" title={t("closeGuard.title")}>
            <p class="ws-dialog-text">{t("closeGuard.message")}</p>
            <ul class="ws-dialog-list">
              <For each={question().notes}>
                {(note) => (
                  <li>
                    <span class="ws-dialog-note">{note.title}</span>
                    <span class="ws-dialog-error">{note.error ?? t("closeGuard.notSaved")}</span>
                  </li>
                )}
              </For>
            </ul>
            <div class="ws-dialog-buttons">
              <button
                ref={stay}
                class="ws-button ws-button-primary"
                data-choice="stay"
                onClick={() => question().answer(false)}
              >
                {t("closeGuard.stay")}
              </button>
              <button
                class="ws-button ws-button-danger"
                data-choice="close"
                onClick={() => question().answer(true)}
              >
                {t("closeGuard.closeAnyway")}
              </button>
            </div>
          </AlertDialog>
        );
      }}
    </Show>
  );
}
