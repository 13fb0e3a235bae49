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
// Everything runs on the page's single script thread; operations interleave only where they
// wait for a command.
import { batch } from "solid-js";
import { createStore, type Store } from "solid-js/store";
import { useAppServices } from "../core/serviceContext";
import type { SaveBase } from "../core/commandClient";
import type { Note } from "../core/types";
import { errorText } from "../core/errorText";
import { frontmatterFields, inferPropertyValue, setPropertyValue } from "../core/frontmatter";

export type ViewMode = "reading" | "editing";
export type EditingMode = "live-preview" | "source";

export interface CursorPosition {
  line: number;
  ch: number;
}

export interface EditorTab {
  id: string;
  noteId: string;
  title: string;
  content: string;
  isDirty: boolean;
  viewMode?: ViewMode;
  editingMode?: EditingMode;
  cursorPosition?: CursorPosition;
  scrollPosition?: number;
  // The error text of the last failed save of this tab's note, until a save succeeds.
  saveError?: string;
  // Set, to the note's vault path as the refusal named it, while the note's file changed on
  // disk under the typed text: saves wait for the user's choice.
  changedOnDisk?: string;
  // The content hash of the version of the note's file the text is based on: the one it was
  // loaded with or last saved as. Saves name it.
  baseHash?: string;
  // While `changedOnDisk` is set: the content hash of the version on disk the user is asked
  // about, or, when there is none to load (the file is gone or holds no text), why not.
  diskHash?: string;
  diskError?: string;
}

/** A note whose typed text is not written, by its first tab: for asking before it is left. */
export interface UnsavedNote {
  noteId: string;
  title: string;
  // The last save's failure, when it failed.
  error?: string;
}

export interface EditorState {
  tabs: EditorTab[];
  activeTabId: string | null;
  loading: boolean;
}

export const AUTO_SAVE_DELAY_MS = 2000;
/**
 * How "update_note" answers when the file changed on disk since the note was last read or
 * written; the note's vault path follows.
 */
export const CHANGED_ON_DISK_PREFIX = "Note changed on disk: ";
// How "create_note" refuses a file name that is taken.
const FILE_EXISTS_TEXT = "File already exists";
// Names tried for the copy of typed text that lost to a change on disk.
const MAX_COPY_NAMES = 100;

/** What the store needs from the page: the command client, the bus and the rendered-note cache. */
export interface EditorStoreDeps {
  commands: {
    getNote(id: string): Promise<Note>;
    getNoteByTitle(title: string): Promise<Note | null>;
    updateNote(id: string, content: string, save?: SaveBase): Promise<Note>;
    createNote(title: string, content?: string, folder?: string): Promise<Note>;
  };
  bus: {
    on(event: string, handler: (payload: unknown) => unknown): unknown;
  };
  // `prefetch` starts reading a note's rendered form while its text is fetched.
  cache: { invalidate(noteId: string): Promise<void>; prefetch?(noteId: string): void };
  newId?: () => string;
  autoSaveDelayMs?: number;
}

// A task marker at a line start: indent and bullet (or number and dot), optional blanks, a box.
// Blanks never cross a line end, so a bullet and a box on different lines are no task.
const TASK_PATTERN = /^([ \t]*[-*+]|[ \t]*\d+\.)[ \t]*\[([ xX/-])\]/gm;

/**
 * The text with the task numbered `taskIndex` (from 0, in text order) set to a plain ticked or
 * empty box after exactly one space; null when there is no such task.
 */
export function toggleTaskInText(text: string, taskIndex: number, checked: boolean): string | null {
  let index = 0;
  let found = false;
  const next = text.replace(TASK_PATTERN, (match, bullet: string) => {
    if (index++ !== taskIndex) return match;
    found = true;
    return `${bullet} ${checked ? "[x]" : "[ ]"}`;
  });
  return found ? next : null;
}

/**
 * The title for the copy number `n` (from 1) of a note kept beside it at `filePath`: the
 * file's own name and " conflict", so the copy's file sits next to it as "<name>-conflict.md".
 */
export function conflictCopyTitle(filePath: string, n: number): string {
  const name = filePath.slice(filePath.lastIndexOf("/") + 1).replace(/\.md$/i, "");
  return n === 1 ? `${name} conflict` : `${name} conflict ${n}`;
}

