import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEffect, createRoot } from "solid-js";
import { EventBus } from "../core/eventBus";
import type { FileTreeNode, Note, NoteSummary, SortOrder, VaultInfo } from "../core/types";
import { createEditorStore } from "./editorStore";
import {
  createVaultStore,
  freeFolderName,
  freeUntitledTitle,
  recordsRebuiltNotice,
  type VaultStore,
} from "./vaultStore";

const summary = (id: string, title: string, filePath: string): NoteSummary => ({
  id,
  title,
  filePath,
  noteType: "note",
  updatedAt: 0,
  wordCount: 0,
});
const file = (path: string): FileTreeNode => ({
  name: path.split("/").pop()!,
  path,
  isDirectory: false,
  children: [],
});
const dir = (path: string, children: FileTreeNode[] = []): FileTreeNode => ({
  name: path.split("/").pop()!,
  path,
  isDirectory: true,
  children,
});
const root = (children: FileTreeNode[]) => ({
  name: "Vault",
  path: "",
  isDirectory: true,
  children,
});
const info = (path: string): VaultInfo => ({ path, name: path, noteCount: 0, edgeCount: 0 });
const fullNote = (id: string, title: string, content: string): Note => ({
  ...summary(id, title, `${id}.md`),
  content,
  contentHash: "",
  createdAt: 0,
  domains: [],
  aliases: [],
});

