import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createRoot } from "solid-js";
import type { SaveBase } from "../core/commandClient";
import type { Note } from "../core/types";
import { conflictCopyText } from "./diskChoices";
import { createEditorStore } from "./editorStore";

// The fake backend's content hash: any function of the text will do.
const hashOf = (text: string) => `hash:${text}`;

function note(id: string, content: string): Note {
  return {
    id,
    title: `Title ${id}`,
    content,
    filePath: `${id}.md`,
    contentHash: hashOf(content),
    createdAt: 0,
    updatedAt: 0,
    wordCount: 0,
    noteType: "note",
    domains: [],
    aliases: [],
  };
}

interface SaveCall {
  id: string;
  content: string;
  at: number;
  resolve(): void;
  reject(error: string): void;
}

// An editor store over fake commands that judge a save as the backend does. Saves wait until
// the test answers them, unless `autoAnswer` is set; `disk` holds each note file's text (null
// once it is gone), as the last answered save or another program wrote it.
function setup(notes: Record<string, string> = { a: "alpha", b: "beta", c: "gamma" }) {
  const saves: SaveCall[] = [];
  const disk: Record<string, string | null> = { ...notes };
  // The backend's stored hash of each note, which every read brings in step with the file.
  const stored: Record<string, string> = Object.fromEntries(
    Object.entries(notes).map(([id, text]) => [id, hashOf(text)]),
  );
  const unchanged = (id: string, content: string, save: SaveBase) => {
    const onDisk = disk[id];
    if (save.baseHash !== undefined) {
      return onDisk != null && (hashOf(onDisk) === save.baseHash || onDisk === content);
    }
    return save.overwrite === true || (onDisk != null && hashOf(onDisk) === stored[id]);
  };
  // Files made by createNote, by vault path.
  const files: Record<string, string> = {};
  let autoAnswer: "ok" | string | null = null;
  const handlers = new Map<string, (payload: unknown) => unknown>();
  let tabNumber = 0;
  const commands = {
    getNote: vi.fn(async (id: string) => {
      if (!(id in disk)) throw `Note not found: ${id}`;
      const text = disk[id];
      if (text === null) throw `Note file is gone: ${id}.md`;
      stored[id] = hashOf(text);
      return note(id, text);
    }),
    getNoteByTitle: vi.fn(async (title: string) => {
      const id = Object.keys(disk).find((k) => `Title ${k}` === title);
      return id === undefined ? null : note(id, disk[id] ?? "");
    }),
    updateNote: vi.fn(
      (id: string, content: string, save: SaveBase = {}) =>
        new Promise<Note>((resolve, reject) => {
          if (!unchanged(id, content, save)) {
            reject(`Note changed on disk: ${id}.md`);
            return;
          }
          const call: SaveCall = {
            id,
            content,
            at: Date.now(),
            resolve: () => {
              disk[id] = content;
              stored[id] = hashOf(content);
              resolve(note(id, content));
            },
            reject,
          };
          saves.push(call);
          if (autoAnswer === "ok") call.resolve();
          else if (autoAnswer !== null) call.reject(autoAnswer);
        }),
    ),
    // Refuses a taken file name, as the backend does; the file name is the title's own here.
    createNote: vi.fn(async (title: string, content?: string, folder?: string) => {
      const path = folder === undefined ? `${title}.md` : `${folder}/${title}.md`;
      if (path in files) throw `Invalid path: File already exists: ${path}`;
      files[path] = content ?? "";
      return { ...note(title, content ?? ""), filePath: path };
    }),
  };
  const cache = { invalidate: vi.fn(async () => {}) };
  const bus = {
    on: (event: string, handler: (payload: unknown) => unknown) => handlers.set(event, handler),
  };
  const store = createRoot(() =>
    createEditorStore({ commands, bus, cache, newId: () => `tab-${++tabNumber}` }),
  );
  return {
    store,
    commands,
    cache,
    saves,
    disk,
    files,
    // Another program writes the note's file (null: removes it).
    editOutside(id: string, text: string | null) {
      disk[id] = text;
    },
    emit: (event: string, payload: unknown) => handlers.get(event)?.(payload),
    answerSaves(mode: "ok" | string | null) {
      autoAnswer = mode;
    },
    tab: (id: string) => store.state.tabs.find((t) => t.id === id)!,
  };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("opening notes", () => {
  it("opens a new tab in reading mode with live preview, and reuses it later", async () => {
    const { store, commands } = setup();
    await store.openNote("a");
    expect(store.state.tabs).toEqual([
      {
        id: "tab-1",
        noteId: "a",
        title: "Title a",
        content: "alpha",
        isDirty: false,
        viewMode: "reading",
        editingMode: "live-preview",
        baseHash: hashOf("alpha"),
      },
    ]);
    await store.openNote("b");
    await store.openNote("a");
    expect(store.state.activeTabId).toBe("tab-1");
    expect(commands.getNote).toHaveBeenCalledTimes(2);
  });

  it("makes one tab for two quick requests of one note", async () => {
    const { store, commands } = setup();
    await Promise.all([store.openNote("a"), store.openNote("a")]);
    expect(store.state.tabs).toHaveLength(1);
    expect(commands.getNote).toHaveBeenCalledTimes(1);
    expect(store.state.loading).toBe(false);
  });

  it("rejects with the fetch error and ends loading", async () => {
    const { store } = setup();
    await expect(store.openNote("missing")).rejects.toBe("Note not found: missing");
    expect(store.state.loading).toBe(false);
    expect(store.state.tabs).toHaveLength(0);
  });

  it("opens by title, answering false for an unknown title", async () => {
    const { store } = setup();
    expect(await store.openNoteByTitle("Title b")).toBe(true);
    expect(await store.openNoteByTitle("Nothing")).toBe(false);
    expect(store.getActiveTab()?.noteId).toBe("b");
  });
});

describe("auto-save", () => {
  it("saves each tab 2 s after its own last edit", async () => {
    const { store, saves, answerSaves } = setup();
    answerSaves("ok");
    await store.openNote("a");
    await store.openNote("b");
    store.updateContent("tab-1", "a1"); // t = 0
    await vi.advanceTimersByTimeAsync(1000);
    store.updateContent("tab-2", "b1"); // t = 1000
    await vi.advanceTimersByTimeAsync(500);
    store.updateContent("tab-1", "a2"); // t = 1500
    await vi.advanceTimersByTimeAsync(1499);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves.map((s) => [s.id, s.content, s.at])).toEqual([["b", "b1", 3000]]);
    await vi.advanceTimersByTimeAsync(500);
    expect(saves.map((s) => [s.id, s.content, s.at])).toEqual([
      ["b", "b1", 3000],
      ["a", "a2", 3500],
    ]);
    expect(store.state.tabs.map((t) => t.isDirty)).toEqual([false, false]);
  });

  it("drops the note's cached rendering on every edit", async () => {
    const { store, cache } = setup();
    await store.openNote("a");
    store.updateContent("tab-1", "x");
    store.updateContent("tab-1", "xy");
    expect(cache.invalidate).toHaveBeenCalledTimes(2);
    expect(cache.invalidate).toHaveBeenCalledWith("a");
  });

  it("keeps one save per note in flight and then sends the newest text", async () => {
    const { store, saves, tab } = setup();
    await store.openNote("a");
    store.updateContent("tab-1", "v1");
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves.map((s) => s.content)).toEqual(["v1"]);

    // Typing while "v1" is on its way: the next auto-save waits for it.
    store.updateContent("tab-1", "v2");
    store.updateContent("tab-1", "v3");
    await vi.advanceTimersByTimeAsync(2000);
    const manual = store.saveTab("tab-1");
    expect(saves.map((s) => s.content)).toEqual(["v1"]);

    saves[0].resolve();
    await flush();
    expect(saves.map((s) => s.content)).toEqual(["v1", "v3"]);
    expect(tab("tab-1").isDirty).toBe(true);
    saves[1].resolve();
    await manual;
    expect(tab("tab-1").isDirty).toBe(false);
    expect(saves).toHaveLength(2);
  });

  it("keeps a failed save visible and tries again at the next edit or save", async () => {
    const { store, saves, tab, answerSaves, disk } = setup();
    await store.openNote("a");
    answerSaves("IO error: disk full");
    store.updateContent("tab-1", "typed");
    await vi.advanceTimersByTimeAsync(2000);
    expect(tab("tab-1")).toMatchObject({
      content: "typed",
      isDirty: true,
      saveError: "IO error: disk full",
    });
    expect(console.error).toHaveBeenCalledWith(
      "[EditorStore] Failed to save note:",
      "IO error: disk full",
    );

    answerSaves("ok");
    store.updateContent("tab-1", "typed more");
    await vi.advanceTimersByTimeAsync(2000);
    expect(disk.a).toBe("typed more");
    expect(tab("tab-1").isDirty).toBe(false);
    expect(tab("tab-1").saveError).toBeUndefined();

    answerSaves("IO error: again");
    store.updateContent("tab-1", "third");
    await store.saveActiveTab();
    answerSaves("ok");
    await store.saveActiveTab();
    expect(saves.map((s) => s.content)).toEqual(["typed", "typed more", "third", "third"]);
    expect(tab("tab-1").isDirty).toBe(false);
  });

  it("saves nothing for a clean tab or an unknown id", async () => {
    const { store, saves } = setup();
    await store.openNote("a");
    await store.saveTab("tab-1");
    await store.saveTab("nope");
    await store.saveAllTabs();
    store.updateContent("nope", "x");
    expect(saves).toEqual([]);
  });
});