// A heading line as the backend reads one: blanks, a run of one to six '#', and some text.
const HEADING_LINE = /^\s*(#+)([\s\S]*)$/;

/**
 * The typed text of copy number `n`, retitled so that the copy names a note of its own and
 * takes no link from the original: the title the backend reads from it (a frontmatter "title",
 * else a first heading of level 1) gets " (conflict)" added. A text without either is titled
 * by the copy's own file name, and is kept as typed.
 */
export function conflictCopyText(text: string, n: number): string {
  const mark = n === 1 ? " (conflict)" : ` (conflict ${n})`;
  const title = frontmatterFields(text)?.title;
  if (title !== undefined && title !== "") {
    const value = inferPropertyValue(title).value;
    return setPropertyValue(text, "title", { type: "string", value: `${String(value)}${mark}` });
  }
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const heading = HEADING_LINE.exec(line);
    if (heading === null || heading[1].length > 6 || heading[2].trim() === "") continue;
    if (heading[1].length !== 1) return text;
    const end = line.length - (line.length - line.trimEnd().length);
    lines[i] = line.slice(0, end) + mark + line.slice(end);
    return lines.join("\n");
  }
  return text;
}

function folderOf(filePath: string): string | undefined {
  const slash = filePath.lastIndexOf("/");
  return slash < 0 ? undefined : filePath.slice(0, slash);
}

interface NoteSaves {
  // The "update_note" on its way, settled after its answer has been applied.
  inFlight: Promise<void> | null;
  // The save that runs once `inFlight` settles, with the text current at that moment.
  queued: Promise<void> | null;
}

