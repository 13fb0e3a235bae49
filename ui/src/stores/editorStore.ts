// EditorStore: the open tabs, which one is shown and how, and the road of typed text back to
// the backend.
//
// Every edit goes through `updateContent`, which marks the note dirty and restarts its
// auto-save timer; the save sends "update_note". Tabs that show the same note share its text,
// so a save of one never overwrites another's edits. At most one "update_note" per note is in
// flight: a save asked for meanwhile waits for it and then sends the newest text, so the
// backend can never finish an older text last. A failed save keeps the tab dirty with its
// error and is tried again at the next edit or save. Closing a dirty tab (or switching it to
// another note) writes its text first; when that write fails the tab stays.
//
// Every save names the version of the file its text was based on (the content hash the note
// was loaded with or last saved as), so the backend refuses it when another program wrote the
// file since, whatever else has read the file meanwhile. When a save is refused, the store
// reads what the file holds now and marks the note changed on disk; nothing more is sent for it
// until the user chooses: `keepMine` writes the typed text over the version the user was asked
// about (a newer one is asked about again), `keepDiskVersion` keeps the typed text as a new note
// beside it and shows the file's text, and where the file is gone or holds no text,
// `keepAsNewNote` moves the typed text into a new note beside it. Until then the typed text
// stays in its tabs.
//
// The parts: the state and its lookups (`editorState`), the saves (`noteSaves`), opening and
// closing tabs (`editorTabs`) and the choices after a change on disk (`diskChoices`); this
// module puts them together with the view modes and the bus's edits.
//
// Everything runs on the page's single script thread; operations interleave only where they
// wait for a command.
import type { Store } from "solid-js/store";
import { useAppServices } from "../core/serviceContext";
import { toggleTaskInText } from "../core/taskMarkers";
import { createDiskChoices } from "./diskChoices";
import { createEditorTabs } from "./editorTabs";
import {
  createTabState,
  type EditingMode,
  type EditorState,
  type EditorStoreDeps,
  type EditorTab,
  type UnsavedNote,
  type ViewMode,
} from "./editorState";
import { createNoteSaves } from "./noteSaves";

export type { EditorTab, UnsavedNote } from "./editorState";