describe("tabs of one note share its text", () => {
  it("follows a link into the note another tab is editing, and saves both at once", async () => {
    const { store, saves, tab, answerSaves } = setup();
    answerSaves("ok");
    await store.openNote("a");
    await store.openNote("b");
    store.setActiveTab("tab-1");
    store.updateContent("tab-1", "alpha edited");
    store.setActiveTab("tab-2");
    expect(await store.openNoteInPlace("a")).toBe(true);
    expect(tab("tab-2")).toMatchObject({ noteId: "a", content: "alpha edited", isDirty: true });

    store.updateContent("tab-2", "alpha edited twice");
    expect(tab("tab-1").content).toBe("alpha edited twice");
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves.map((s) => s.content)).toEqual(["alpha edited twice"]);
    expect(store.state.tabs.map((t) => t.isDirty)).toEqual([false, false]);
  });
});

describe("closing", () => {
  it.each([
    ["the active last tab activates the new last tab", ["tab-3"], "tab-3", "tab-2"],
    ["the active middle tab activates its right neighbour", ["tab-2"], "tab-2", "tab-3"],
    ["another tab keeps the active one", ["tab-1"], "tab-3", "tab-3"],
  ])("%s", async (_name, close, active, expected) => {
    const { store } = setup();
    for (const id of ["a", "b", "c"]) await store.openNote(id);
    store.setActiveTab(active);
    for (const id of close) await store.closeTab(id);
    expect(store.state.activeTabId).toBe(expected);
  });

  it("closing the only tab leaves none active", async () => {
    const { store } = setup();
    await store.openNote("a");
    expect(await store.closeTab("tab-1")).toBe(true);
    expect(store.state).toMatchObject({ tabs: [], activeTabId: null });
  });

  it.each([
    ["closeTab", (s: ReturnType<typeof setup>["store"]) => s.closeTab("tab-1")],
    ["closeOtherTabs", (s: ReturnType<typeof setup>["store"]) => s.closeOtherTabs("tab-2")],
    ["closeAllTabs", (s: ReturnType<typeof setup>["store"]) => s.closeAllTabs()],
  ])("%s writes a dirty tab before it goes", async (_name, close) => {
    const { store, disk, answerSaves } = setup();
    answerSaves("ok");
    await store.openNote("a");
    await store.openNote("b");
    store.updateContent("tab-1", "keep me");
    expect(await close(store)).toBe(true);
    expect(disk.a).toBe("keep me");
    expect(store.state.tabs.some((t) => t.id === "tab-1")).toBe(false);
  });

  it("keeps a dirty tab open when its save fails", async () => {
    const { store, tab, answerSaves } = setup();
    await store.openNote("a");
    await store.openNote("b");
    answerSaves("Vault not opened");
    store.updateContent("tab-1", "precious");
    expect(await store.closeAllTabs()).toBe(false);
    expect(store.state.tabs.map((t) => t.id)).toEqual(["tab-1"]);
    expect(store.state.activeTabId).toBe("tab-1");
    expect(tab("tab-1")).toMatchObject({ content: "precious", isDirty: true });
  });

  it("closes a dirty tab at once when another tab holds the same text", async () => {
    const { store, saves } = setup();
    await store.openNote("a");
    await store.openNote("b");
    await store.openNoteInPlace("a");
    store.updateContent("tab-2", "shared");
    const closing = store.closeTab("tab-1");
    expect(store.state.tabs.map((t) => t.id)).toEqual(["tab-2"]);
    expect(await closing).toBe(true);
    expect(saves).toEqual([]);
  });
});

