// The file explorer's pure rules: which rows are shown, names as displayed, duplicate and
// refused names while renaming, and what a drop does.
import type { FileTreeNode } from "../../core/types";
import type { TreeDragItem } from "../../shared/dragGuard";

export interface TreeRow {
  node: FileTreeNode;
  level: number;
  // Position among the shown rows.
  index: number;
}

/**
 * Rows at levels 0 and 1 start expanded, deeper ones collapsed; `overrides` holds the user's
 * choices by path.
 */
export function isExpanded(
  overrides: ReadonlyMap<string, boolean>,
  path: string,
  level: number,
): boolean {
  return overrides.get(path) ?? level <= 1;
}

/**
 * The shown rows in order: the root, then each expanded folder's children under it. A row of
 * `previous` that is unchanged (the same node at the same level and position) is kept as it
 * is, so that the list does not draw it again.
 */
export function visibleRows(
  root: FileTreeNode | null,
  overrides: ReadonlyMap<string, boolean>,
  previous: readonly TreeRow[] = [],
): TreeRow[] {
  const rows: TreeRow[] = [];
  if (!root) return rows;
  const walk = (node: FileTreeNode, level: number) => {
    const index = rows.length;
    const old = previous[index];
    rows.push(
      old !== undefined && old.node === node && old.level === level ? old : { node, level, index },
    );
    if (node.isDirectory && isExpanded(overrides, node.path, level)) {
      for (const child of node.children) walk(child, level + 1);
    }
  };
  walk(root, 0);
  return rows;
}

/**
 * Whether every folder of the tree is expanded: by the user's choice, or by default where it
 * is shown at levels 0 and 1.
 */
export function allFoldersExpanded(
  root: FileTreeNode | null,
  overrides: ReadonlyMap<string, boolean>,
): boolean {
  const open = (node: FileTreeNode, level: number, shown: boolean): boolean => {
    if (!node.isDirectory) return true;
    if (!(overrides.get(node.path) ?? (shown && level <= 1))) return false;
    const childrenShown = shown && isExpanded(overrides, node.path, level);
    return node.children.every((child) => open(child, level + 1, childrenShown));
  };
  return root === null || open(root, 0, true);
}

/** The folder holding the entry at `path`, or null when the tree has none. */
export function parentFolder(root: FileTreeNode | null, path: string): FileTreeNode | null {
  const parts = path.split("/").slice(0, -1);
  let node = root;
  for (const part of parts) {
    node = node?.children.find((c) => c.isDirectory && c.name === part) ?? null;
  }
  return path === "" ? null : node;
}

export function displayName(name: string): string {
  return name.endsWith(".md") ? name.slice(0, -3) : name;
}

/**
 * Whether the typed name equals, ignoring case, the name of another entry of the same kind in
 * the same folder.
 */
export function isDuplicateName(
  parent: FileTreeNode | null,
  self: FileTreeNode,
  typed: string,
): boolean {
  const wanted = typed.trim().toLowerCase();
  if (wanted === "" || !parent) return false;
  return parent.children.some(
    (sibling) =>
      sibling !== self &&
      sibling.path !== self.path &&
      sibling.isDirectory === self.isDirectory &&
      sibling.name.toLowerCase() === wanted,
  );
}

/** A folder whose name begins with "." would vanish from the tree with every note in it. */
export function refusedFolderName(typed: string): string | null {
  return typed.trim().startsWith(".") ? "A folder name cannot begin with a dot" : null;
}

export type DropAction =
  | { kind: "moveFolder"; sourcePath: string; destFolder: string }
  | { kind: "moveNote"; noteId: string; destFolder: string };

/** What dropping the dragged item into a folder does; null when nothing should happen. */
export function dropAction(
  item: TreeDragItem | null,
  targetFolder: string,
  findNoteId: (path: string) => string | undefined,
): DropAction | null {
  if (!item || item.path === "" || item.path === targetFolder) return null;
  if (item.kind === "folder") {
    if (targetFolder.startsWith(`${item.path}/`)) return null;
    return { kind: "moveFolder", sourcePath: item.path, destFolder: targetFolder };
  }
  const noteId = findNoteId(item.path);
  return noteId === undefined ? null : { kind: "moveNote", noteId, destFolder: targetFolder };
}

/** The folders above a path, from the vault root ("") down. */
export function ancestorFolders(path: string): string[] {
  const parts = path.split("/");
  const out = [""];
  for (let i = 1; i < parts.length; i++) out.push(parts.slice(0, i).join("/"));
  return out;
}

/** Moves the remembered expanded states of a folder and everything under it to its new path. */
export function remapOverrides(
  overrides: ReadonlyMap<string, boolean>,
  oldPath: string,
  newPath: string,
): Map<string, boolean> {
  const out = new Map<string, boolean>();
  for (const [path, open] of overrides) {
    if (path === oldPath) out.set(newPath, open);
    else if (path.startsWith(`${oldPath}/`)) out.set(newPath + path.slice(oldPath.length), open);
    else out.set(path, open);
  }
  return out;
}

export function allFolderPaths(root: FileTreeNode | null): string[] {
  const out: string[] = [];
  const walk = (node: FileTreeNode) => {
    if (!node.isDirectory) return;
    out.push(node.path);
    node.children.forEach(walk);
  };
  if (root) walk(root);
  return out;
}

export const SORT_ORDERS = [
  ["name-asc", "Name (A-Z)"],
  ["name-desc", "Name (Z-A)"],
  ["modified-desc", "Modified (Newest)"],
  ["modified-asc", "Modified (Oldest)"],
  ["created-desc", "Created (Newest)"],
  ["created-asc", "Created (Oldest)"],
] as const;
