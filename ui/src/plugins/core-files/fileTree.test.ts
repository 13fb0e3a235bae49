import { describe, expect, it } from "vitest";
import type { FileTreeNode } from "../../core/types";
import {
  allFoldersExpanded,
  ancestorFolders,
  dropAction,
  isDuplicateName,
  parentFolder,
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

describe("rows after a change", () => {
  it("keeps the rows before the changed one and draws the rest anew", () => {
    const before = visibleRows(tree, new Map());
    const added = { ...tree, children: [...tree.children.slice(0, 2), dir("C"), tree.children[2]] };
    const after = visibleRows(added, new Map(), before);
    after.slice(1, 5).forEach((row, i) => expect(row).toBe(before[i + 1]));
    // The root is a new node, its row a new row; the entry after the new folder moved down.
    expect(after[0]).not.toBe(before[0]);
    expect(after[6]).toMatchObject({ node: tree.children[2], index: 6 });
  });

  it("finds the folder holding an entry", () => {
    expect(parentFolder(tree, "a/deep/x.md")).toBe(tree.children[0].children[0]);
    expect(parentFolder(tree, "top.md")).toBe(tree);
    expect(parentFolder(tree, "gone/x.md")).toBeNull();
    expect(parentFolder(tree, "")).toBeNull();
  });

  it.each([
    ["nothing chosen: a deeper folder stays closed", new Map(), false],
    ["the deeper folder opened", new Map([["a/deep", true]]), true],
    [
      "a folder under a closed one opened",
      new Map<string, boolean>([
        ["a", false],
        ["a/deep", true],
      ]),
      false,
    ],
  ])("all folders expanded with %s", (_name, overrides, expected) => {
    expect(allFoldersExpanded(tree, overrides)).toBe(expected);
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
