import { describe, expect, it } from "vitest";
import type { FileTreeNode } from "../../core/types";
import {
  ancestorFolders,
  dropAction,
  isDuplicateName,
  refusedFolderName,
  remapOverrides,
  visibleRows,
} from "./fileTree";

const dir = (path: string, children: FileTreeNode[] = []): FileTreeNode => ({
  name: path.split("/").pop() || "vault",
  path,
  isDirectory: true,
  children,
});
const file = (path: string): FileTreeNode => ({
  name: path.split("/").pop()!,
  path,
  isDirectory: false,
  children: [],
});

const tree = dir("", [
  dir("a", [dir("a/deep", [file("a/deep/x.md")]), file("a/n.md")]),
  dir("B"),
  file("top.md"),
]);

describe("visibleRows", () => {
  it("opens the root and the first level, keeps deeper folders closed", () => {
    expect(visibleRows(tree, new Map()).map((r) => `${r.level}:${r.node.path}`)).toEqual([
      "0:",
      "1:a",
      "2:a/deep",
      "2:a/n.md",
      "1:B",
      "1:top.md",
    ]);
  });

  it("follows the user's choices", () => {
    const rows = visibleRows(
      tree,
      new Map([
        ["a", false],
        ["a/deep", true],
      ]),
    );
    expect(rows.map((r) => r.node.path)).toEqual(["", "a", "B", "top.md"]);
    expect(visibleRows(tree, new Map([["a/deep", true]])).map((r) => r.node.path)).toContain(
      "a/deep/x.md",
    );
  });
});

describe("rename rules", () => {
  const parent = dir("", [dir("Notes"), dir("Other"), file("Other.md"), file("notes.md")]);
  const self = parent.children[1];

  it.each([
    ["a sibling folder in another case", "notes", true],
    ["padded and upper-cased", "  NOTES ", true],
    ["its own name", "other", false],
    ["a sibling file's name", "notes.md", false],
    ["empty", "   ", false],
    ["a new name", "Archive", false],
  ])("%s", (_name, typed, duplicate) => {
    expect(isDuplicateName(parent, self, typed)).toBe(duplicate);
  });

  it("refuses a folder name beginning with a dot", () => {
    expect(refusedFolderName(" .hidden")).not.toBeNull();
    expect(refusedFolderName("a.b")).toBeNull();
  });
});

describe("dropAction", () => {
  const find = (path: string) => (path === "a/n.md" ? "note-1" : undefined);
  it.each([
    [
      "folder into another folder",
      { kind: "folder", path: "a" },
      "B",
      { kind: "moveFolder", sourcePath: "a", destFolder: "B" },
    ],
    [
      "folder into the root",
      { kind: "folder", path: "a/deep" },
      "",
      { kind: "moveFolder", sourcePath: "a/deep", destFolder: "" },
    ],
    ["folder onto itself", { kind: "folder", path: "a" }, "a", null],
    ["folder into its own subfolder", { kind: "folder", path: "a" }, "a/deep", null],
    [
      "folder into a sibling sharing its prefix",
      { kind: "folder", path: "a" },
      "ab",
      { kind: "moveFolder", sourcePath: "a", destFolder: "ab" },
    ],
    [
      "note into a folder",
      { kind: "file", path: "a/n.md" },
      "B",
      { kind: "moveNote", noteId: "note-1", destFolder: "B" },
    ],
    ["unknown note", { kind: "file", path: "zz.md" }, "B", null],
    ["no tree payload", null, "B", null],
  ] as const)("%s", (_name, item, target, expected) => {
    expect(dropAction(item, target, find)).toEqual(expected);
  });
});

describe("paths", () => {
  it("lists the folders above a path", () => {
    expect(ancestorFolders("a/b/c.md")).toEqual(["", "a", "a/b"]);
    expect(ancestorFolders("top.md")).toEqual([""]);
  });

  it("moves expanded states with a renamed folder only", () => {
    const moved = remapOverrides(
      new Map([
        ["a", true],
        ["a/deep", true],
        ["ab", false],
      ]),
      "a",
      "z/a2",
    );
    expect([...moved]).toEqual([
      ["z/a2", true],
      ["z/a2/deep", true],
      ["ab", false],
    ]);
  });
});
