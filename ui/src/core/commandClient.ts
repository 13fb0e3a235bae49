// The interface's only road to the backend: one function per backend command the interface
// uses, plus the transport's event subscription, folder dialog and local-file URLs.
//
// Each command sends one argument object whose keys are the command's parameters in the
// backend's order; an argument left undefined is left out, so the backend applies its own
// default. A command resolves with its JSON result or rejects with its error text. Nothing
// here retries or logs: the caller decides what a failure means.
import { useAppServices } from "./serviceContext";
import type { EventHandler, OpenDialogOptions, PageTransport, UnlistenFn } from "./transport";
import type {
  FileTreeNode,
  FrontmatterData,
  GraphData,
  Note,
  NoteProperty,
  NoteSearchResult,
  NoteSummary,
  PropertyValue,
  QueryOperator,
  SortOrder,
  VaultInfo,
} from "./types";

export type { EventHandler, OpenDialogOptions, UnlistenFn } from "./transport";

/**
 * What a save knows of the file it writes over. `baseHash` is the content hash of the version
 * its text was based on (the one read or last written): the backend refuses the save when the
 * file holds neither that version nor the text being written. Without it the backend judges by
 * its stored hash, and `overwrite` writes whatever the file holds.
 */
export interface SaveBase {
  overwrite?: boolean;
  baseHash?: string;
}

// Builds the argument object in the given key order, leaving out undefined values.
function args(entries: [string, unknown][]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of entries) {
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/**
 * What the client needs of the transport: its command bridge, event subscription, folder dialog
 * and local-file URLs.
 */
export type CommandTransport = Pick<
  PageTransport,
  "invoke" | "listen" | "openDialog" | "convertFileSrc"
>;

export function createCommandClient(transport: CommandTransport) {
  function call<T>(command: string, entries: [string, unknown][] = []): Promise<T> {
    return transport.invoke<T>(command, args(entries));
  }

  return {
    invoke<T = unknown>(command: string, argsObject: Record<string, unknown> = {}): Promise<T> {
      return transport.invoke<T>(command, argsObject);
    },

    // Resolves to a function that removes the page-side handler and then asks the shell to
    // drop the subscription.
    listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
      return transport.listen<T>(event, handler);
    },

    // Resolves with the chosen path, or null when the user cancels.
    openDialog(options: OpenDialogOptions): Promise<string | null> {
      return transport.openDialog(options);
    },

    convertFileSrc(path: string): string {
      return transport.convertFileSrc(path);
    },

    openVault: (path: string) => call<VaultInfo>("open_vault", [["path", path]]),
    completeVaultIndexing: () => call<null>("complete_vault_indexing"),
    getVaultInfo: () => call<VaultInfo>("get_vault_info"),
    createNote: (title: string, content?: string, folder?: string) =>
      call<Note>("create_note", [
        ["title", title],
        ["content", content],
        ["folder", folder],
      ]),
    getNote: (id: string) => call<Note>("get_note", [["id", id]]),
    getNoteByTitle: (title: string) => call<Note | null>("get_note_by_title", [["title", title]]),
    updateNote: (id: string, content: string, save: SaveBase = {}) =>
      call<Note>("update_note", [
        ["id", id],
        ["content", content],
        ["overwrite", save.overwrite],
        ["baseHash", save.baseHash],
      ]),
    deleteNote: (id: string) => call<null>("delete_note", [["id", id]]),
    listNotes: () => call<NoteSummary[]>("list_notes"),
    getFileTree: (sortOrder?: SortOrder) =>
      call<FileTreeNode>("get_file_tree", [["sortOrder", sortOrder]]),
    createFolder: (folderPath: string) =>
      call<string>("create_folder", [["folderPath", folderPath]]),
    renameFolder: (oldPath: string, newName: string) =>
      call<string>("rename_folder", [
        ["oldPath", oldPath],
        ["newName", newName],
      ]),
    deleteFolder: (folderPath: string) => call<null>("delete_folder", [["folderPath", folderPath]]),
    moveFolder: (sourcePath: string, destFolder: string) =>
      call<string>("move_folder", [
        ["sourcePath", sourcePath],
        ["destFolder", destFolder],
      ]),
    moveNote: (noteId: string, destFolder: string) =>
      call<Note>("move_note", [
        ["noteId", noteId],
        ["destFolder", destFolder],
      ]),
    getBacklinks: (noteId: string) => call<NoteSummary[]>("get_backlinks", [["noteId", noteId]]),
    getOutlinks: (noteId: string) => call<NoteSummary[]>("get_outlinks", [["noteId", noteId]]),
    getFrontmatter: (noteId: string) =>
      call<FrontmatterData | null>("get_frontmatter", [["noteId", noteId]]),
    getProperty: (noteId: string, key: string) =>
      call<PropertyValue | null>("get_property", [
        ["noteId", noteId],
        ["key", key],
      ]),
    getProperties: (noteId: string) => call<NoteProperty[]>("get_properties", [["noteId", noteId]]),
    queryNotesByProperty: (key: string, value?: string, operator?: QueryOperator) =>
      call<NoteSummary[]>("query_notes_by_property", [
        ["key", key],
        ["value", value],
        ["operator", operator],
      ]),
    queryNotesByTag: (tag: string) => call<NoteSummary[]>("query_notes_by_tag", [["tag", tag]]),
    getGraphData: () => call<GraphData>("get_graph_data"),
    getSubgraph: (centerId: string, depth?: number) =>
      call<GraphData>("get_subgraph", [
        ["centerId", centerId],
        ["depth", depth],
      ]),
    getNeighbors: (noteId: string) => call<string[]>("get_neighbors", [["noteId", noteId]]),
    findShortestPath: (fromId: string, toId: string) =>
      call<string[] | null>("find_shortest_path", [
        ["fromId", fromId],
        ["toId", toId],
      ]),
    searchNotes: (query: string, limit?: number) =>
      call<NoteSearchResult[]>("search_notes", [
        ["query", query],
        ["limit", limit],
      ]),
    quickOpen: (query: string) => call<NoteSearchResult[]>("quick_open", [["query", query]]),
  };
}

export type CommandClient = ReturnType<typeof createCommandClient>;

export const useCommandClient = (): CommandClient => useAppServices().commandClient;

/** The names of the backend's two events. */
export const INDEXING_STATUS_EVENT = "vault:indexing-status";
export const INDEXING_COMPLETE_EVENT = "vault:indexing-complete";