describe("opening in place", () => {
  it("saves a dirty tab first, keeps its modes and drops its positions", async () => {
    const { store, disk, tab, answerSaves } = setup();
    answerSaves("ok");
    await store.openNote("a");
    store.setViewMode("tab-1", "editing");
    store.setEditingMode("tab-1", "source");
    store.setCursorPosition("tab-1", 3, 4);
    store.setScrollPosition("tab-1", 120);
    store.updateContent("tab-1", "alpha changed");
    expect(await store.openNoteInPlace("b")).toBe(true);
    expect(disk.a).toBe("alpha changed");
    expect(tab("tab-1")).toEqual({
      id: "tab-1",
      noteId: "b",
      title: "Title b",
      content: "beta",
      isDirty: false,
      viewMode: "editing",
      editingMode: "source",
      baseHash: hashOf("beta"),
    });
  });

  it("opens the target in a new tab when the text could not be saved", async () => {
    const { store, tab, answerSaves } = setup();
    await store.openNote("a");
    answerSaves("IO error: read-only");
    store.updateContent("tab-1", "unsaved");
    expect(await store.openNoteInPlace("b")).toBe(true);
    expect(tab("tab-1")).toMatchObject({ noteId: "a", content: "unsaved", isDirty: true });
    expect(store.getActiveTab()?.noteId).toBe("b");
    expect(store.state.tabs).toHaveLength(2);
  });

  it("opens the target in a new tab when typing went on during the fetch", async () => {
    const { store, commands, tab, answerSaves } = setup();
    answerSaves("ok");
    await store.openNote("a");
    let release!: () => void;
    commands.getNote.mockImplementationOnce(
      (id: string) => new Promise<Note>((r) => (release = () => r(note(id, "beta")))),
    );
    const opening = store.openNoteInPlace("b");
    await flush();
    store.updateContent("tab-1", "typed during the fetch");
    release();
    expect(await opening).toBe(true);
    expect(tab("tab-1")).toMatchObject({ noteId: "a", content: "typed during the fetch" });
    expect(store.getActiveTab()?.noteId).toBe("b");
  });

  it("answers false when the target cannot be fetched", async () => {
    const { store } = setup();
    await store.openNote("a");
    expect(await store.openNoteInPlace("missing")).toBe(false);
    expect(store.getActiveTab()?.noteId).toBe("a");
  });

  it("opens a tab when none is active, and resolves by title", async () => {
    const { store } = setup();
    expect(await store.openNoteByTitleInPlace("Title c")).toBe(true);
    expect(await store.openNoteByTitleInPlace("Unknown")).toBe(false);
    expect(store.state.tabs.map((t) => t.noteId)).toEqual(["c"]);
  });
});

