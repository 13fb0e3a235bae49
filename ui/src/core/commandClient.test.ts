import { beforeEach, describe, expect, it } from "vitest";
import { createCommandClient } from "./commandClient";

const sent: { command: string; args: Record<string, unknown> }[] = [];
const commandClient = createCommandClient({
  invoke: async <T>(command: string, args: Record<string, unknown> = {}) => {
    sent.push({ command, args });
    if (command === "get_note") throw "Note not found: x";
    return null as T;
  },
  listen: async () => () => {},
  openDialog: async () => null,
  convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
});

beforeEach(() => void (sent.length = 0));

type Case = [string, () => Promise<unknown>, string, [string, unknown][]];

// Every command the interface sends: its name and the argument keys in the backend's order.
// prettier-ignore
const cases: Case[] = [
  ["openVault", () => commandClient.openVault("/v"), "open_vault", [["path", "/v"]]],
  ["completeVaultIndexing", () => commandClient.completeVaultIndexing(), "complete_vault_indexing", []],
  ["getVaultInfo", () => commandClient.getVaultInfo(), "get_vault_info", []],
  ["createNote", () => commandClient.createNote("T", "c", "f"), "create_note", [["title", "T"], ["content", "c"], ["folder", "f"]]],
  ["createNote without folder", () => commandClient.createNote("T", "c"), "create_note", [["title", "T"], ["content", "c"]]],
  ["getNoteByTitle", () => commandClient.getNoteByTitle("T"), "get_note_by_title", [["title", "T"]]],
  ["updateNote", () => commandClient.updateNote("i", "c"), "update_note", [["id", "i"], ["content", "c"]]],
  ["updateNote with its base", () => commandClient.updateNote("i", "c", { baseHash: "h" }), "update_note", [["id", "i"], ["content", "c"], ["baseHash", "h"]]],
  ["deleteNote", () => commandClient.deleteNote("i"), "delete_note", [["id", "i"]]],
  ["listNotes", () => commandClient.listNotes(), "list_notes", []],
  ["getFileTree", () => commandClient.getFileTree("modified-desc"), "get_file_tree", [["sortOrder", "modified-desc"]]],
  ["getFileTree default", () => commandClient.getFileTree(), "get_file_tree", []],
  ["createFolder", () => commandClient.createFolder("a/b"), "create_folder", [["folderPath", "a/b"]]],
  ["renameFolder", () => commandClient.renameFolder("a", "b"), "rename_folder", [["oldPath", "a"], ["newName", "b"]]],
  ["deleteFolder", () => commandClient.deleteFolder("a"), "delete_folder", [["folderPath", "a"]]],
  ["moveFolder", () => commandClient.moveFolder("a", "b"), "move_folder", [["sourcePath", "a"], ["destFolder", "b"]]],
  ["moveNote", () => commandClient.moveNote("i", "b"), "move_note", [["noteId", "i"], ["destFolder", "b"]]],
  ["getBacklinks", () => commandClient.getBacklinks("i"), "get_backlinks", [["noteId", "i"]]],
  ["getOutlinks", () => commandClient.getOutlinks("i"), "get_outlinks", [["noteId", "i"]]],
  ["getFrontmatter", () => commandClient.getFrontmatter("i"), "get_frontmatter", [["noteId", "i"]]],
  ["getProperty", () => commandClient.getProperty("i", "k"), "get_property", [["noteId", "i"], ["key", "k"]]],
  ["getProperties", () => commandClient.getProperties("i"), "get_properties", [["noteId", "i"]]],
  ["queryNotesByProperty", () => commandClient.queryNotesByProperty("k", "v", "equals"), "query_notes_by_property", [["key", "k"], ["value", "v"], ["operator", "equals"]]],
  ["queryNotesByProperty key only", () => commandClient.queryNotesByProperty("k"), "query_notes_by_property", [["key", "k"]]],
  ["queryNotesByTag", () => commandClient.queryNotesByTag("t"), "query_notes_by_tag", [["tag", "t"]]],
  ["getGraphData", () => commandClient.getGraphData(), "get_graph_data", []],
  ["getSubgraph", () => commandClient.getSubgraph("c", 2), "get_subgraph", [["centerId", "c"], ["depth", 2]]],
  ["getNeighbors", () => commandClient.getNeighbors("i"), "get_neighbors", [["noteId", "i"]]],
  ["findShortestPath", () => commandClient.findShortestPath("a", "b"), "find_shortest_path", [["fromId", "a"], ["toId", "b"]]],
  ["searchNotes", () => commandClient.searchNotes("q", 3), "search_notes", [["query", "q"], ["limit", 3]]],
  ["searchNotes default limit", () => commandClient.searchNotes("q"), "search_notes", [["query", "q"]]],
  ["quickOpen", () => commandClient.quickOpen("q"), "quick_open", [["query", "q"]]],
];

describe("commands", () => {
  it.each(cases)("%s sends its name and keys in order", async (_n, run, command, entries) => {
    await run();
    expect(sent).toHaveLength(1);
    expect(sent[0].command).toBe(command);
    expect(Object.entries(sent[0].args)).toEqual(entries);
  });

  it("rejects with the command's error text", async () => {
    await expect(commandClient.getNote("x")).rejects.toBe("Note not found: x");
    expect(sent[0]).toEqual({ command: "get_note", args: { id: "x" } });
  });
});