export function createEditorStore(deps: EditorStoreDeps) {
  const newId = deps.newId ?? (() => crypto.randomUUID());
  const delay = deps.autoSaveDelayMs ?? AUTO_SAVE_DELAY_MS;

  const [state, setState] = createStore<EditorState>({
    tabs: [],
    activeTabId: null,
    loading: false,
  });

  const fetching = new Set<string>();
  // One auto-save timer per note: tabs of one note share its text and so its pending save.
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const saves = new Map<string, NoteSaves>();

  const tabIndex = (tabId: string) => state.tabs.findIndex((t) => t.id === tabId);
  const findTab = (tabId: string) => state.tabs.find((t) => t.id === tabId);
  const tabsOfNote = (noteId: string) => state.tabs.filter((t) => t.noteId === noteId);
  const noteIsDirty = (noteId: string) => state.tabs.some((t) => t.noteId === noteId && t.isDirty);

  function setLoading(): void {
    setState("loading", fetching.size > 0);
  }

  function cancelTimer(noteId: string): void {
    const timer = timers.get(noteId);
    if (timer !== undefined) {
      clearTimeout(timer);
      timers.delete(noteId);
    }
  }

  function startTimer(noteId: string): void {
    cancelTimer(noteId);
    timers.set(
      noteId,
      setTimeout(() => {
        timers.delete(noteId);
        void saveNote(noteId);
      }, delay),
    );
  }

  // Applies a change to every tab showing the note, in one update.
  function updateTabsOfNote(noteId: string, change: (tab: EditorTab) => Partial<EditorTab>): void {
    batch(() => {
      state.tabs.forEach((tab, i) => {
        if (tab.noteId === noteId) setState("tabs", i, change(tab));
      });
    });
  }

  // What the file holds now, for a note whose save was refused: the version to ask about, or
  // why there is none to load.
  async function probeDisk(noteId: string): Promise<Pick<EditorTab, "diskHash" | "diskError">> {
    try {
      const disk = await deps.commands.getNote(noteId);
      return { diskHash: disk.contentHash, diskError: undefined };
    } catch (error) {
      return { diskHash: undefined, diskError: errorText(error) };
    }
  }

  // Sends the note's current text now, based on the version it was loaded or saved as; nothing
  // while the note waits for the user's choice about a change on disk, unless `keepMine` is
  // that choice: the text then goes over the version the user was asked about, or over
  // whatever is there when there was none to load. REQUIRES: no save of the note in flight,
  // except from `flushNow` (the page is going away and waiting is no option; its save then
  // names no base, as the text in flight would be the file's by the time it arrives).
  function sendNow(noteId: string, keepMine = false): Promise<void> {
    const entry = saves.get(noteId) ?? { inFlight: null, queued: null };
    const holder = state.tabs.find((t) => t.noteId === noteId && t.isDirty);
    if (holder === undefined || (holder.changedOnDisk !== undefined && !keepMine)) {
      dropIfIdle(noteId, entry);
      return Promise.resolve();
    }
    let base: SaveBase = {};
    if (keepMine) {
      base = holder.diskHash !== undefined ? { baseHash: holder.diskHash } : { overwrite: true };
    } else if (entry.inFlight === null && holder.baseHash) {
      base = { baseHash: holder.baseHash };
    }
    saves.set(noteId, entry);
    cancelTimer(noteId);
    const text = holder.content;
    let request: Promise<Note>;
    try {
      request = deps.commands.updateNote(noteId, text, base);
    } catch (error) {
      request = Promise.reject(error);
    }
    const settled: Promise<void> = request
      .then(
        (saved) => {
          const written = {
            saveError: undefined,
            changedOnDisk: undefined,
            baseHash: saved?.contentHash || undefined,
            diskHash: undefined,
            diskError: undefined,
          };
          updateTabsOfNote(noteId, (tab) =>
            tab.content === text ? { ...written, isDirty: false } : written,
          );
        },
        async (error) => {
          console.error("[EditorStore] Failed to save note:", error);
          const message = errorText(error);
          if (!message.startsWith(CHANGED_ON_DISK_PREFIX)) {
            updateTabsOfNote(noteId, () => ({ saveError: message }));
            return;
          }
          const disk = await probeDisk(noteId);
          updateTabsOfNote(noteId, () => ({
            saveError: message,
            changedOnDisk: message.slice(CHANGED_ON_DISK_PREFIX.length),
            ...disk,
          }));
        },
      )
      .finally(() => {
        if (entry.inFlight === settled) entry.inFlight = null;
        dropIfIdle(noteId, entry);
      });
    entry.inFlight = settled;
    return settled;
  }

  function dropIfIdle(noteId: string, entry: NoteSaves): void {
    if (entry.inFlight === null && entry.queued === null && saves.get(noteId) === entry) {
      saves.delete(noteId);
    }
  }

  // Writes the note's newest text, one "update_note" at a time. Resolves once the text current
  // at the call has been sent and answered (or has failed).
  function saveNote(noteId: string): Promise<void> {
    const entry = saves.get(noteId);
    if (entry?.inFlight == null) return sendNow(noteId);
    if (entry.queued === null) {
      const queued = entry.inFlight.then(() => {
        entry.queued = null;
        return sendNow(noteId);
      });
      entry.queued = queued;
    }
    return entry.queued;
  }

  // Saves until the note is clean; false when a save failed (the text stays in its tabs).
  async function flushNote(noteId: string): Promise<boolean> {
    for (;;) {
      if (!noteIsDirty(noteId)) return true;
      await saveNote(noteId);
      const failed = state.tabs.some((t) => t.noteId === noteId && t.saveError !== undefined);
      if (failed) return !noteIsDirty(noteId);
    }
  }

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
      if (tabsOfNote(noteId).length === 0) cancelTimer(noteId);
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
    await Promise.all([...notes].map((noteId) => flushNote(noteId)));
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
    const existing = store.getTabByNoteId(noteId);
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
      const appeared = store.getTabByNoteId(noteId);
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
    const active = store.getActiveTab();
    if (active === undefined) {
      await openNote(noteId);
      return true;
    }
    if (active.noteId === noteId) return true;
    const tabId = active.id;
    if (!replaceable(active)) await flushNote(active.noteId);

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
    const sibling = store.getTabByNoteId(noteId);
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

  // The user's choice for a note changed on disk: write the typed text over the version the
  // user was asked about. True once it is written; false when it was refused again (a newer
  // version came meanwhile, to be asked about) or failed.
  async function keepMine(noteId: string): Promise<boolean> {
    await saves.get(noteId)?.inFlight;
    if (!state.tabs.some((t) => t.noteId === noteId && t.changedOnDisk !== undefined))
      return !noteIsDirty(noteId);
    await sendNow(noteId, true);
    if (state.tabs.some((t) => t.noteId === noteId && t.changedOnDisk !== undefined)) return false;
    return flushNote(noteId);
  }

  // Creates a note beside the file at `filePath` holding `text` retitled as a copy, under the
  // first free copy name; create_note never replaces a file, so a taken name only moves on to
  // the next.
  async function createCopy(filePath: string, text: string): Promise<Note> {
    for (let n = 1; ; n++) {
      try {
        return await deps.commands.createNote(
          conflictCopyTitle(filePath, n),
          conflictCopyText(text, n),
          folderOf(filePath),
        );
      } catch (error) {
        if (n >= MAX_COPY_NAMES || !errorText(error).includes(FILE_EXISTS_TEXT)) throw error;
      }
    }
  }

  function dropCachedNote(noteId: string): void {
    deps.cache
      .invalidate(noteId)
      .catch((error) => console.error("[EditorStore] Failed to invalidate cached note:", error));
  }

  // The user's choice for a note changed on disk: keep the typed text as a new note beside it,
  // then show the file's text in the note's tabs. Answers the new note, or null when either
  // step failed (the typed text then stays where it was, and the failure in `saveError`). A
  // file that turns out gone or not text is shown nowhere: the typed text stays, and the
  // question comes back offering what can be done.
  async function keepDiskVersion(noteId: string): Promise<Note | null> {
    const tab = state.tabs.find((t) => t.noteId === noteId && t.changedOnDisk !== undefined);
    if (tab === undefined) return null;
    const typed = tab.content;
    let disk: Note;
    try {
      disk = await deps.commands.getNote(noteId);
    } catch (error) {
      console.error("[EditorStore] Failed to load the disk version:", error);
      updateTabsOfNote(noteId, () => ({ diskHash: undefined, diskError: errorText(error) }));
      return null;
    }
    try {
      const copy = await createCopy(disk.filePath, typed);
      // Text typed while the copy was made is in no copy: it stays, and the choice comes again.
      if (state.tabs.some((t) => t.noteId === noteId && t.content !== typed)) return copy;
      cancelTimer(noteId);
      updateTabsOfNote(noteId, () => ({
        title: disk.title,
        content: disk.content,
        isDirty: false,
        saveError: undefined,
        changedOnDisk: undefined,
        baseHash: disk.contentHash || undefined,
        diskHash: undefined,
        diskError: undefined,
      }));
      dropCachedNote(noteId);
      return copy;
    } catch (error) {
      console.error("[EditorStore] Failed to keep the typed text beside the note:", error);
      updateTabsOfNote(noteId, () => ({ saveError: errorText(error) }));
      return null;
    }
  }

  // The user's choice for a note whose file is gone or holds no text: the typed text becomes a
  // new note beside it, which the note's tabs then show. Answers the new note, or null when it
  // could not be made (the typed text then stays where it was, and the failure in `saveError`).
  async function keepAsNewNote(noteId: string): Promise<Note | null> {
    const tab = state.tabs.find((t) => t.noteId === noteId && t.changedOnDisk !== undefined);
    if (tab === undefined) return null;
    const typed = tab.content;
    try {
      const copy = await createCopy(tab.changedOnDisk!, typed);
      if (state.tabs.some((t) => t.noteId === noteId && t.content !== typed)) return copy;
      cancelTimer(noteId);
      updateTabsOfNote(noteId, () => ({
        noteId: copy.id,
        title: copy.title,
        content: copy.content,
        isDirty: false,
        saveError: undefined,
        changedOnDisk: undefined,
        baseHash: copy.contentHash || undefined,
        diskHash: undefined,
        diskError: undefined,
      }));
      return copy;
    } catch (error) {
      console.error("[EditorStore] Failed to keep the typed text as a new note:", error);
      updateTabsOfNote(noteId, () => ({ saveError: errorText(error) }));
      return null;
    }
  }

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
      const id = state.activeTabId;
      return id === null ? undefined : findTab(id);
    },

    getTabByNoteId(noteId: string): EditorTab | undefined {
      return state.tabs.find((t) => t.noteId === noteId);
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
      return saves.size > 0 || state.tabs.some((t) => t.isDirty);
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