describe("flushes", () => {
  it("flushAll waits until every note is written, also text typed meanwhile", async () => {
    const { store, saves, disk } = setup();
    await store.openNote("a");
    await store.openNote("b");
    store.updateContent("tab-1", "a1");
    store.updateContent("tab-2", "b1");
    const flushing = store.flushAll();
    expect(saves.map((s) => s.content)).toEqual(["a1", "b1"]);
    store.updateContent("tab-1", "a2");
    saves[0].resolve();
    saves[1].resolve();
    await flush();
    expect(saves.map((s) => s.content)).toEqual(["a1", "b1", "a2"]);
    saves[2].resolve();
    expect(await flushing).toBe(true);
    expect(disk).toMatchObject({ a: "a2", b: "b1" });
    expect(store.hasPendingChanges()).toBe(false);
  });

  it("flushNow sends every unsaved text synchronously, even past a save in flight", async () => {
    const { store, saves } = setup();
    await store.openNote("a");
    await store.openNote("b");
    store.updateContent("tab-1", "a1");
    void store.saveTab("tab-1");
    store.updateContent("tab-1", "a2");
    store.updateContent("tab-2", "b1");
    expect(store.hasPendingChanges()).toBe(true);
    void store.flushNow();
    expect(saves.map((s) => [s.id, s.content])).toEqual([
      ["a", "a1"],
      ["a", "a2"],
      ["b", "b1"],
    ]);
  });
});

describe("tasks and inline edits from the bus", () => {
  it("applies task:toggled and inline:edited to the note's tab and saves it", async () => {
    const { store, emit, tab, disk, answerSaves } = setup({ t: "- [ ] a\n- [ ] b" });
    answerSaves("ok");
    await store.openNote("t");
    emit("task:toggled", { noteId: "t", taskIndex: 1, newState: "checked" });
    expect(tab("tab-1")).toMatchObject({ content: "- [ ] a\n- [x] b", isDirty: true });
    await vi.advanceTimersByTimeAsync(2000);
    expect(disk.t).toBe("- [ ] a\n- [x] b");

    emit("inline:edited", { noteId: "t", fullContent: "rewritten" });
    emit("inline:edited", { noteId: "other", fullContent: "ignored" });
    expect(tab("tab-1")).toMatchObject({ content: "rewritten", isDirty: true });
  });
});

