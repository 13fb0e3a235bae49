// The file tree after one change the interface made itself (an entry added, removed or moved),
// worked out from the tree it holds instead of asking the backend for the whole tree again. The
// result shares every node the change does not touch, so the explorer keeps their rows; it
// equals what "get_file_tree" then answers as long as nothing else changed the vault meanwhile.
// Where the order depends on what the tree does not hold (the times of the orders by date) or
// on names the backend replaced, there is no patch, and the caller reloads.
import type { FileTreeNode, SortOrder } from "../core/types";

export type TreeChange =
  | { kind: "added"; path: string; isDirectory: boolean }
  | { kind: "removed"; path: string }
  | { kind: "moved"; from: string; to: string };

// Stands in for the bytes of a name that was not valid UTF-8: their order is lost.
const REPLACED = "\uFFFD";

// The code unit in an order where UTF-16 sorts as UTF-8's bytes (by code point): surrogates,
// which make up the code points above U+FFFF, go after U+E000-U+FFFF.
function byCodePoint(unit: number): number {
  if (unit >= 0xe000) return unit - 0x800;
  if (unit >= 0xd800) return unit + 0x2000;
  return unit;
}

/** Compares two names as the backend does for "name-asc": by their UTF-8 bytes. */
export function compareNameBytes(a: string, b: string): number {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x !== y) return byCodePoint(x) - byCodePoint(y);
  }
  return a.length - b.length;
}

function nameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function parentOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? "" : path.slice(0, slash);
}

// The tree shows folders and these files; hidden entries never.
function shown(name: string, isDirectory: boolean): boolean {
  if (name === "" || name.startsWith(".")) return false;
  return isDirectory || name.endsWith(".md") || name.endsWith(".markdown");
}

// The nodes from the root down to the folder at `path`, or null when one is missing.
function chainTo(root: FileTreeNode, path: string): FileTreeNode[] | null {
  const chain = [root];
  if (path === "") return chain;
  let node = root;
  for (const part of path.split("/")) {
    const next = node.children.find((c) => c.isDirectory && c.name === part);
    if (next === undefined) return null;
    chain.push(next);
    node = next;
  }
  return chain;
}

// The chain's folders copied with the last one's children replaced; the rest of the tree shared.
function withChildren(chain: FileTreeNode[], children: FileTreeNode[]): FileTreeNode {
  let node: FileTreeNode = { ...chain[chain.length - 1], children };
  for (let i = chain.length - 2; i >= 0; i--) {
    const parent = chain[i];
    const old = chain[i + 1];
    node = { ...parent, children: parent.children.map((c) => (c === old ? node : c)) };
  }
  return node;
}

// `children` with `entry` in its place: folders before files, each by name in the order.
function inserted(
  children: readonly FileTreeNode[],
  entry: FileTreeNode,
  descending: boolean,
): FileTreeNode[] | null {
  const before = (other: FileTreeNode) => {
    if (other.isDirectory !== entry.isDirectory) return entry.isDirectory;
    const order = compareNameBytes(entry.name, other.name);
    return descending ? order > 0 : order < 0;
  };
  if (entry.name.includes(REPLACED)) return null;
  let at = children.length;
  for (let i = 0; i < children.length; i++) {
    const other = children[i];
    if (other.isDirectory === entry.isDirectory) {
      if (other.name === entry.name || other.name.includes(REPLACED)) return null;
    }
    if (at === children.length && before(other)) at = i;
  }
  return [...children.slice(0, at), entry, ...children.slice(at)];
}

// The subtree under its new path; its names stay.
function repathed(node: FileTreeNode, from: string, to: string): FileTreeNode {
  return {
    ...node,
    path: to + node.path.slice(from.length),
    children: node.children.map((c) => repathed(c, from, to)),
  };
}

function withEntry(
  root: FileTreeNode,
  entry: FileTreeNode,
  descending: boolean,
): FileTreeNode | null {
  if (!shown(entry.name, entry.isDirectory)) return null;
  const chain = chainTo(root, parentOf(entry.path));
  if (chain === null) return null;
  const children = inserted(chain[chain.length - 1].children, entry, descending);
  return children === null ? null : withChildren(chain, children);
}

function withoutEntry(
  root: FileTreeNode,
  path: string,
): { tree: FileTreeNode; entry: FileTreeNode } | null {
  const chain = chainTo(root, parentOf(path));
  if (chain === null) return null;
  const folder = chain[chain.length - 1];
  const entry = folder.children.find((c) => c.path === path);
  if (entry === undefined) return null;
  return {
    tree: withChildren(
      chain,
      folder.children.filter((c) => c !== entry),
    ),
    entry,
  };
}

/**
 * The tree after `change`, made of new nodes only from the changed entry up to the root; null
 * when it cannot be told without the backend: an order by date, an entry or folder the tree
 * does not hold, or a name among the changed folder's entries that the backend replaced.
 */
export function patchTree(
  root: FileTreeNode,
  change: TreeChange,
  order: SortOrder,
): FileTreeNode | null {
  if (order !== "name-asc" && order !== "name-desc") return null;
  const descending = order === "name-desc";
  switch (change.kind) {
    case "added":
      return withEntry(
        root,
        {
          name: nameOf(change.path),
          path: change.path,
          isDirectory: change.isDirectory,
          children: [],
        },
        descending,
      );
    case "removed":
      return withoutEntry(root, change.path)?.tree ?? null;
    case "moved": {
      if (change.from === change.to || change.to.startsWith(`${change.from}/`)) return null;
      const taken = withoutEntry(root, change.from);
      if (taken === null) return null;
      const moved = { ...repathed(taken.entry, change.from, change.to), name: nameOf(change.to) };
      return withEntry(taken.tree, moved, descending);
    }
  }
}
