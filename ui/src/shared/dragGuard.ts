// The file tree's drag payload travels under a media type of this page's own, so text dragged
// in from elsewhere never reads as a tree item and a tree row dropped into an editor inserts
// nothing. The window guard keeps files dragged in from the desktop from navigating the page.

export const TREE_DRAG_TYPE = "application/x-tessary-tree-item";

export type TreeItemKind = "folder" | "file";

export interface TreeDragItem {
  kind: TreeItemKind;
  path: string;
}

export function setTreeDragData(data: DataTransfer, item: TreeDragItem): void {
  data.setData(TREE_DRAG_TYPE, `${item.kind}:${item.path}`);
  data.effectAllowed = "move";
}

/** Whether a drag carries a tree item; readable on enter and over, when the data itself is not. */
export function carriesTreeItem(data: DataTransfer | null): boolean {
  return !!data && Array.from(data.types).includes(TREE_DRAG_TYPE);
}

/** The dragged item, or null for anything that is not a well-formed tree payload. */
export function readTreeDragData(data: DataTransfer | null): TreeDragItem | null {
  if (!carriesTreeItem(data)) return null;
  const raw = data!.getData(TREE_DRAG_TYPE);
  const colon = raw.indexOf(":");
  if (colon < 0) return null;
  const kind = raw.slice(0, colon);
  const path = raw.slice(colon + 1);
  if ((kind !== "folder" && kind !== "file") || path === "") return null;
  return { kind, path };
}

// Desktop files and dragged links: the two payloads a web view opens as a new page.
function carriesFiles(data: DataTransfer | null): boolean {
  if (!data) return false;
  const types = Array.from(data.types);
  return types.includes("Files") || types.includes("text/uri-list");
}

const guarded = new WeakSet<Window>();

/**
 * Installs the window-level guard once per window; returns its remover (a second install is
 * a no-op with a no-op remover). A drop that a component (an editor) has handled is left
 * alone; any other drag of desktop files or links is refused without navigating.
 */
export function installWindowDropGuard(target: Window = window): () => void {
  if (guarded.has(target)) return () => {};
  guarded.add(target);
  const onDragOver = (event: DragEvent) => {
    if (event.defaultPrevented || !carriesFiles(event.dataTransfer)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
  };
  const onDrop = (event: DragEvent) => {
    if (event.defaultPrevented || !carriesFiles(event.dataTransfer)) return;
    event.preventDefault();
  };
  target.addEventListener("dragover", onDragOver);
  target.addEventListener("drop", onDrop);
  return () => {
    guarded.delete(target);
    target.removeEventListener("dragover", onDragOver);
    target.removeEventListener("drop", onDrop);
  };
}
