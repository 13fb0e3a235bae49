// VaultStore: the interface's mirror of the open vault (its summary, note list and file tree)
// and of the backend's indexing progress. Every vault change goes through a backend command,
// after which the mirror is brought up to date: the tree is patched where the change alone
// tells what it becomes (treePatch), and what the change may touch beyond it is reloaded.
//
// Opening another vault first writes the open tabs' edits; once the new vault is open, the old
// vault's tabs close (reopening the same folder keeps them). A vault that cannot be opened
// leaves the earlier one open in the backend, and so its mirror and tabs stay as they were, with
// the error. When several openings overlap, only the latest one applies its results.
//
// Everything runs on the page's single script thread; operations interleave only where they
// wait for a command or an event registration.
import { batch, createSignal } from "solid-js";
import { createStore, type Store } from "solid-js/store";
import type { CommandClient, UnlistenFn } from "../core/commandClient";
import type { EventBus } from "../core/eventBus";
import { useAppServices } from "../core/serviceContext";
import type {
  FileTreeNode,
  IndexingStatus,
  Note,
  NoteSummary,
  SortOrder,
  VaultInfo,
} from "../core/types";
import { errorText } from "../core/errorText";
import { patchTree, type TreeChange } from "./treePatch";

export interface VaultState {
  isOpen: boolean;
  info: VaultInfo | null;
  notes: NoteSummary[];
  fileTree: FileTreeNode | null;
  loading: boolean;
  error: string | null;
  sortOrder: SortOrder;
  editingPath: string | null;
  isCreatingNew: boolean;
  // What the last successful opening has to tell the user once (the records were rebuilt),
  // until it is dismissed or another vault is opened.
  notice: string | null;
}

export const INDEXING_STATUS_EVENT = "vault:indexing-status";
export const INDEXING_COMPLETE_EVENT = "vault:indexing-complete";
export const UNSAVED_SWITCH_ERROR = "Some notes could not be saved; the vault was not switched";

export function recordsRebuiltNotice(keptAs: string): string {
  return (
    "This vault's records could not be read, so they were rebuilt from its files. " +
    `The damaged database is kept as ${keptAs}.`
  );
}

export interface VaultStoreDeps {
  commands: Pick<
    CommandClient,
    | "openVault"
    | "completeVaultIndexing"
    | "getVaultInfo"
    | "createNote"
    | "listNotes"
    | "getFileTree"
    | "createFolder"
    | "renameFolder"
    | "deleteFolder"
    | "moveFolder"
    | "moveNote"
    | "deleteNote"
    | "listen"
  >;
  editor: {
    state: { readonly tabs: readonly { noteId: string }[] };
    getActiveTab(): { noteId: string } | undefined;
    flushAll(): Promise<boolean>;
    closeAllTabs(): Promise<boolean>;
    discardTabsOfNotes(noteIds: Iterable<string>): void;
  };
  settings: { state: { readonly defaultNoteLocation: string; readonly defaultNotePath: string } };
  // Where the store announces "vault:opening" before another vault is opened and
  // "vault:graph-loaded" when a vault's graph is loaded in the backend, so that nothing drawn
  // from the previous vault's graph survives the switch.
  bus?: Pick<EventBus, "emitSync">;
}

/** The name a title gets on disk, as far as telling free names apart needs it. */
export function fileFormOf(name: string): string {
  return name
    .replace(/[^A-Za-z0-9 _-]/gu, "_")
    .trim()
    .replace(/ /g, "-")
    .toLowerCase();
}

function fileNamesIn(node: FileTreeNode | null, into: Set<string>): Set<string> {
  if (node === null) return into;
  for (const child of node.children) {
    if (child.isDirectory) fileNamesIn(child, into);
    else into.add(child.name.toLowerCase());
  }
  return into;
}

