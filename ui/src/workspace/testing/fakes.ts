// Stand-ins for the page-wide stores, the command client and the plugin manager in the
// workspace's component tests: reactive like the real ones, with every operation a mock.
import { batch, createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import { vi } from "vitest";
import type { AppServices } from "../../app/composition";
import { createTestApp } from "../../testing/testApp";
import type { PluginCommand, SidebarPanel, StatusBarItem } from "../../core/pluginTypes";
import type { FileTreeNode, NoteSearchResult, NoteSummary, VaultInfo } from "../../core/types";

export interface FakeTab {
  id: string;
  noteId: string;
  title: string;
  content: string;
  isDirty: boolean;
  saveError?: string;
  changedOnDisk?: string;
}

const [editorState, setEditorState] = createStore<{ tabs: FakeTab[]; activeTabId: string | null }>({
  tabs: [],
  activeTabId: null,
});

export const editorStore = {
  state: editorState,
  getActiveTab: () => editorState.tabs.find((tab) => tab.id === editorState.activeTabId),
  openNote: vi.fn(async (_noteId: string) => {}),
  openNoteInPlace: vi.fn(async (_noteId: string) => true),
  updateContent: vi.fn((tabId: string, content: string) => {
    setEditorState("tabs", (tab) => tab.id === tabId, { content, isDirty: true });
  }),
  notesChangedOnDisk: () => editorState.tabs.filter((tab) => tab.changedOnDisk !== undefined),
  keepMine: vi.fn(async (_noteId: string) => true),
  keepDiskVersion: vi.fn(async (_noteId: string) => null),
};

export function showTab(tab: Partial<FakeTab> & { id: string; noteId: string }) {
  const full: FakeTab = { title: tab.noteId, content: "", isDirty: false, ...tab };
  setEditorState("tabs", (tabs) => [...tabs.filter((t) => t.id !== tab.id), full]);
  setEditorState("activeTabId", tab.id);
}

export function patchTab(id: string, patch: Partial<FakeTab>) {
  setEditorState("tabs", (tab) => tab.id === id, patch);
}

export function noTab() {
  setEditorState({ tabs: [], activeTabId: null });
}

interface FakeVaultState {
  isOpen: boolean;
  info: VaultInfo | null;
  notes: NoteSummary[];
  fileTree: FileTreeNode | null;
  loading: boolean;
  error: string | null;
  sortOrder: string;
  editingPath: string | null;
  isCreatingNew: boolean;
}

const [vaultState, setVaultState] = createStore<FakeVaultState>({
  isOpen: false,
  info: null,
  notes: [],
  fileTree: null,
  loading: false,
  error: null,
  sortOrder: "name-asc",
  editingPath: null,
  isCreatingNew: false,
});
const [indexingState, setIndexingState] = createStore({
  isIndexing: false,
  phase: "idle",
  progress: 0,
  total: 0,
});
const [selectedPath, setSelectedPath] = createSignal<string | null>(null);
const [indexingCompletions, setIndexingCompletions] = createSignal(0);

export const vaultStore = {
  state: vaultState,
  indexingState,
  indexingCompletions,
  selectedPath,
  setSelectedPath: vi.fn((path: string | null) => setSelectedPath(path)),
  findNoteById: (id: string) => vaultState.notes.find((note) => note.id === id),
  findNoteByPath: (path: string) => vaultState.notes.find((note) => note.filePath === path),
  createNote: vi.fn(async (title: string) => ({ id: `id-${title}`, title })),
  createNewNote: vi.fn(async () => null as { id: string } | null),
  openVault: vi.fn(async (_path: string) => {}),
  startNewFolder: vi.fn(async () => {}),
  setSortOrder: vi.fn(async (order: string) => void setVaultState("sortOrder", order)),
  renameFolder: vi.fn(async (_path: string, _name: string) => "renamed"),
  deleteFolder: vi.fn(async (_path: string) => {}),
  moveFolder: vi.fn(async (_path: string, _dest: string) => "moved"),
  moveNote: vi.fn(async (_id: string, _dest: string) => ({})),
  startEditing: (path: string, creating = false) =>
    setVaultState({ editingPath: path, isCreatingNew: creating }),
  finishEditing: vi.fn(() => setVaultState({ editingPath: null, isCreatingNew: false })),
  cancelEditing: vi.fn(() => setVaultState({ editingPath: null, isCreatingNew: false })),
};

export function openFakeVault(tree: FileTreeNode, notes: NoteSummary[] = []) {
  setVaultState({
    isOpen: true,
    info: { path: "/v", name: "Vault", noteCount: notes.length, edgeCount: 0 },
    notes,
    fileTree: tree,
  });
}

// Sets the tree the way the real store's refresh does: a new root in place of the old one.
export function refreshTree(tree: FileTreeNode) {
  batch(() => {
    setVaultState("fileTree", null);
    setVaultState("fileTree", tree);
  });
}

export function setIndexing(patch: Partial<typeof indexingState>) {
  setIndexingState(patch);
}

// What the real store does once an indexing has completed and search answers.
export function completeIndexing() {
  setIndexingState({ isIndexing: false, phase: "complete" });
  setIndexingCompletions((n) => n + 1);
}

export const commandClient = {
  getBacklinks: vi.fn(async (_noteId: string) => [] as NoteSummary[]),
  getOutlinks: vi.fn(async (_noteId: string) => [] as NoteSummary[]),
  quickOpen: vi.fn(async (_query: string) => [] as NoteSearchResult[]),
  openDialog: vi.fn(async (_options: unknown) => null as string | null),
};

const [uiVersion, setUiVersion] = createSignal(0);
const registries = {
  commands: [] as PluginCommand[],
  panels: [] as SidebarPanel[],
  items: [] as StatusBarItem[],
  plugins: {} as Record<string, { state: string }>,
};

export const pluginManager = {
  uiVersion,
  getCommands: () => registries.commands,
  getSidebarPanels: () => registries.panels,
  getStatusBarItems: () => registries.items,
  getPlugin: (id: string) => {
    uiVersion();
    return registries.plugins[id];
  },
};

export function register(patch: Partial<typeof registries>) {
  Object.assign(registries, patch);
  setUiVersion(uiVersion() + 1);
}

export function note(id: string, title = id, filePath = `${id}.md`): NoteSummary {
  return { id, title, filePath, noteType: "note", updatedAt: 0, wordCount: 0 };
}

// Resets every fake between tests.
export function resetFakes() {
  noTab();
  setVaultState({
    isOpen: false,
    info: null,
    notes: [],
    fileTree: null,
    editingPath: null,
    isCreatingNew: false,
    sortOrder: "name-asc",
  });
  setIndexingState({ isIndexing: false, phase: "idle", progress: 0, total: 0 });
  setSelectedPath(null);
  register({ commands: [], panels: [], items: [], plugins: {} });
  for (const group of [editorStore, vaultStore, commandClient]) {
    for (const value of Object.values(group)) if (vi.isMockFunction(value)) value.mockReset();
  }
}

// The page-wide services with these stand-ins in place of the stores they copy.
export function fakeApp(): AppServices {
  return {
    ...createTestApp(),
    editorStore,
    vaultStore,
    commandClient,
    pluginManager,
  } as unknown as AppServices;
}