// A fake backend: `vaults` maps a folder to its notes and tree. Calls are logged as
// [command, ...arguments]; `hold` makes a command wait until the test releases it.
function setup(options: { location?: string; customPath?: string } = {}) {
  const vaults: Record<string, { notes: NoteSummary[]; tree: FileTreeNode }> = {
    "/v1": { notes: [summary("n1", "One", "one.md")], tree: root([file("one.md")]) },
    "/v2": { notes: [summary("n2", "Two", "two.md")], tree: root([file("two.md")]) },
  };
  let open: string | null = null;
  const calls: unknown[][] = [];
  const held = new Map<string, (() => void)[]>();
  const listeners = new Map<string, (e: { event: string; payload: unknown }) => void>();
  const failures = new Map<string, string>();
  const disk: Record<string, string> = { n1: "one text", n2: "two text" };
  const graphCalls: unknown[][] = [];
  // Folders whose next opening answers that it rebuilt the vault's records.
  const rebuilt = new Set<string>();

  async function step<T>(name: string, args: unknown[], answer: () => T): Promise<T> {
    calls.push([name, ...args]);
    const waiting = held.get(name);
    if (waiting !== undefined) await new Promise<void>((r) => waiting.push(r));
    const failure = failures.get(name);
    if (failure !== undefined) throw failure;
    return answer();
  }
  const vault = () => {
    if (open === null) throw "Vault not opened";
    return vaults[open];
  };
  const commands = {
    listen: vi.fn(
      async (event: string, handler: (e: { event: string; payload: unknown }) => void) => {
        calls.push(["listen", event]);
        listeners.set(event, handler);
        return () => {
          calls.push(["unlisten", event]);
          if (listeners.get(event) === handler) listeners.delete(event);
        };
      },
    ),
    openVault: (path: string) =>
      step("openVault", [path], () => {
        if (!(path in vaults)) throw `IO error: no such folder ${path}`;
        open = path;
        if (!rebuilt.delete(path)) return info(path);
        return { ...info(path), recordsRebuilt: ".corvel/vault.db.damaged-1" };
      }),
    completeVaultIndexing: () => step("completeVaultIndexing", [], () => null),
    getVaultInfo: () => step("getVaultInfo", [], () => info(open!)),
    listNotes: () => step("listNotes", [], () => [...vault().notes]),
    getFileTree: (order?: string) => step("getFileTree", [order], () => vault().tree),
    createNote: (title: string, content?: string, folder?: string) =>
      step("createNote", [title, content, folder], () => {
        const n = fullNote(`new-${title}`, title, content ?? `# ${title}\n`);
        vault().notes.push(summary(n.id, title, n.filePath));
        return n;
      }),
    createFolder: (folderPath: string) => step("createFolder", [folderPath], () => folderPath),
    renameFolder: (oldPath: string, newName: string) =>
      step("renameFolder", [oldPath, newName], () => newName),
    deleteFolder: (folderPath: string) => step("deleteFolder", [folderPath], () => null),
    moveFolder: (sourcePath: string, destFolder: string) =>
      step("moveFolder", [sourcePath, destFolder], () => `${destFolder}/${sourcePath}`),
    moveNote: (noteId: string, destFolder: string) =>
      step("moveNote", [noteId, destFolder], () => fullNote(noteId, noteId, "")),
    deleteNote: (id: string) => step("deleteNote", [id], () => null),
  };
  const editorCommands = {
    getNote: async (id: string) => fullNote(id, id, disk[id]),
    getNoteByTitle: async () => null,
    updateNote: vi.fn(async (id: string, content: string) => {
      const failure = failures.get("updateNote");
      if (failure !== undefined) throw failure;
      disk[id] = content;
      return fullNote(id, id, content);
    }),
    createNote: async (title: string) => fullNote(title, title, ""),
  };
  const settings = {
    state: {
      defaultNoteLocation: options.location ?? "root",
      defaultNotePath: options.customPath ?? "",
    },
  };
  const { editor, store } = createRoot(() => {
    const editor = createEditorStore({
      commands: editorCommands,
      bus: { on: () => {} },
      cache: { invalidate: async () => {} },
    });
    // What the graph store hears of the vault store on the bus.
    const bus = new EventBus();
    bus.on("vault:opening", () => graphCalls.push(["vaultOpening", open]));
    bus.on("vault:graph-loaded", () => graphCalls.push(["indexingCompleted", open]));
    return { editor, store: createVaultStore({ commands, editor, settings, bus }) };
  });
  return {
    store,
    editor,
    vaults,
    calls,
    graphCalls,
    disk,
    fail: (name: string, error: string) => failures.set(name, error),
    rebuildOnNextOpen: (path: string) => rebuilt.add(path),
    hold(name: string) {
      held.set(name, []);
    },
    release(name: string) {
      const waiting = held.get(name) ?? [];
      held.delete(name);
      waiting.forEach((r) => r());
    },
    emitBackend: (event: string, payload: unknown) => listeners.get(event)?.({ event, payload }),
  };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("openVault", () => {
  it("subscribes before opening, then loads notes and tree in the chosen order", async () => {
    const { store, calls } = setup();
    await store.setSortOrder("modified-desc");
    await store.openVault("/v1");
    expect(calls).toEqual([
      ["listen", "vault:indexing-status"],
      ["listen", "vault:indexing-complete"],
      ["openVault", "/v1"],
      ["listNotes"],
      ["getFileTree", "modified-desc"],
    ]);
    expect(store.state).toMatchObject({
      isOpen: true,
      info: info("/v1"),
      notes: [summary("n1", "One", "one.md")],
      loading: false,
      error: null,
    });
  });

  it("tells once that the records were rebuilt, until dismissed or the next opening", async () => {
    const { store, rebuildOnNextOpen } = setup();
    rebuildOnNextOpen("/v1");
    await store.openVault("/v1");
    expect(store.state.notice).toBe(recordsRebuiltNotice(".corvel/vault.db.damaged-1"));
    expect(store.state.info).toEqual(info("/v1"));
    store.dismissNotice();
    expect(store.state.notice).toBeNull();

    rebuildOnNextOpen("/v2");
    await store.openVault("/v2");
    await store.openVault("/v1");
    expect(store.state.notice).toBeNull();
  });

  it("keeps the previous mirror on failure, sets the error and rejects", async () => {
    const { store } = setup();
    await store.openVault("/v1");
    await expect(store.openVault("/missing")).rejects.toBe("IO error: no such folder /missing");
    expect(console.error).toHaveBeenCalledWith(
      "[VaultStore] Error in openVault:",
      "IO error: no such folder /missing",
    );
    expect(store.state).toMatchObject({
      isOpen: true,
      info: info("/v1"),
      loading: false,
      error: "IO error: no such folder /missing",
    });
  });

  it("applies only the latest of two overlapping openings", async () => {
    const { store, hold, release, calls } = setup();
    hold("openVault");
    const first = store.openVault("/v1");
    await tick();
    const second = store.openVault("/v2");
    await tick();
    release("openVault");
    await Promise.all([first, second]);
    expect(store.state.info?.path).toBe("/v2");
    expect(store.state.notes.map((n) => n.id)).toEqual(["n2"]);
    expect(store.state.loading).toBe(false);
    // The first opening's subscriptions are gone: one live pair remains.
    const live = new Map<string, number>();
    for (const [name, event] of calls as [string, string][]) {
      if (name === "listen") live.set(event, (live.get(event) ?? 0) + 1);
      if (name === "unlisten") live.set(event, live.get(event)! - 1);
    }
    expect([...live.values()]).toEqual([1, 1]);
  });

  it("writes dirty tabs, then closes the old vault's tabs when switching", async () => {
    const { store, editor, disk } = setup();
    await store.openVault("/v1");
    await editor.openNote("n1");
    editor.updateContent(editor.state.tabs[0].id, "typed before switching");
    await store.openVault("/v2");
    expect(disk.n1).toBe("typed before switching");
    expect(editor.state.tabs).toEqual([]);
  });

  it("keeps the old vault's tabs, mirror and graph usable when another cannot be opened", async () => {
    const { store, editor, disk, emitBackend, graphCalls } = setup();
    await store.openVault("/v1");
    emitBackend("vault:indexing-complete", null);
    await tick();
    await editor.openNote("n1");
    editor.updateContent(editor.state.tabs[0].id, "typed before the attempt");
    await expect(store.openVault("/missing")).rejects.toBe("IO error: no such folder /missing");
    expect(disk.n1).toBe("typed before the attempt");
    expect(editor.state.tabs.map((t) => t.noteId)).toEqual(["n1"]);
    expect(store.state.notes.map((n) => n.id)).toEqual(["n1"]);
    expect(graphCalls.slice(-2)).toEqual([
      ["vaultOpening", "/v1"],
      ["indexingCompleted", "/v1"],
    ]);

    editor.updateContent(editor.state.tabs[0].id, "typed after it");
    expect(await editor.flushAll()).toBe(true);
    expect(disk.n1).toBe("typed after it");
  });

  it("keeps the tabs when the same folder is opened again", async () => {
    const { store, editor, disk } = setup();
    await store.openVault("/v1");
    await editor.openNote("n1");
    editor.updateContent(editor.state.tabs[0].id, "still here");
    await store.openVault("/v1");
    expect(disk.n1).toBe("still here");
    expect(editor.state.tabs.map((t) => t.noteId)).toEqual(["n1"]);
  });

  it("refuses to switch while a tab's text cannot be written", async () => {
    const { store, editor, fail, calls } = setup();
    await store.openVault("/v1");
    await editor.openNote("n1");
    fail("updateNote", "IO error: read-only");
    editor.updateContent(editor.state.tabs[0].id, "unsaved");
    await expect(store.openVault("/v2")).rejects.toThrow(/could not be saved/);
    expect(editor.state.tabs[0]).toMatchObject({ content: "unsaved", isDirty: true });
    expect(calls.filter((c) => c[0] === "openVault")).toEqual([["openVault", "/v1"]]);
    expect(store.state.info?.path).toBe("/v1");
  });
});

describe("indexing events", () => {
  it("copies status events and completes indexing on the completion event", async () => {
    const { store, emitBackend, calls } = setup();
    await store.openVault("/v1");
    emitBackend("vault:indexing-status", {
      isIndexing: true,
      phase: "indexing",
      progress: 11,
      total: 25,
    });
    expect({ ...store.indexingState }).toEqual({
      isIndexing: true,
      phase: "indexing",
      progress: 11,
      total: 25,
    });
    emitBackend("vault:indexing-complete", null);
    await tick();
    expect(calls.at(-1)).toEqual(["completeVaultIndexing"]);
    expect({ ...store.indexingState }).toEqual({
      isIndexing: false,
      phase: "complete",
      progress: 11,
      total: 25,
    });
  });

  it("tells the graph when a vault opens and when its graph is loaded, not when completing fails", async () => {
    const { store, emitBackend, fail, graphCalls } = setup();
    await store.openVault("/v1");
    // Told before the backend switches vaults (the backend's graph is still the old one).
    expect(graphCalls).toEqual([["vaultOpening", null]]);
    emitBackend("vault:indexing-complete", null);
    await tick();
    expect(graphCalls.at(-1)).toEqual(["indexingCompleted", "/v1"]);
    await store.openVault("/v2");
    fail("completeVaultIndexing", "Vault not opened");
    emitBackend("vault:indexing-complete", null);
    await tick();
    expect(graphCalls.slice(2)).toEqual([["vaultOpening", "/v1"]]);
  });

  it("leaves the status as it was when completing fails", async () => {
    const { store, emitBackend, fail } = setup();
    await store.openVault("/v1");
    emitBackend("vault:indexing-status", {
      isIndexing: true,
      phase: "reading",
      progress: 0,
      total: 3,
    });
    fail("completeVaultIndexing", "Search service not initialized");
    emitBackend("vault:indexing-complete", null);
    await tick();
    expect(store.indexingState.phase).toBe("reading");
    expect(console.error).toHaveBeenCalledWith(
      "[VaultStore] Failed to complete indexing:",
      "Search service not initialized",
    );
  });
});

describe("naming rules", () => {
  it.each([
    ["no folders", [], "Untitled folder 1"],
    [
      "taken names at the root, in any case",
      [dir("Untitled folder 1"), dir("untitled folder 2"), file("Untitled folder 3")],
      "Untitled folder 3",
    ],
    [
      "a taken name deeper in the vault does not count",
      [dir("a", [dir("a/Untitled folder 1")])],
      "Untitled folder 1",
    ],
    ["the bare base name is never used", [dir("Untitled folder")], "Untitled folder 1"],
  ])("folder: %s", (_name, children, expected) => {
    expect(freeFolderName(root(children))).toBe(expected);
  });

  it.each([
    ["an empty vault", [], [], "Untitled"],
    ["titles Untitled and Untitled 1", ["Untitled", "untitled 1"], [], "Untitled 2"],
    [
      "a file untitled-2.md in a sub folder",
      ["Untitled", "Untitled 1"],
      [dir("x", [file("x/Untitled-2.md")])],
      "Untitled 3",
    ],
    ["a file untitled.md alone", [], [file("untitled.md")], "Untitled 1"],
  ])("note: %s", (_name, titles, children, expected) => {
    const notes = titles.map((t, i) => summary(`id${i}`, t, `${i}.md`));
    expect(freeUntitledTitle(notes, root(children))).toBe(expected);
  });

  it("startNewFolder creates the free name and opens its name editor", async () => {
    const { store, vaults, calls } = setup();
    vaults["/v1"].tree = root([dir("Untitled folder 1")]);
    await store.openVault("/v1");
    const from = calls.length;
    await store.startNewFolder();
    expect(calls).toContainEqual(["createFolder", "Untitled folder 2"]);
    // Nothing is asked again: the new folder holds no notes, and its path says where it goes.
    expect(calls.slice(from).map(([name]) => name)).toEqual(["createFolder"]);
    expect(store.state.fileTree?.children.map((entry) => entry.name)).toEqual([
      "Untitled folder 1",
      "Untitled folder 2",
    ]);
    expect(store.state).toMatchObject({ editingPath: "Untitled folder 2", isCreatingNew: true });
    store.finishEditing();
    expect(store.state).toMatchObject({ editingPath: null, isCreatingNew: false });
  });
});

describe("createNewNote", () => {
  it.each([
    ["root", "", "sub/deep/one.md", undefined],
    ["current, with the active note in a folder", "", "sub/deep/one.md", "sub/deep"],
    ["current, with the active note at the root", "", "one.md", undefined],
    ["custom", "inbox", "one.md", "inbox"],
    ["custom without a path", "", "one.md", undefined],
  ])("location %s", async (location, customPath, activePath, folder) => {
    const { store, editor, vaults, calls } = setup({
      location: location.split(",")[0],
      customPath,
    });
    vaults["/v1"].notes = [summary("n1", "One", activePath)];
    await store.openVault("/v1");
    await editor.openNote("n1");
    const created = await store.createNewNote();
    expect(created?.title).toBe("Untitled");
    expect(created?.content).toBe("");
    expect(calls).toContainEqual(["createNote", "Untitled", "", folder]);
    expect(store.state.notes.map((n) => n.title)).toContain("Untitled");
  });

  it("makes two notes for two quick requests", async () => {
    const { store, calls } = setup();
    await store.openVault("/v1");
    const created = await Promise.all([store.createNewNote(), store.createNewNote()]);
    expect(created.map((n) => n?.title)).toEqual(["Untitled", "Untitled 1"]);
    expect(calls.filter((c) => c[0] === "createNote").map((c) => c[1])).toEqual([
      "Untitled",
      "Untitled 1",
    ]);
  });

  it("answers null with no vault open or when creating fails", async () => {
    const { store, fail } = setup();
    expect(await store.createNewNote()).toBeNull();
    await store.openVault("/v1");
    fail("createNote", "Invalid path: File already exists: untitled.md");
    expect(await store.createNewNote()).toBeNull();
    expect(console.error).toHaveBeenCalledWith(
      "[VaultStore] Failed to create note:",
      "Invalid path: File already exists: untitled.md",
    );
  });

  it("createNote sends no folder, and no content unless given", async () => {
    const { store, calls } = setup();
    await store.openVault("/v1");
    const note = await store.createNote("My Note");
    expect(note.content).toBe("# My Note\n");
    expect(calls).toContainEqual(["createNote", "My Note", undefined, undefined]);
  });
});

describe("changes and refreshes", () => {
  // Each change's answers after its command, and the tree's top level after it: the tree is
  // patched in the name orders, asked again where the patch cannot tell.
  it.each([
    [
      "renameFolder",
      (s: VaultStore) => s.renameFolder("a", "b"),
      ["listNotes", "getVaultInfo"],
      "b,c,one.md",
    ],
    [
      "moveFolder",
      (s: VaultStore) => s.moveFolder("a", "c"),
      ["listNotes", "getVaultInfo"],
      "c,one.md",
    ],
    ["deleteFolder", (s: VaultStore) => s.deleteFolder("a"), [], "c,one.md"],
    ["createFolder", (s: VaultStore) => s.createFolder("B"), [], "B,a,c,one.md"],
    [
      "createNote",
      (s: VaultStore) => s.createNote("x"),
      ["listNotes", "getVaultInfo"],
      "a,c,new-x.md,one.md",
    ],
    [
      "moveNote",
      (s: VaultStore) => s.moveNote("n1", ""),
      ["listNotes", "getVaultInfo"],
      "a,c,n1.md",
    ],
    ["deleteNote", (s: VaultStore) => s.deleteNote("n1"), ["getVaultInfo"], "a,c"],
  ])("%s: what is asked after it", async (_name, run, asked, top) => {
    const { store, vaults, calls } = setup();
    vaults["/v1"].tree = root([dir("a"), dir("c", [dir("c/d")]), file("one.md")]);
    await store.openVault("/v1");
    calls.length = 0;
    await run(store);
    expect(calls.slice(1).map((c) => c[0])).toEqual(asked);
    expect(store.state.fileTree?.children.map((c) => c.name).join(",")).toBe(top);
  });

  it("deleting a note takes only it from the list", async () => {
    const { store, vaults } = setup();
    vaults["/v1"].notes = [summary("n1", "One", "one.md"), summary("n2", "Two", "two.md")];
    await store.openVault("/v1");
    await store.deleteNote("n1");
    expect(store.state.notes.map((n) => n.id)).toEqual(["n2"]);
  });

  it.each([
    ["an order by date", "modified-desc", "a"],
    ["an entry the tree does not hold", "name-asc", "x"],
  ])("asks for the tree again for %s", async (_name, order, folder) => {
    const { store, vaults, calls } = setup();
    vaults["/v1"].tree = root([dir("a")]);
    await store.setSortOrder(order as SortOrder);
    await store.openVault("/v1");
    calls.length = 0;
    vaults["/v1"].tree = root([dir("b")]);
    await store.renameFolder(folder, "b");
    expect(calls.map((c) => c[0])).toEqual([
      "renameFolder",
      "listNotes",
      "getVaultInfo",
      "getFileTree",
    ]);
    expect(store.state.fileTree?.children.map((c) => c.name)).toEqual(["b"]);
  });

  it("passes a failed change on without refreshing", async () => {
    const { store, calls, fail } = setup();
    await store.openVault("/v1");
    calls.length = 0;
    fail("moveFolder", "Invalid path: Cannot move a folder into itself");
    await expect(store.moveFolder("a", "a/b")).rejects.toBe(
      "Invalid path: Cannot move a folder into itself",
    );
    expect(calls.map((c) => c[0])).toEqual(["moveFolder"]);
  });

  it("keeps a patched tree over a reload asked before the patch", async () => {
    const { store, vaults, hold, release } = setup();
    vaults["/v1"].tree = root([dir("a")]);
    await store.openVault("/v1");
    hold("getFileTree");
    const reload = store.refreshNotes();
    await store.createFolder("b");
    release("getFileTree");
    await reload;
    expect(store.state.fileTree?.children.map((c) => c.name)).toEqual(["a", "b"]);
  });

  // A patched tree (name orders) or one asked again (by date): in one update with the list.
  it.each([
    ["name-asc", "new-x.md,one.md"],
    ["modified-desc", "one.md,x.md"],
  ])(
    "hands a change's note list and tree to the readers watching them together, %s",
    async (order, names) => {
      const { store, vaults } = setup();
      await store.setSortOrder(order as SortOrder);
      const seen: string[] = [];
      const stop = createRoot((dispose) => {
        createEffect(() => {
          const names = store.state.fileTree?.children.map((c) => c.name) ?? [];
          seen.push(`${store.state.notes.map((n) => n.id).join(",")} | ${names.join(",")}`);
        });
        return dispose;
      });
      await store.openVault("/v1");
      vaults["/v1"].tree = root([file("one.md"), file("x.md")]);
      await store.createNote("x");
      stop();
      expect(seen).toEqual([" | ", "n1 | one.md", `n1,new-x | ${names}`]);
    },
  );

  it("keeps the old lists when a refresh fails", async () => {
    const { store, fail } = setup();
    await store.openVault("/v1");
    fail("getFileTree", "Vault not opened");
    await store.refreshNotes();
    expect(store.state.notes.map((n) => n.id)).toEqual(["n1"]);
    expect(console.error).toHaveBeenCalledWith(
      "[VaultStore] Failed to refresh notes:",
      "Vault not opened",
    );
  });

  it("keeps the new sort order when its tree cannot be loaded", async () => {
    const { store, fail } = setup();
    await store.openVault("/v1");
    fail("getFileTree", "Vault not opened");
    await store.setSortOrder("name-desc");
    expect(store.state.sortOrder).toBe("name-desc");
    expect(store.state.fileTree).not.toBeNull();
  });

  it("closes the tabs of a deleted note or of the notes of a deleted folder", async () => {
    const { store, editor, vaults } = setup();
    vaults["/v1"].notes = [summary("n1", "One", "f/one.md"), summary("n2", "Two", "two.md")];
    await store.openVault("/v1");
    await editor.openNote("n1");
    await editor.openNote("n2");
    await store.deleteFolder("f");
    expect(editor.state.tabs.map((t) => t.noteId)).toEqual(["n2"]);
    await store.deleteNote("n2");
    expect(editor.state.tabs).toEqual([]);
  });

  it("finds notes by exact path and by id", async () => {
    const { store } = setup();
    await store.openVault("/v1");
    expect(store.findNoteByPath("one.md")?.id).toBe("n1");
    expect(store.findNoteByPath("One.md")).toBeUndefined();
    expect(store.findNoteById("n1")?.title).toBe("One");
  });
});