/** "Untitled", "Untitled 1", "Untitled 2", …: the first whose title and file are both free. */
export function freeUntitledTitle(
  notes: readonly NoteSummary[],
  tree: FileTreeNode | null,
): string {
  const titles = new Set(notes.map((n) => n.title.toLowerCase()));
  const files = fileNamesIn(tree, new Set());
  const taken = (name: string) =>
    titles.has(name.toLowerCase()) || files.has(`${fileFormOf(name)}.md`);
  if (!taken("Untitled")) return "Untitled";
  for (let n = 1; ; n++) {
    if (!taken(`Untitled ${n}`)) return `Untitled ${n}`;
  }
}

/** "Untitled folder N" with the smallest N from 1 not taken by a folder at the vault root. */
export function freeFolderName(tree: FileTreeNode | null): string {
  const taken = new Set(
    (tree?.children ?? []).filter((c) => c.isDirectory).map((c) => c.name.toLowerCase()),
  );
  let n = 1;
  while (taken.has(`untitled folder ${n}`)) n++;
  return `Untitled folder ${n}`;
}

// A folder path as the backend trims it: '/' off both ends, then '\'.
function trimmedFolder(path: string): string {
  return path.replace(/^\/+|\/+$/g, "").replace(/^\\+|\\+$/g, "");
}

const addedNote = (note: Note): TreeChange[] => [
  { kind: "added", path: note.filePath, isDirectory: false },
];
const addedFolder = (path: string): TreeChange[] => [{ kind: "added", path, isDirectory: true }];

function samePath(a: string | undefined, b: string): boolean {
  const trim = (p: string) => p.replace(/[\\/]+$/, "");
  return a !== undefined && trim(a) === trim(b);
}

