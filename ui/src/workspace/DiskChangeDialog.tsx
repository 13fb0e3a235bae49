// Asks what to do with a note whose file changed on disk under typed text: load the disk's
// text (the typed text kept as a new note beside it) or keep the typed text over the file. One
// note at a time; the editor sends nothing for it until the user chooses.
import { createSignal, onMount, Show } from "solid-js";
import { useI18n } from "../i18n";
import { AlertDialog } from "./AlertDialog";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";

export function DiskChangeDialog() {
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const { t } = useI18n();
  const changed = () => editorStore.notesChangedOnDisk()[0];
  const [busy, setBusy] = createSignal(false);

  async function choose(noteId: string, keep: "disk" | "mine") {
    setBusy(true);
    try {
      if (keep === "mine") {
        await editorStore.keepMine(noteId);
      } else if ((await editorStore.keepDiskVersion(noteId)) !== null) {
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
              {t("diskChange.message", { name: tab.title, path: tab.changedOnDisk ?? "" })}
            </p>
            <Show when={failure()}>
              {(error) => (
                <p class="ws-dialog-error" role="alert">
                  {error()}
                </p>
              )}
            </Show>
            <div class="ws-dialog-choices">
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
              <button
                class="ws-dialog-choice"
                data-choice="mine"
                disabled={busy()}
                onClick={() => void choose(tab.noteId, "mine")}
              >
                <span class="ws-dialog-choice-label">{t("diskChange.keepMine")}</span>
                <span class="ws-dialog-choice-hint">{t("diskChange.keepMineHint")}</span>
              </button>
            </div>
          </AlertDialog>
        );
      }}
    </Show>
  );
}