export function createEditorStore(deps: EditorStoreDeps) {
  const tabs = createTabState();
  const { state, setState, findTab, tabIndex, updateTabsOfNote, firstTabOf } = tabs;
  const saves = createNoteSaves(tabs, deps);
  const { saveNote, flushNote, sendNow, cancelTimer, startTimer } = saves;
  const { openNote, openNoteInPlace, closeTabs, removeTabs, activeTab } = createEditorTabs(
    tabs,
    saves,
    deps,
  );
  const { keepMine, keepDiskVersion, keepAsNewNote } = createDiskChoices(tabs, saves, deps);

  const store = {
    state: state as Store<Readonly<EditorState>>,

    // The notes whose file changed on disk under typed text, each by its first tab, in tab order.
    notesChangedOnDisk(): EditorTab[] {
      const seen = new Set<string>();
      return state.tabs.filter((t) => {
        if (t.changedOnDisk === undefined || seen.has(t.noteId)) return false;
        seen.add(t.noteId);
        return true;
      });
    },

    keepMine,
    keepDiskVersion,
    keepAsNewNote,

    unsavedNotes(): UnsavedNote[] {
      const seen = new Set<string>();
      const notes: UnsavedNote[] = [];
      for (const tab of state.tabs) {
        if (!tab.isDirty || seen.has(tab.noteId)) continue;
        seen.add(tab.noteId);
        notes.push({ noteId: tab.noteId, title: tab.title, error: tab.saveError });
      }
      return notes;
    },

    getActiveTab(): EditorTab | undefined {
      return activeTab();
    },

    getTabByNoteId(noteId: string): EditorTab | undefined {
      return firstTabOf(noteId);
    },

    openNote,

    async openNoteByTitle(title: string): Promise<boolean> {
      const note = await deps.commands.getNoteByTitle(title);
      if (note === null || note === undefined) return false;
      await openNote(note.id);
      return true;
    },

    openNoteInPlace,

    async openNoteByTitleInPlace(title: string): Promise<boolean> {
      const note = await deps.commands.getNoteByTitle(title);
      if (note === null || note === undefined) return false;
      return openNoteInPlace(note.id);
    },

    // Runs on every keystroke: no waiting, one reactive update.
    updateContent(tabId: string, content: string): void {
      const tab = findTab(tabId);
      if (tab === undefined) return;
      const noteId = tab.noteId;
      updateTabsOfNote(noteId, () => ({ content, isDirty: true }));
      deps.cache
        .invalidate(noteId)
        .catch((error) => console.error("[EditorStore] Failed to invalidate cached note:", error));
      startTimer(noteId);
    },

    async saveTab(tabId: string): Promise<void> {
      const tab = findTab(tabId);
      if (tab === undefined || !tab.isDirty) return;
      await saveNote(tab.noteId);
    },

    async saveActiveTab(): Promise<void> {
      const tab = store.getActiveTab();
      if (tab !== undefined) await store.saveTab(tab.id);
    },

    async saveAllTabs(): Promise<void> {
      const done = new Set<string>();
      for (const tab of [...state.tabs]) {
        if (!tab.isDirty || done.has(tab.noteId)) continue;
        done.add(tab.noteId);
        await saveNote(tab.noteId);
      }
    },

    // Saves every dirty note until it is clean; true when no unsaved text is left.
    async flushAll(): Promise<boolean> {
      const notes = new Set(state.tabs.filter((t) => t.isDirty).map((t) => t.noteId));
      const results = await Promise.all([...notes].map((noteId) => flushNote(noteId)));
      return results.every(Boolean) && !state.tabs.some((t) => t.isDirty);
    },

    // For a page that is going away: sends every dirty note's text at once, without waiting
    // behind a save in flight (its answer may never be read).
    flushNow(): Promise<void> {
      const notes = new Set(state.tabs.filter((t) => t.isDirty).map((t) => t.noteId));
      return Promise.all([...notes].map((noteId) => sendNow(noteId))).then(() => undefined);
    },

    // True while some text is not yet written (dirty, or its save not yet answered).
    hasPendingChanges(): boolean {
      return saves.busy() || state.tabs.some((t) => t.isDirty);
    },

    closeTab(tabId: string): Promise<boolean> {
      return closeTabs([tabId]);
    },

    setActiveTab(tabId: string): void {
      setState("activeTabId", tabId);
    },

    closeOtherTabs(tabId: string): Promise<boolean> {
      if (findTab(tabId) === undefined) return Promise.resolve(true);
      setState("activeTabId", tabId);
      return closeTabs(
        state.tabs.filter((t) => t.id !== tabId).map((t) => t.id),
        tabId,
      );
    },

    closeAllTabs(): Promise<boolean> {
      return closeTabs(state.tabs.map((t) => t.id));
    },

    // Drops the tabs of notes that no longer exist (deleted with their text).
    discardTabsOfNotes(noteIds: Iterable<string>): void {
      const gone = new Set(noteIds);
      const ids = new Set(state.tabs.filter((t) => gone.has(t.noteId)).map((t) => t.id));
      removeTabs(ids);
      for (const noteId of gone) cancelTimer(noteId);
    },

    getActiveContent(): string {
      return store.getActiveTab()?.content ?? "";
    },

    toggleViewMode(): void {
      const tab = store.getActiveTab();
      if (tab === undefined) return;
      setState("tabs", tabIndex(tab.id), {
        viewMode: tab.viewMode === "reading" ? "editing" : "reading",
        editingMode: tab.editingMode ?? "live-preview",
      });
    },

    toggleEditingMode(): void {
      const tab = store.getActiveTab();
      if (tab === undefined) return;
      setState("tabs", tabIndex(tab.id), {
        editingMode: tab.editingMode === "live-preview" ? "source" : "live-preview",
      });
    },

    setViewMode(tabId: string, mode: ViewMode): void {
      const i = tabIndex(tabId);
      if (i < 0) return;
      setState("tabs", i, {
        viewMode: mode,
        editingMode: state.tabs[i].editingMode ?? "live-preview",
      });
    },

    setEditingMode(tabId: string, mode: EditingMode): void {
      const i = tabIndex(tabId);
      if (i >= 0) setState("tabs", i, "editingMode", mode);
    },

    setCursorPosition(tabId: string, line: number, ch: number): void {
      const i = tabIndex(tabId);
      if (i >= 0) setState("tabs", i, "cursorPosition", { line, ch });
    },

    setScrollPosition(tabId: string, position: number): void {
      const i = tabIndex(tabId);
      if (i >= 0) setState("tabs", i, "scrollPosition", position);
    },
  };

  deps.bus.on("task:toggled", (payload) => {
    const p = payload as { noteId: string; taskIndex: number; newState: unknown };
    const tab = store.getTabByNoteId(p.noteId);
    if (tab === undefined) return;
    const checked = p.newState === "checked" || p.newState === true;
    const next = toggleTaskInText(tab.content, p.taskIndex, checked);
    if (next !== null) store.updateContent(tab.id, next);
  });

  deps.bus.on("inline:edited", (payload) => {
    const p = payload as { noteId: string; fullContent: string };
    const tab = store.getTabByNoteId(p.noteId);
    if (tab !== undefined && typeof p.fullContent === "string") {
      store.updateContent(tab.id, p.fullContent);
    }
  });

  return store;
}

export type EditorStore = ReturnType<typeof createEditorStore>;

export const useEditorStore = (): EditorStore => useAppServices().editorStore;
