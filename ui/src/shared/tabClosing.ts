// Closing tabs from the tab bar, the keyboard and the commands: the store's close writes dirty
// text first and keeps a tab whose write failed; this then asks the question the window asks
// on closing (each such note with its error, "Stay" or "Close anyway") and drops those tabs,
// typed text and all, only when the user chooses to close anyway.
import type { EditorStore, UnsavedNote } from "../stores/editorStore";

/** Resolves true to close anyway. */
export type AskToClose = (notes: UnsavedNote[]) => Promise<boolean>;

type TabCloser = Pick<
  EditorStore,
  "state" | "closeTab" | "closeOtherTabs" | "closeAllTabs" | "unsavedNotes" | "discardTabsOfNotes"
>;

// Runs `close` on the tabs `ids`; true when they are all gone.
async function closeAsking(
  editorStore: TabCloser,
  ask: AskToClose,
  ids: string[],
  close: () => Promise<boolean>,
): Promise<boolean> {
  const closing = new Set(ids);
  const notes = new Set(
    editorStore.state.tabs.filter((t) => closing.has(t.id)).map((t) => t.noteId),
  );
  if (await close()) return true;
  // A note kept open by a failed write has no tab outside those closing (another tab of it
  // would have let this one go), so dropping all of its tabs drops only tabs asked to close.
  const kept = editorStore.unsavedNotes().filter((note) => notes.has(note.noteId));
  if (kept.length === 0) return false;
  if (!(await ask(kept))) return false;
  editorStore.discardTabsOfNotes(kept.map((note) => note.noteId));
  return true;
}

export function closeTabAsking(editorStore: TabCloser, ask: AskToClose, tabId: string) {
  return closeAsking(editorStore, ask, [tabId], () => editorStore.closeTab(tabId));
}

export function closeOtherTabsAsking(editorStore: TabCloser, ask: AskToClose, tabId: string) {
  const others = editorStore.state.tabs.filter((t) => t.id !== tabId).map((t) => t.id);
  return closeAsking(editorStore, ask, others, () => editorStore.closeOtherTabs(tabId));
}

export function closeAllTabsAsking(editorStore: TabCloser, ask: AskToClose) {
  const all = editorStore.state.tabs.map((t) => t.id);
  return closeAsking(editorStore, ask, all, () => editorStore.closeAllTabs());
}
