// Asks what to do with a note whose file changed on disk under typed text: load the disk's
// text (the typed text kept as a new note beside it) or keep the typed text over the file.
// Where the file is gone or holds no text there is nothing to load: the typed text becomes a
// new note, or is written to the file. One note at a time; the editor sends nothing for it
// until the user chooses.
import { createSignal, onMount, Show } from "solid-js";
import { useI18n } from "../i18n";
import { AlertDialog } from "./AlertDialog";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import "../shared/controls.css";
import "./dialogs.css";

export function DiskChangeDialog() {
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const { t } = useI18n();
  const changed = () => editorStore.notesChangedOnDisk()[0];
  const [busy, setBusy] = createSignal(false);

  async function choose(noteId: string, keep: "disk" | "copy" | "mine") {
    setBusy(true);
    try {
      if (keep === "mine") {
        await editorStore.keepMine(noteId);
      } else if (keep === "disk" && (await editorStore.keepDiskVersion(noteId)) !== null) {
        await vaultStore.refreshNotes();
      } else if (keep === "copy" && (await editorStore.keepAsNewNote(noteId)) !== null) {
        await vaultStore.refreshNotes();
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <Show when={changed()} keyed>
      {(tab) => {
        // The refusal's text; a failed choice replaces it, and is shown until the next one.
        const refusal = tab.saveError;
        const failure = () => (tab.saveError !== refusal ? (tab.saveError ?? null) : null);
        let first: HTMLButtonElement | undefined;
        onMount(() => first?.focus());
        return (
          <AlertDialog id="ws-disk-change" title={t("diskChange.title")} noteId={tab.noteId}>
            <p class="ws-dialog-text">
              {tab.diskError === undefined
                ? t("diskChange.message", { name: tab.title, path: tab.changedOnDisk ?? "" })
                : t("diskChange.goneMessage", {
                    name: tab.title,
                    path: tab.changedOnDisk ?? "",
                    reason: tab.diskError,
                  })}
            </p>
            <Show when={failure()}>
              {(error) => (
                <p class="ws-dialog-error" role="alert">
                  {error()}
                </p>
              )}
            </Show>
            <div class="ws-dialog-choices">
              <Show
                when={tab.diskError === undefined}
                fallback={
                  <button
                    ref={first}
                    class="ws-dialog-choice"
                    data-choice="copy"
                    disabled={busy()}
                    onClick={() => void choose(tab.noteId, "copy")}
                  >
                    <span class="ws-dialog-choice-label">{t("diskChange.keepAsNew")}</span>
                    <span class="ws-dialog-choice-hint">{t("diskChange.keepAsNewHint")}</span>
                  </button>
                }
              >
                <button
                  ref={first}
                  class="ws-dialog-choice"
                  data-choice="disk"
                  disabled={busy()}
                  onClick={() => void choose(tab.noteId, "disk")}
                >
                  <span class="ws-dialog-choice-label">{t("diskChange.loadDisk")}</span>
                  <span class="ws-dialog-choice-hint">{t("diskChange.loadDiskHint")}</span>
                </button>
              </Show>
              <button
                class="ws-dialog-choice"
                data-choice="mine"
                disabled={busy()}
                onClick={() => void choose(tab.noteId, "mine")}
              >
                <span class="ws-dialog-choice-label">{t("diskChange.keepMine")}</span>
                <span class="ws-dialog-choice-hint">
                  {t(
                    tab.diskError === undefined
                      ? "diskChange.keepMineHint"
                      : "diskChange.keepMineGoneHint",
                  )}
                </span>
              </button>
            </div>
          </AlertDialog>
        );
      }}
    </Show>
  );
}
