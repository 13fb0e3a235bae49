// Stand-ins for the stores and the command client in the editing components' tests: plain
// reactive tabs and a record of every edit sent back.
import { vi } from "vitest";
import type { AppServices } from "../../app/composition";
import { createTestApp } from "../../testing/testApp";
import { createMutable, createStore } from "solid-js/store";
import type { EditorTab } from "../../stores/editorStore";
import type { NoteSummary } from "../../core/types";

const [state, setState] = createStore({
  tabs: [] as EditorTab[],
  activeTabId: null as string | null,
  loading: false,
});

export const edits: [string, string][] = [];

const tabIndex = (id: string) => state.tabs.findIndex((t) => t.id === id);

export const editorStore = {
  state,
  getActiveTab: () => state.tabs.find((t) => t.id === state.activeTabId),
  updateContent(tabId: string, text: string) {
    edits.push([tabId, text]);
    const i = tabIndex(tabId);
    if (i >= 0) setState("tabs", i, { content: text, isDirty: true });
  },
  setCursorPosition(tabId: string, line: number, ch: number) {
    const i = tabIndex(tabId);
    if (i >= 0) setState("tabs", i, "cursorPosition", { line, ch });
  },
  toggleViewMode() {
    const i = tabIndex(state.activeTabId ?? "");
    if (i < 0) return;
    const tab = state.tabs[i];
    setState("tabs", i, {
      viewMode: tab.viewMode === "reading" ? "editing" : "reading",
      editingMode: tab.editingMode ?? "live-preview",
    });
  },
};

// Adds or replaces a tab and makes it active.
export function showTab(tab: Partial<EditorTab> & { id: string }): void {
  const full: EditorTab = {
    noteId: tab.id,
    title: tab.id,
    content: "",
    isDirty: false,
    viewMode: "editing",
    editingMode: "live-preview",
    ...tab,
  };
  const i = tabIndex(tab.id);
  if (i >= 0) setState("tabs", i, full);
  else setState("tabs", state.tabs.length, full);
  setState("activeTabId", tab.id);
}

// Changes a tab's text as another component would, without recording it as an edit.
export function setContent(tabId: string, content: string): void {
  setState("tabs", tabIndex(tabId), "content", content);
}

export function setLoading(loading: boolean): void {
  setState("loading", loading);
}

// The vault's note list; reactive, as the vault store's is.
export const notes: NoteSummary[] = createMutable([]);

export const vaultStore = {
  state: {
    get notes(): readonly NoteSummary[] {
      return notes;
    },
  },
  findNoteById: (id: string) => notes.find((n) => n.id === id),
};

export const commandClient = {
  listNotes: vi.fn(async (): Promise<NoteSummary[]> => notes),
};

export function note(id: string, title: string, filePath = `${title}.md`): NoteSummary {
  return { id, title, filePath, noteType: "note", updatedAt: 0, wordCount: 0 };
}

export function resetFakes(): void {
  setState({ tabs: [], activeTabId: null, loading: false });
  edits.length = 0;
  notes.length = 0;
  commandClient.listNotes.mockReset();
  commandClient.listNotes.mockImplementation(async () => notes);
}

// The page-wide services with these stand-ins in place of the stores they copy.
export function fakeApp(): AppServices {
  return {
    ...createTestApp(),
    editorStore,
    vaultStore,
    commandClient,
  } as unknown as AppServices;
}