export function createVaultStore(deps: VaultStoreDeps) {
  const { commands, editor, settings } = deps;

  // The note list and the file tree come whole with every reload, tens of thousands of entries
  // each in a large vault. The store's setter walks every object it is handed, which costs
  // hundreds of milliseconds there, so these two live in signals and the store reads them
  // through getters: a reader still gets them wrapped, entry by entry as it reaches them.
  const [notes, setNotes] = createSignal<NoteSummary[]>([]);
  const [fileTree, setFileTree] = createSignal<FileTreeNode | null>(null);
  const [state, setState] = createStore<VaultState>({
    isOpen: false,
    info: null,
    get notes() {
      return notes();
    },
    get fileTree() {
      return fileTree();
    },
    loading: false,
    error: null,
    sortOrder: "name-asc",
    editingPath: null,
    isCreatingNew: false,
    notice: null,
  });
  const [indexingState, setIndexingState] = createStore<IndexingStatus>({
    isIndexing: false,
    phase: "idle",
    progress: 0,
    total: 0,
  });
  const [selectedPath, setSelectedPath] = createSignal<string | null>(null);
  // Bumped each time an indexing has completed and search answers: a reader whose request failed
  // while the vault was being opened asks again when it changes.
  const [indexingCompletions, setIndexingCompletions] = createSignal(0);

  let unlisteners: UnlistenFn[] = [];
  // Bumped by every openVault; an answer for an older one is dropped.
  let generation = 0;

  function onIndexingStatus(payload: unknown): void {
    if (typeof payload !== "object" || payload === null) return;
    const s = payload as Partial<IndexingStatus>;
    setIndexingState({
      isIndexing: typeof s.isIndexing === "boolean" ? s.isIndexing : indexingState.isIndexing,
      phase: typeof s.phase === "string" ? s.phase : indexingState.phase,
      progress: typeof s.progress === "number" ? s.progress : indexingState.progress,
      total: typeof s.total === "number" ? s.total : indexingState.total,
    });
  }

  function onIndexingComplete(): void {
    commands.completeVaultIndexing().then(
      () => {
        setIndexingState({ isIndexing: false, phase: "complete" });
        setIndexingCompletions((n) => n + 1);
        deps.bus?.emitSync("vault:graph-loaded");
      },
      (error) => console.error("[VaultStore] Failed to complete indexing:", error),
    );
  }

  // Stops the previous subscriptions and listens again, both before "open_vault" is sent so
  // that its first status event is not missed.
  async function subscribe(mine: number): Promise<void> {
    for (const stop of unlisteners) stop();
    const own: UnlistenFn[] = [];
    unlisteners = own;
    const handlers: [string, (payload: unknown) => void][] = [
      [INDEXING_STATUS_EVENT, onIndexingStatus],
      [INDEXING_COMPLETE_EVENT, onIndexingComplete],
    ];
    for (const [event, handler] of handlers) {
      const stop = await commands.listen(event, (e) => handler(e.payload));
      if (mine !== generation) {
        stop();
        return;
      }
      own.push(stop);
    }
  }

  async function openVault(path: string): Promise<void> {
    const mine = ++generation;
    const current = () => mine === generation;
    batch(() => {
      setState("loading", true);
      setState("error", null);
    });
    try {
      const switching = state.info !== null && !samePath(state.info.path, path);
      if (editor.state.tabs.length > 0) {
        const saved = await editor.flushAll();
        if (!current()) return;
        if (switching && !saved) throw new Error(UNSAVED_SWITCH_ERROR);
      }
      await subscribe(mine);
      if (!current()) return;
      const graphWasReady = state.isOpen && !indexingState.isIndexing;
      deps.bus?.emitSync("vault:opening");
      let info: VaultInfo;
      try {
        info = await commands.openVault(path);
      } catch (error) {
        // The earlier vault is still the backend's, graph included: let its views load again.
        if (current() && graphWasReady) deps.bus?.emitSync("vault:graph-loaded");
        throw error;
      }
      if (!current()) return;
      if (switching) await editor.closeAllTabs();
      const [notes, fileTree] = await Promise.all([
        commands.listNotes(),
        commands.getFileTree(state.sortOrder),
      ]);
      if (!current()) return;
      batch(() => {
        setNotes(notes);
        setFileTree(fileTree);
        const { recordsRebuilt, ...summary } = info;
        setState({
          isOpen: true,
          info: summary,
          loading: false,
          notice: recordsRebuilt === undefined ? null : recordsRebuiltNotice(recordsRebuilt),
        });
      });
    } catch (error) {
      if (!current()) return;
      console.error("[VaultStore] Error in openVault:", error);
      batch(() => {
        setState("loading", false);
        setState("error", errorText(error));
      });
      throw error;
    }
  }

  // Bumped by every patch of the tree: a reload asked before it answers a tree without it.
  let treeEdits = 0;

  async function refreshNotes(): Promise<void> {
    if (!state.isOpen) return;
    const mine = generation;
    const order = state.sortOrder;
    const edits = treeEdits;
    try {
      const [notes, fileTree, info] = await Promise.all([
        commands.listNotes(),
        commands.getFileTree(order),
        commands.getVaultInfo(),
      ]);
      if (mine !== generation) return;
      batch(() => {
        setNotes(notes);
        if (state.sortOrder === order && treeEdits === edits) setFileTree(fileTree);
        setState("info", info);
      });
    } catch (error) {
      console.error("[VaultStore] Failed to refresh notes:", error);
    }
  }

  // What a change does to the note list: nothing (a folder created or deleted, which holds no
  // note), an edit of the list held, or anything (asked again). The totals are asked again
  // unless nothing changes.
  type ListUpdate = "keep" | "reload" | ((notes: NoteSummary[]) => NoteSummary[]);

  // The note list and the totals after a change; null when they could not be read (logged),
  // which leaves them as they were.
  async function listAfter(
    update: Exclude<ListUpdate, "keep">,
  ): Promise<[NoteSummary[], VaultInfo] | null> {
    try {
      if (update === "reload")
        return await Promise.all([commands.listNotes(), commands.getVaultInfo()]);
      const info = await commands.getVaultInfo();
      return [update(notes()), info];
    } catch (error) {
      console.error("[VaultStore] Failed to refresh notes:", error);
      return null;
    }
  }

  // The tree asked again in the current order: what sets it, unless the order changed or the
  // tree was patched while it was asked (the patch would be lost); null when it failed (logged).
  async function askTree(): Promise<(() => void) | null> {
    const order = state.sortOrder;
    const edits = treeEdits;
    try {
      const tree = await commands.getFileTree(order);
      return () => {
        if (state.sortOrder === order && treeEdits === edits) setFileTree(tree);
      };
    } catch (error) {
      console.error("[VaultStore] Failed to refresh the file tree:", error);
      return null;
    }
  }

  async function refreshTree(): Promise<void> {
    if (!state.isOpen) return;
    const mine = generation;
    const apply = await askTree();
    if (mine === generation) apply?.();
  }

  // The tree after `changes`, or null where only the backend can tell (treePatch).
  function patched(changes: TreeChange[] | null): FileTreeNode | null {
    let tree = changes === null ? null : fileTree();
    for (const change of changes ?? []) {
      if (tree === null) break;
      tree = patchTree(tree, change, state.sortOrder);
    }
    return tree;
  }

  // Runs a changing command and brings the mirror up to date once it has succeeded: the tree
  // by `changes` (what the command's result says changed on disk; it is asked again where that
  // cannot tell, or for null), and the note list and totals by `list`, as far as the change
  // may touch them beyond the entries it names. What arrives together is set in one update.
  async function change<T>(
    run: () => Promise<T>,
    changes: (result: T) => TreeChange[] | null,
    list: ListUpdate = "reload",
  ): Promise<T> {
    const mine = generation;
    const result = await run();
    const current = () => mine === generation && state.isOpen;
    if (!current()) return result;
    const told = changes(result);
    const base = fileTree();
    const early = patched(told);
    const [answers, reloaded] = await Promise.all([
      list === "keep" ? null : listAfter(list),
      early === null ? askTree() : null,
    ]);
    if (!current()) return result;
    // Another change may have set the tree meanwhile: the patch is made again on that one.
    const tree = early === null || fileTree() === base ? early : patched(told);
    batch(() => {
      if (answers !== null) {
        setNotes(answers[0]);
        setState("info", answers[1]);
      }
      if (tree !== null) {
        treeEdits += 1;
        setFileTree(tree);
      } else reloaded?.();
    });
    if (early !== null && tree === null) await refreshTree();
    return result;
  }

  // Free names are read from the mirror, so a new note or folder waits until the previous
  // one's refresh has landed: two quick clicks make two entries, not one error.
  let naming: Promise<unknown> = Promise.resolve();
  function oneNameAtATime<T>(run: () => Promise<T>): Promise<T> {
    const next = naming.then(run);
    naming = next.catch(() => undefined);
    return next;
  }

  function notesUnder(folderPath: string): string[] {
    const prefix = folderPath.replace(/\/+$/, "") + "/";
    return notes()
      .filter((n) => n.filePath.startsWith(prefix))
      .map((n) => n.id);
  }

  function newNoteFolder(): string | undefined {
    const location = settings.state.defaultNoteLocation;
    if (location === "custom") return settings.state.defaultNotePath || undefined;
    if (location !== "current") return undefined;
    const active = editor.getActiveTab();
    if (active === undefined) return undefined;
    const entry = notes().find((n) => n.id === active.noteId);
    const slash = entry?.filePath.lastIndexOf("/") ?? -1;
    return slash < 0 ? undefined : entry!.filePath.slice(0, slash);
  }

  return {
    state: state as Store<Readonly<VaultState>>,
    indexingState: indexingState as Store<Readonly<IndexingStatus>>,
    indexingCompletions,
    selectedPath,
    setSelectedPath,

    openVault,
    refreshNotes,

    dismissNotice(): void {
      setState("notice", null);
    },

    async setSortOrder(order: SortOrder): Promise<void> {
      setState("sortOrder", order);
      if (!state.isOpen) return;
      try {
        const tree = await commands.getFileTree(order);
        if (state.sortOrder === order) setFileTree(tree);
      } catch (error) {
        console.error("[VaultStore] Failed to refresh file tree with new sort order:", error);
      }
    },

    createNote(title: string, content?: string): Promise<Note> {
      return change(() => commands.createNote(title, content), addedNote);
    },

    createNewNote(): Promise<Note | null> {
      return oneNameAtATime(async () => {
        if (!state.isOpen) return null;
        const folder = newNoteFolder();
        const title = freeUntitledTitle(notes(), fileTree());
        try {
          return await change(() => commands.createNote(title, "", folder), addedNote);
        } catch (error) {
          console.error("[VaultStore] Failed to create note:", error);
          return null;
        }
      });
    },

    createFolder(folderPath: string): Promise<string> {
      return change(() => commands.createFolder(folderPath), addedFolder, "keep");
    },

    startNewFolder(): Promise<void> {
      return oneNameAtATime(async () => {
        if (!state.isOpen) return;
        try {
          const path = await change(
            () => commands.createFolder(freeFolderName(fileTree())),
            addedFolder,
            "keep",
          );
          batch(() => {
            setState("editingPath", path);
            setState("isCreatingNew", true);
          });
        } catch (error) {
          console.error("[VaultStore] Failed to create folder:", error);
        }
      });
    },

    renameFolder(oldPath: string, newName: string): Promise<string> {
      return change(
        () => commands.renameFolder(oldPath, newName),
        (path) => [{ kind: "moved", from: trimmedFolder(oldPath), to: path }],
      );
    },

    // Only an empty folder is deleted, so the note list and the totals stay as they are.
    async deleteFolder(folderPath: string): Promise<void> {
      const inside = notesUnder(folderPath);
      await change(
        () => commands.deleteFolder(folderPath),
        () => [{ kind: "removed", path: trimmedFolder(folderPath) }],
        "keep",
      );
      editor.discardTabsOfNotes(inside);
    },

    moveFolder(sourcePath: string, destFolder: string): Promise<string> {
      return change(
        () => commands.moveFolder(sourcePath, destFolder),
        (path) => [{ kind: "moved", from: trimmedFolder(sourcePath), to: path }],
      );
    },

    moveNote(noteId: string, destFolder: string): Promise<Note> {
      const from = notes().find((n) => n.id === noteId)?.filePath;
      return change(
        () => commands.moveNote(noteId, destFolder),
        (note) => (from === undefined ? null : [{ kind: "moved", from, to: note.filePath }]),
      );
    },

    // The other notes' summaries stay as they were: of the list, only this one goes.
    async deleteNote(noteId: string): Promise<void> {
      const path = notes().find((n) => n.id === noteId)?.filePath;
      await change(
        async () => {
          await commands.deleteNote(noteId);
          editor.discardTabsOfNotes([noteId]);
        },
        () => (path === undefined ? null : [{ kind: "removed", path }]),
        (all) => all.filter((n) => n.id !== noteId),
      );
    },

    startEditing(path: string): void {
      batch(() => {
        setState("editingPath", path);
        setState("isCreatingNew", false);
      });
    },

    cancelEditing(): void {
      batch(() => {
        setState("editingPath", null);
        setState("isCreatingNew", false);
      });
    },

    finishEditing(): void {
      batch(() => {
        setState("editingPath", null);
        setState("isCreatingNew", false);
      });
    },

    findNoteByPath(path: string): NoteSummary | undefined {
      return notes().find((n) => n.filePath === path);
    },

    findNoteById(noteId: string): NoteSummary | undefined {
      return notes().find((n) => n.id === noteId);
    },
  };
}

export type VaultStore = ReturnType<typeof createVaultStore>;

export const useVaultStore = (): VaultStore => useAppServices().vaultStore;