describe("view and editing modes", () => {
  it("toggles the active tab's modes, treating missing values as their defaults", async () => {
    const { store, tab } = setup();
    await store.openNote("a");
    store.toggleViewMode();
    store.toggleEditingMode();
    expect(tab("tab-1")).toMatchObject({ viewMode: "editing", editingMode: "source" });
    store.toggleViewMode();
    store.toggleEditingMode();
    expect(tab("tab-1")).toMatchObject({ viewMode: "reading", editingMode: "live-preview" });
    expect(store.getActiveContent()).toBe("alpha");
    store.setActiveTab("none");
    expect(store.getActiveContent()).toBe("");
  });
});

describe("a note changed on disk under typed text", () => {
  async function conflicted() {
    const env = setup({ "daily/plans": "from disk" });
    env.answerSaves("ok");
    await env.store.openNote("daily/plans");
    env.editOutside("daily/plans", "from disk\nappended outside");
    env.store.updateContent("tab-1", "typed");
    await vi.advanceTimersByTimeAsync(2000);
    return env;
  }

  it("keeps the typed text and sends nothing more until the user chooses", async () => {
    const { store, commands, tab, disk } = await conflicted();
    expect(tab("tab-1")).toMatchObject({
      content: "typed",
      isDirty: true,
      changedOnDisk: "daily/plans.md",
    });
    expect(tab("tab-1").saveError).toBe("Note changed on disk: daily/plans.md");
    expect(store.notesChangedOnDisk().map((t) => t.noteId)).toEqual(["daily/plans"]);

    store.updateContent("tab-1", "typed more");
    await vi.advanceTimersByTimeAsync(10_000);
    await store.saveActiveTab();
    expect(await store.flushAll()).toBe(false);
    expect(await store.closeTab("tab-1")).toBe(false);
    expect(commands.updateNote).toHaveBeenCalledTimes(1);
    expect(tab("tab-1").content).toBe("typed more");
    expect(disk["daily/plans"]).toBe("from disk\nappended outside");
  });

  it("keep mine writes the typed text over the file", async () => {
    const { store, commands, tab, disk } = await conflicted();
    expect(await store.keepMine("daily/plans")).toBe(true);
    expect(commands.updateNote).toHaveBeenLastCalledWith("daily/plans", "typed", {
      baseHash: hashOf("from disk\nappended outside"),
    });
    expect(disk["daily/plans"]).toBe("typed");
    expect(tab("tab-1").isDirty).toBe(false);
    expect(tab("tab-1").saveError).toBeUndefined();
    expect(tab("tab-1").changedOnDisk).toBeUndefined();
    expect(store.notesChangedOnDisk()).toEqual([]);
  });

  it("load the disk version keeps the typed text beside the note, never over a file", async () => {
    const { store, tab, files, disk } = await conflicted();
    files["daily/plans conflict.md"] = "an older copy";
    const copy = await store.keepDiskVersion("daily/plans");
    expect(copy?.filePath).toBe("daily/plans conflict 2.md");
    expect(files).toEqual({
      "daily/plans conflict.md": "an older copy",
      "daily/plans conflict 2.md": "typed",
    });
    expect(tab("tab-1")).toMatchObject({
      content: "from disk\nappended outside",
      isDirty: false,
    });
    expect(tab("tab-1").saveError).toBeUndefined();
    expect(tab("tab-1").changedOnDisk).toBeUndefined();
    expect(disk["daily/plans"]).toBe("from disk\nappended outside");
  });

  it("keeps the typed text in its tab when no copy could be made", async () => {
    const { store, commands, tab } = await conflicted();
    commands.createNote.mockRejectedValueOnce("IO error: Read-only file system");
    expect(await store.keepDiskVersion("daily/plans")).toBeNull();
    expect(tab("tab-1")).toMatchObject({
      content: "typed",
      isDirty: true,
      changedOnDisk: "daily/plans.md",
      saveError: "IO error: Read-only file system",
    });
  });
});

