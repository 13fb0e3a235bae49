import { describe, expect, it } from "vitest";
import type { FileTreeNode } from "../core/types";
import { compareNameBytes, patchTree } from "./treePatch";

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
const tree = () =>
  dir("", [
    dir("a", [dir("a/x", [file("a/x/deep.md")]), file("a/one.md")]),
    dir("b", [file("b/two.md")]),
    file("top.md"),
  ]);
const names = (node: FileTreeNode | null) => node?.children.map((c) => c.name);

describe("patchTree", () => {
  it("shares every node the change does not reach", () => {
    const before = tree();
    const after = patchTree(
      before,
      { kind: "added", path: "a/new.md", isDirectory: false },
      "name-asc",
    )!;
    expect(names(after.children[0])).toEqual(["x", "new.md", "one.md"]);
    expect(after.children[0].children[0]).toBe(before.children[0].children[0]);
    expect(after.children[1]).toBe(before.children[1]);
    expect(after.children[0]).not.toBe(before.children[0]);
  });

  it("moves a folder with everything under it to its new path", () => {
    const after = patchTree(tree(), { kind: "moved", from: "a", to: "b/z" }, "name-asc")!;
    expect(names(after)).toEqual(["b", "top.md"]);
    const moved = after.children[0].children[0];
    expect(moved).toMatchObject({ name: "z", path: "b/z" });
    expect(moved.children[0].children[0].path).toBe("b/z/x/deep.md");
  });

  it("keeps folders first and reverses the names in name-desc", () => {
    const after = patchTree(tree(), { kind: "added", path: "c", isDirectory: true }, "name-desc")!;
    // The fixture's own order is name-asc; only the new folder's place is read from the order.
    expect(names(after)).toEqual(["c", "a", "b", "top.md"]);
  });

  it.each([
    ["an order by date", { kind: "removed", path: "b" }, "modified-desc"],
    [
      "a missing parent folder",
      { kind: "added", path: "q/new.md", isDirectory: false },
      "name-asc",
    ],
    ["a missing entry", { kind: "removed", path: "a/none.md" }, "name-asc"],
    ["a name taken", { kind: "added", path: "b", isDirectory: true }, "name-asc"],
    ["a hidden entry", { kind: "added", path: ".hidden", isDirectory: true }, "name-asc"],
    ["a file the tree leaves out", { kind: "added", path: "x.MD", isDirectory: false }, "name-asc"],
    ["a folder into itself", { kind: "moved", from: "a", to: "a/x/a" }, "name-asc"],
  ] as const)("declines %s", (_name, change, order) => {
    expect(patchTree(tree(), change, order)).toBeNull();
  });

  it("declines beside a name the backend replaced, whose bytes it does not know", () => {
    const root = dir("", [file("caf\uFFFD.md")]);
    expect(
      patchTree(root, { kind: "added", path: "cafe.md", isDirectory: false }, "name-asc"),
    ).toBeNull();
  });
});

describe("compareNameBytes", () => {
  it.each([
    ["B", "a"],
    ["Z", "a"],
    ["ab", "abc"],
    ["\uFFFF", "\u{1F600}"],
    ["é", "\u{10000}"],
  ])("%s before %s", (a, b) => {
    expect(compareNameBytes(a, b)).toBeLessThan(0);
    expect(compareNameBytes(b, a)).toBeGreaterThan(0);
  });
});
