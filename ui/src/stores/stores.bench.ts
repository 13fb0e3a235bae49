// Costs on the typing and vault-opening paths: `updateContent` per keystroke with 20 open tabs,
// and applying a 10,000-note vault's answers to VaultStore. Run: npx vitest bench src/stores
import { bench, describe } from "vitest";
import { createRoot, createEffect } from "solid-js";
import type { FileTreeNode, Note, NoteSummary, VaultInfo } from "../core/types";
import { createEditorStore } from "./editorStore";
import { createVaultStore } from "./vaultStore";

const NOTE_COUNT = 10_000;
const TAB_COUNT = 20;

const summaries: NoteSummary[] = Array.from({ length: NOTE_COUNT }, (_, i) => ({
  id: `note-${i}`,
  title: `Note ${i}`,
  filePath: `folder-${i % 50}/note-${i}.md`,
  noteType: "note",
  updatedAt: i,
  wordCount: 300,
}));
const tree: FileTreeNode = {
  name: "Vault",
  path: "",
  isDirectory: true,
  children: Array.from({ length: 50 }, (_, f) => ({
    name: `folder-${f}`,
    path: `folder-${f}`,
    isDirectory: true,
    children: summaries
      .filter((_, i) => i % 50 === f)
      .map((s) => ({ name: `${s.id}.md`, path: s.filePath, isDirectory: false, children: [] })),
  })),
};
const paragraph = "Some words of a note with a [[link]] and a #tag in it.\n";
const noteOf = (id: string): Note => ({
  ...summaries.find((s) => s.id === id)!,
  content: paragraph.repeat(200),
  contentHash: "",
  createdAt: 0,
  domains: [],
  aliases: [],
});

// Twenty tabs, each watched the way the tab bar and the editor pane watch them.
const { editor, tabIds } = await (async () => {
  const editor = createRoot(() =>
    createEditorStore({
      commands: {
        getNote: async (id) => noteOf(id),
        getNoteByTitle: async () => null,
        updateNote: async (id, content) => ({ ...noteOf(id), content }),
        createNote: async (title, content) => ({ ...noteOf(title), content: content ?? "" }),
      },
      bus: { on: () => {} },
      cache: { invalidate: async () => {} },
      autoSaveDelayMs: 60_000,
    }),
  );
  for (let i = 0; i < TAB_COUNT; i++) await editor.openNote(`note-${i * 7}`);
  createRoot(() => {
    createEffect(() => editor.state.tabs.map((t) => t.isDirty));
    createEffect(() => editor.getActiveContent().length);
  });
  return { editor, tabIds: editor.state.tabs.map((t) => t.id) };
})();

let keystroke = 0;

describe("typing", () => {
  bench(
    "updateContent, 20 open tabs",
    () => {
      const tabId = tabIds[keystroke % TAB_COUNT];
      const tab = editor.state.tabs.find((t) => t.id === tabId)!;
      editor.updateContent(tabId, tab.content + "x");
      keystroke += 1;
    },
    { iterations: 5000, warmupIterations: 500 },
  );
});

describe("opening a vault", () => {
  const info: VaultInfo = { path: "/vault", name: "vault", noteCount: NOTE_COUNT, edgeCount: 0 };
  const vault = createRoot(() =>
    createVaultStore({
      commands: {
        listen: async () => () => {},
        openVault: async () => info,
        completeVaultIndexing: async () => null,
        getVaultInfo: async () => info,
        listNotes: async () => summaries.map((s) => ({ ...s })),
        getFileTree: async () => structuredClone(tree),
        createNote: async () => noteOf("note-0"),
        createFolder: async (p) => p,
        renameFolder: async (p) => p,
        deleteFolder: async () => null,
        moveFolder: async (p) => p,
        moveNote: async (id) => noteOf(id),
        deleteNote: async () => null,
      },
      editor: {
        state: { tabs: [] },
        getActiveTab: () => undefined,
        flushAll: async () => true,
        closeAllTabs: async () => true,
        discardTabsOfNotes: () => {},
      },
      settings: { state: { defaultNoteLocation: "root", defaultNotePath: "" } },
    }),
  );
  bench("openVault applying 10,000 notes and their tree", async () => {
    await vault.openVault("/vault");
  });
});
