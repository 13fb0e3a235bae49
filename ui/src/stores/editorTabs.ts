// Opening and closing the editor's tabs. A note opens in its own tab (or shows the tab that
// has it), or in place of the active tab's note; tabs of one note share its text. Closing a
// dirty tab, or switching it to another note, writes its text first; when that write fails the
// tab stays. Owned by the editor store; runs on the page's script thread.
import { batch } from "solid-js";
import type { Note } from "../core/types";
import type { EditorStoreDeps, EditorTab, TabState } from "./editorState";
import type { NoteSaveRoad } from "./noteSaves";

export function createEditorTabs(tabs: TabState, saves: NoteSaveRoad, deps: EditorStoreDeps) {
  const { state, setState, findTab, tabIndex, tabsOfNote, firstTabOf } = tabs;
  const newId = deps.newId ?? (() => crypto.randomUUID());
  const fetching = new Set<string>();

  function setLoading(): void {
    setState("loading", fetching.size > 0);
  }

  const activeTab = (): EditorTab | undefined => {
    const id = state.activeTabId;
    return id === null ? undefined : findTab(id);
  };

  // Removes tabs at once. When the active tab goes, the tab that takes its position becomes
  // active (the last one when it stood at the end), unless `keepActive` stays.
  function removeTabs(ids: Set<string>, keepActive?: string): void {
    if (ids.size === 0) return;
    const before = state.tabs;
    const activeIndex = before.findIndex((t) => t.id === state.activeTabId);
    const remaining = before.filter((t) => !ids.has(t.id));
    const removedNotes = new Set(before.filter((t) => ids.has(t.id)).map((t) => t.noteId));
    batch(() => {
      setState("tabs", remaining);
      if (keepActive !== undefined && remaining.some((t) => t.id === keepActive)) {
        setState("activeTabId", keepActive);
      } else if (activeIndex >= 0 && ids.has(before[activeIndex].id)) {
        const removedBefore = before.slice(0, activeIndex).filter((t) => ids.has(t.id)).length;
        const at = Math.min(activeIndex - removedBefore, remaining.length - 1);
        setState("activeTabId", at < 0 ? null : remaining[at].id);
      }
    });
    for (const noteId of removedNotes) {
      if (tabsOfNote(noteId).length === 0) saves.cancelTimer(noteId);
    }
  }

  // Closes the given tabs: at once when nothing would be lost (clean, or another tab that stays
  // holds the same text), after a successful save otherwise. Resolves true when all are closed.
  async function closeTabs(ids: string[], keepActive?: string): Promise<boolean> {
    const closing = new Set(ids.filter((id) => findTab(id) !== undefined));
    const needsSave = (tab: EditorTab) =>
      tab.isDirty && !state.tabs.some((t) => !closing.has(t.id) && t.noteId === tab.noteId);
    const now = new Set([...closing].filter((id) => !needsSave(findTab(id)!)));
    const later = [...closing].filter((id) => !now.has(id));
    removeTabs(now, keepActive);
    if (later.length === 0) return true;

    const notes = new Set(later.map((id) => findTab(id)!.noteId));
    await Promise.all([...notes].map((noteId) => saves.flushNote(noteId)));
    const saved = new Set(
      later.filter((id) => {
        const tab = findTab(id);
        return tab !== undefined && !tab.isDirty;
      }),
    );
    const kept = later.filter((id) => findTab(id) !== undefined && !saved.has(id));
    if (kept.length > 0) {
      console.error("[EditorStore] Tab kept open: its text could not be saved");
    }
    removeTabs(saved, keepActive);
    return kept.length === 0;
  }

  function newTab(note: Note): EditorTab {
    return {
      id: newId(),
      noteId: note.id,
      title: note.title,
      content: note.content,
      isDirty: false,
      viewMode: "reading",
      editingMode: "live-preview",
      baseHash: note.contentHash || undefined,
    };
  }

  async function openNote(noteId: string): Promise<void> {
    const existing = firstTabOf(noteId);
    if (existing !== undefined) {
      setState("activeTabId", existing.id);
      return;
    }
    if (fetching.has(noteId)) return;
    fetching.add(noteId);
    setLoading();
    deps.cache.prefetch?.(noteId);
    try {
      const note = await deps.commands.getNote(noteId);
      const appeared = firstTabOf(noteId);
      fetching.delete(noteId);
      batch(() => {
        if (appeared !== undefined) {
          setState("activeTabId", appeared.id);
        } else {
          const tab = newTab(note);
          setState("tabs", state.tabs.length, tab);
          setState("activeTabId", tab.id);
        }
        setLoading();
      });
    } catch (error) {
      console.error("[EditorStore] Error opening note:", error);
      throw error;
    } finally {
      fetching.delete(noteId);
      setLoading();
    }
  }

  // True when the tab's text may be replaced: it is saved, or another tab holds it.
  function replaceable(tab: EditorTab): boolean {
    return !tab.isDirty || state.tabs.some((t) => t.id !== tab.id && t.noteId === tab.noteId);
  }

  async function openNoteInPlace(noteId: string): Promise<boolean> {
    const active = activeTab();
    if (active === undefined) {
      await openNote(noteId);
      return true;
    }
    if (active.noteId === noteId) return true;
    const tabId = active.id;
    if (!replaceable(active)) await saves.flushNote(active.noteId);

    let note: Note;
    deps.cache.prefetch?.(noteId);
    try {
      note = await deps.commands.getNote(noteId);
    } catch (error) {
      console.error("[EditorStore] Error opening note in-place:", error);
      return false;
    }
    const tab = findTab(tabId);
    if (tab === undefined || !replaceable(tab)) {
      // The tab is gone, or its text is still unsaved: follow the link in a tab of its own.
      await openNote(noteId);
      return true;
    }
    // Another tab of the target note may hold edits not yet written: share them.
    const sibling = firstTabOf(noteId);
    setState("tabs", tabIndex(tabId), {
      noteId: note.id,
      title: note.title,
      content: sibling?.content ?? note.content,
      isDirty: sibling?.isDirty ?? false,
      saveError: sibling?.saveError,
      changedOnDisk: sibling?.changedOnDisk,
      baseHash: sibling ? sibling.baseHash : note.contentHash || undefined,
      diskHash: sibling?.diskHash,
      diskError: sibling?.diskError,
      cursorPosition: undefined,
      scrollPosition: undefined,
    });
    return true;
  }

  return { activeTab, openNote, openNoteInPlace, closeTabs, removeTabs };
}
