// The editor store's state: the open tabs, which one is shown and whether a note is being
// fetched, with the lookups and the one write that every part of the store shares. Owned by
// `createEditorStore`, which hands it to its parts; runs on the page's script thread.
import { batch } from "solid-js";
import { createStore, type SetStoreFunction } from "solid-js/store";
import type { SaveBase } from "../core/commandClient";
import type { Note } from "../core/types";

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

export function createTabState() {
  const [state, setState] = createStore<EditorState>({
    tabs: [],
    activeTabId: null,
    loading: false,
  });

  return {
    state,
    setState: setState as SetStoreFunction<EditorState>,
    tabIndex: (tabId: string) => state.tabs.findIndex((t) => t.id === tabId),
    findTab: (tabId: string) => state.tabs.find((t) => t.id === tabId),
    tabsOfNote: (noteId: string) => state.tabs.filter((t) => t.noteId === noteId),
    /** The first tab showing the note. */
    firstTabOf: (noteId: string) => state.tabs.find((t) => t.noteId === noteId),
    noteIsDirty: (noteId: string) => state.tabs.some((t) => t.noteId === noteId && t.isDirty),
    /** Applies a change to every tab showing the note, in one update. */
    updateTabsOfNote(noteId: string, change: (tab: EditorTab) => Partial<EditorTab>): void {
      batch(() => {
        state.tabs.forEach((tab, i) => {
          if (tab.noteId === noteId) setState("tabs", i, change(tab));
        });
      });
    },
  };
}

export type TabState = ReturnType<typeof createTabState>;