describe("saves name the version of the file they were based on", () => {
  it("refuses the old text after another reader took the new file in, asking about that file", async () => {
    const { store, commands, tab, disk, answerSaves, editOutside } = setup({ t: "# T\n\nold" });
    answerSaves("ok");
    await store.openNote("t");
    editOutside("t", "# T\n\nfrom elsewhere");
    await commands.getNote("t"); // a link preview brings the backend's record in step
    store.updateContent("tab-1", "# T\n\nold, typed");
    await vi.advanceTimersByTimeAsync(2000);
    expect(disk.t).toBe("# T\n\nfrom elsewhere");
    expect(tab("tab-1")).toMatchObject({
      content: "# T\n\nold, typed",
      isDirty: true,
      changedOnDisk: "t.md",
      diskHash: hashOf("# T\n\nfrom elsewhere"),
    });

    // A third version written while the question was up is asked about again.
    editOutside("t", "# T\n\na third");
    expect(await store.keepMine("t")).toBe(false);
    expect(disk.t).toBe("# T\n\na third");
    expect(tab("tab-1")).toMatchObject({
      changedOnDisk: "t.md",
      diskHash: hashOf("# T\n\na third"),
    });
    expect(await store.keepMine("t")).toBe(true);
    expect(disk.t).toBe("# T\n\nold, typed");

    // The next save is based on what was written.
    store.updateContent("tab-1", "# T\n\nnext");
    await vi.advanceTimersByTimeAsync(2000);
    expect(commands.updateNote).toHaveBeenLastCalledWith("t", "# T\n\nnext", {
      baseHash: hashOf("# T\n\nold, typed"),
    });
    expect(tab("tab-1")).toMatchObject({ isDirty: false, baseHash: hashOf("# T\n\nnext") });
  });

  it("offers only what can be done for a file that is gone, keeping the typed text", async () => {
    const { store, commands, tab, disk, files, answerSaves, editOutside } = setup({
      "notes/t": "# T\n\nold",
    });
    answerSaves("ok");
    await store.openNote("notes/t");
    editOutside("notes/t", null);
    store.updateContent("tab-1", "# T\n\ntyped");
    await vi.advanceTimersByTimeAsync(2000);
    expect(tab("tab-1")).toMatchObject({
      changedOnDisk: "notes/t.md",
      diskError: "Note file is gone: notes/t.md",
    });
    expect(tab("tab-1").diskHash).toBeUndefined();
    // Nothing to load: the typed text stays, dirty, and the question stays.
    expect(await store.keepDiskVersion("notes/t")).toBeNull();
    expect(tab("tab-1")).toMatchObject({ content: "# T\n\ntyped", isDirty: true });
    expect(files).toEqual({});

    const copy = await store.keepAsNewNote("notes/t");
    expect(copy?.filePath).toBe("notes/t conflict.md");
    expect(files).toEqual({ "notes/t conflict.md": "# T (conflict)\n\ntyped" });
    expect(tab("tab-1")).toMatchObject({
      noteId: copy?.id,
      content: "# T (conflict)\n\ntyped",
      isDirty: false,
    });
    expect(store.notesChangedOnDisk()).toEqual([]);
    expect(disk["notes/t"]).toBeNull();
    expect(commands.updateNote).toHaveBeenCalledTimes(1);
  });

  it("keep mine writes a file that is gone back", async () => {
    const { store, commands, disk, answerSaves, editOutside } = setup({ t: "old" });
    answerSaves("ok");
    await store.openNote("t");
    editOutside("t", null);
    store.updateContent("tab-1", "typed");
    await vi.advanceTimersByTimeAsync(2000);
    expect(await store.keepMine("t")).toBe(true);
    expect(commands.updateNote).toHaveBeenLastCalledWith("t", "typed", { overwrite: true });
    expect(disk.t).toBe("typed");
  });

  it.each([
    ["a first heading", "# Plan\n\ntext", 1, "# Plan (conflict)\n\ntext"],
    ["a later copy, CRLF", "# Plan  \r\nx", 2, "# Plan (conflict 2)  \r\nx"],
    ["a tag line is the backend's heading too", "#plan\n# Plan", 1, "#plan (conflict)\n# Plan"],
    ["a first heading of level 2 gives no title", "## Plan\n# Later", 1, "## Plan\n# Later"],
    ["no heading", "text only", 1, "text only"],
    [
      "a frontmatter title wins",
      "---\ntitle: Plan\n---\n# Heading",
      1,
      "---\ntitle: Plan (conflict)\n---\n# Heading",
    ],
  ])("retitles the conflict copy: %s", (_name, text, n, expected) => {
    expect(conflictCopyText(text, n)).toBe(expected);
  });
});
