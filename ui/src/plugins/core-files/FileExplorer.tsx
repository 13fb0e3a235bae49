// The file explorer: opens a vault, shows its tree, creates notes and folders, renames
// folders in place and moves notes and folders by dragging. The tree is drawn as a window of
// fixed-height rows over the list of shown rows (RowWindow), so a vault of tens of thousands of
// notes paints and scrolls as fast as a small one.
import { batch, createEffect, createMemo, createSignal, on, onMount, Show } from "solid-js";
import { unwrap } from "solid-js/store";
import type { FileTreeNode } from "../../core/types";
import { carriesTreeItem, readTreeDragData, setTreeDragData } from "../../shared/dragGuard";
import { Icon } from "../../shared/Icon";
import { Spinner } from "../../shared/Spinner";
import { Empty } from "../../shared/Empty";
import { RowWindow, type RowWindowHandle } from "./RowWindow";
import { SortMenu } from "./SortMenu";
import { useFilesStores } from "./filesStores";
import {
  allFolderPaths,
  allFoldersExpanded,
  ancestorFolders,
  displayName,
  dropAction,
  isDuplicateName,
  isExpanded,
  parentFolder,
  refusedFolderName,
  remapOverrides,
  visibleRows,
  type TreeRow,
} from "./fileTree";
import "../../shared/controls.css";
import "../../shared/panels.css";
import "./fileExplorer.css";
import { errorText } from "../../core/errorText";

export const ROW_HEIGHT = 28;

export function FileExplorer() {
  const { contextMenu, editorStore, vaultStore, commandClient, eventBus } = useFilesStores();
  const [view, setView] = createSignal<"files" | "bookmarks">("files");
  const [openingHere, setOpening] = createSignal(false);
  const opening = () => openingHere() || vaultStore.state.loading;
  const [openError, setOpenError] = createSignal<string | null>(null);
  const [autoReveal, setAutoReveal] = createSignal(false);
  const [overrides, setOverrides] = createSignal<ReadonlyMap<string, boolean>>(new Map());
  const [dragging, setDragging] = createSignal<string | null>(null);
  const [dropTarget, setDropTarget] = createSignal<string | null>(null);
  let rowWindow: RowWindowHandle | undefined;

  // The tree is walked as the plain object, not through the store's proxies, so a tree of tens
  // of thousands of entries does not subscribe to every one of them; each reload or patch of
  // the tree brings a new root.
  const tree = createMemo(() => unwrap(vaultStore.state.fileTree));
  const rows = createMemo<TreeRow[]>((previous) => visibleRows(tree(), overrides(), previous), []);
  // The row being dragged stays mounted when scrolled away, so the drag sees its end.
  const draggedRow = createMemo(() => {
    const drag = dragging();
    if (drag === null || drag === vaultStore.state.editingPath) return undefined;
    return rows().find((r) => r.node.path === drag);
  });
  // The row being renamed is drawn apart from the window of rows, whose list moves and
  // recreates its elements as it scrolls and as the tree reloads: moving or recreating the
  // focused input would take its focus and its typed text.
  const editingRow = createMemo(() => {
    const path = vaultStore.state.editingPath;
    return path === null ? undefined : rows().find((r) => r.node.path === path);
  });

  function setExpanded(path: string, open: boolean) {
    const next = new Map(overrides());
    next.set(path, open);
    setOverrides(next);
  }

  const allExpanded = createMemo(() => allFoldersExpanded(tree(), overrides()));

  function expandAll() {
    const next = new Map<string, boolean>();
    const expand = !allExpanded();
    for (const path of allFolderPaths(tree())) next.set(path, expand || path === "");
    setOverrides(next);
  }

  function reveal(path: string) {
    const next = new Map(overrides());
    for (const folder of ancestorFolders(path)) next.set(folder, true);
    batch(() => {
      setOverrides(next);
      vaultStore.setSelectedPath(path);
    });
    const index = rows().findIndex((r) => r.node.path === path);
    if (index >= 0) rowWindow?.reveal(index);
  }

  // Nothing of a previous vault's tree stays: expanded folders, the selection and the scroll
  // position start afresh whenever another vault opens, whoever opened it.
  createEffect(
    on(
      () => vaultStore.state.info?.path,
      (path, previous) => {
        if (previous === undefined || path === previous) return;
        batch(() => {
          setOverrides(new Map());
          vaultStore.setSelectedPath(null);
        });
        rowWindow?.scrollToTop();
      },
      { defer: true },
    ),
  );

  // The renamed or new folder's row is brought into view; its input focuses itself.
  createEffect(
    on(
      () => vaultStore.state.editingPath,
      (path) => {
        if (path === null) return;
        const index = rows().findIndex((r) => r.node.path === path);
        if (index >= 0) rowWindow?.reveal(index);
      },
    ),
  );

  createEffect(
    on([autoReveal, () => editorStore.getActiveTab()?.noteId], ([on, noteId]) => {
      if (!on || noteId === undefined) return;
      const note = vaultStore.findNoteById(noteId);
      if (note) reveal(note.filePath);
    }),
  );

  async function openVault() {
    setOpenError(null);
    let path: string | null;
    try {
      path = await commandClient.openDialog({
        directory: true,
        multiple: false,
        title: "Select Vault Folder",
      });
    } catch (error) {
      setOpenError(errorText(error));
      return;
    }
    if (typeof path !== "string") return;
    setOpening(true);
    try {
      await vaultStore.openVault(path);
    } catch (error) {
      setOpenError(errorText(error));
    } finally {
      setOpening(false);
    }
  }

  async function newNote() {
    const note = await vaultStore.createNewNote();
    if (!note) return;
    try {
      await editorStore.openNote(note.id);
    } catch (error) {
      console.error("[FileTree] Failed to open note:", error);
    }
  }

  async function openFile(node: FileTreeNode) {
    vaultStore.setSelectedPath(node.path);
    const note = vaultStore.findNoteByPath(node.path);
    if (!note) return;
    try {
      await editorStore.openNote(note.id);
      void eventBus.emit("navigation:file-opened-direct", {
        noteId: note.id,
        title: note.title,
        source: "file-tree",
      });
    } catch (error) {
      console.error("[FileTree] Failed to open note:", error);
    }
  }

  async function drop(event: DragEvent, folder: string, expandAfter: boolean) {
    event.preventDefault();
    setDropTarget(null);
    const action = dropAction(
      readTreeDragData(event.dataTransfer),
      folder,
      (path) => vaultStore.findNoteByPath(path)?.id,
    );
    if (!action) return;
    try {
      if (action.kind === "moveFolder") {
        const newPath = await vaultStore.moveFolder(action.sourcePath, action.destFolder);
        if (typeof newPath === "string")
          setOverrides(remapOverrides(overrides(), action.sourcePath, newPath));
      } else {
        await vaultStore.moveNote(action.noteId, action.destFolder);
      }
      if (expandAfter) setExpanded(folder, true);
    } catch (error) {
      console.error("[FileTree] Failed to move item:", error);
    }
  }

  function acceptDrag(event: DragEvent, folder: string) {
    if (!carriesTreeItem(event.dataTransfer)) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
    setDropTarget(folder);
  }

  function leaveDrag(event: DragEvent, folder: string) {
    const into = event.relatedTarget as Node | null;
    if (into && (event.currentTarget as HTMLElement).contains(into)) return;
    if (dropTarget() === folder) setDropTarget(null);
  }

  const Row = (p: { row: TreeRow }) => {
    const node = p.row.node;
    const editing = () => vaultStore.state.editingPath === node.path;
    const open = () => node.isDirectory && isExpanded(overrides(), node.path, p.row.level);
    const selected = () => vaultStore.selectedPath() === node.path;
    return (
      <div
        class="ws-tree-row"
        classList={{
          "drop-target": node.isDirectory && dropTarget() === node.path,
          dragging: dragging() === node.path,
          selected: selected(),
          renaming: editing(),
          folder: node.isDirectory,
        }}
        style={{
          top: `${p.row.index * ROW_HEIGHT}px`,
          "padding-inline-start": `${12 * p.row.level + 12}px`,
        }}
        role="treeitem"
        aria-level={p.row.level + 1}
        aria-expanded={node.isDirectory ? open() : undefined}
        aria-selected={selected()}
        data-path={node.path}
        title={node.path || undefined}
        draggable={!editing()}
        onDragStart={(e) => {
          if (!e.dataTransfer || editing()) return;
          setTreeDragData(e.dataTransfer, {
            kind: node.isDirectory ? "folder" : "file",
            path: node.path,
          });
          setDragging(node.path);
        }}
        onDragEnd={() => {
          setDragging(null);
          setDropTarget(null);
        }}
        // A file row takes no tree item, also not through the area below the rows; anything
        // else (files from the desktop) goes on to the window's drop guard.
        onDragEnter={(e) => {
          if (node.isDirectory) acceptDrag(e, node.path);
          else if (carriesTreeItem(e.dataTransfer)) e.stopPropagation();
        }}
        onDragOver={(e) => {
          if (node.isDirectory) acceptDrag(e, node.path);
          else if (carriesTreeItem(e.dataTransfer)) {
            e.stopPropagation();
            if (dropTarget() !== null) setDropTarget(null);
          }
        }}
        onDragLeave={(e) => node.isDirectory && leaveDrag(e, node.path)}
        onDrop={(e) => {
          if (node.isDirectory) {
            e.stopPropagation();
            void drop(e, node.path, true);
          } else if (carriesTreeItem(e.dataTransfer)) {
            e.preventDefault();
            e.stopPropagation();
          }
        }}
        onClick={() => {
          if (editing()) return;
          if (node.isDirectory) setExpanded(node.path, !open());
          else void openFile(node);
        }}
        onContextMenu={(e) => {
          e.preventDefault();
          contextMenu.show(e.clientX, e.clientY, {
            type: "file-tree",
            filePath: node.path,
            noteId: node.isDirectory ? undefined : vaultStore.findNoteByPath(node.path)?.id,
          });
        }}
      >
        <Show when={node.isDirectory} fallback={<span class="ws-chevron hidden" />}>
          <span class="ws-chevron" classList={{ turned: open() }}>
            <Icon name="chevronRight" size={12} />
          </span>
        </Show>
        <span class="ws-tree-icon" classList={{ accent: open() }}>
          <Icon
            name={node.isDirectory ? (open() ? "folderOpen" : "folder") : "fileText"}
            size={15}
          />
        </span>
        <Show
          when={editing()}
          fallback={
            <span class="ws-tree-name">
              {p.row.level === 0 && node.name === "" ? "Vault" : displayName(node.name)}
            </span>
          }
        >
          <RenameInput row={p.row} />
        </Show>
      </div>
    );
  };

  return (
    <div class="ws-explorer">
      <div class="ws-explorer-header">
        <Show
          when={vaultStore.state.isOpen}
          fallback={
            <button
              type="button"
              class="ws-button ws-button-primary ws-button-block"
              disabled={opening()}
              onClick={() => void openVault()}
            >
              <Show when={opening()} fallback={<Icon name="vault" size={14} />}>
                <Spinner size={12} />
              </Show>
              {opening() ? "Opening..." : "Open Vault"}
            </button>
          }
        >
          <div class="ws-segmented ws-explorer-views">
            <button
              type="button"
              title="Files"
              aria-label="Files"
              classList={{ active: view() === "files" }}
              onClick={() => setView("files")}
            >
              <Icon name="file" size={14} />
            </button>
            <button
              type="button"
              title="Bookmarks"
              aria-label="Bookmarks"
              classList={{ active: view() === "bookmarks" }}
              onClick={() => setView("bookmarks")}
            >
              <Icon name="bookmark" size={14} />
            </button>
          </div>
          <span class="ws-explorer-vault" title={vaultStore.state.info?.path}>
            {vaultStore.state.info?.name}
          </span>
          <button
            type="button"
            class="ws-icon-button"
            title="Open different vault"
            aria-label="Open different vault"
            disabled={opening()}
            onClick={() => void openVault()}
          >
            <Show when={opening()} fallback={<Icon name="vault" size={14} />}>
              <Spinner size={12} />
            </Show>
          </button>
        </Show>
      </div>
      <Show when={openError()}>{(message) => <div class="ws-error-box">{message()}</div>}</Show>
      <Show when={vaultStore.state.notice}>
        {(message) => (
          <div class="ws-notice-box" role="status">
            <span>{message()}</span>
            <button
              type="button"
              class="ws-icon-button"
              title="Dismiss"
              aria-label="Dismiss"
              onClick={() => vaultStore.dismissNotice()}
            >
              <Icon name="close" size={12} />
            </button>
          </div>
        )}
      </Show>
      <Show when={vaultStore.state.isOpen && view() === "files"}>
        <div class="ws-explorer-toolbar">
          <button
            type="button"
            class="ws-icon-button"
            title="New Note"
            aria-label="New Note"
            onClick={() => void newNote()}
          >
            <Icon name="newFile" size={15} />
          </button>
          <button
            type="button"
            class="ws-icon-button"
            title="New Folder"
            aria-label="New Folder"
            onClick={() => void vaultStore.startNewFolder()}
          >
            <Icon name="newFolder" size={15} />
          </button>
          <SortMenu />
          <button
            type="button"
            class="ws-icon-button"
            classList={{ active: autoReveal() }}
            title="Auto Reveal Current File"
            aria-label="Auto Reveal Current File"
            aria-pressed={autoReveal()}
            onClick={() => setAutoReveal(!autoReveal())}
          >
            <Icon name="crosshair" size={15} />
          </button>
          <button
            type="button"
            class="ws-icon-button"
            title={allExpanded() ? "Collapse All" : "Expand All"}
            aria-label={allExpanded() ? "Collapse All" : "Expand All"}
            onClick={expandAll}
          >
            <Icon name="expandAll" size={15} />
          </button>
        </div>
      </Show>
      <Show
        when={vaultStore.state.isOpen}
        fallback={<Empty title="No vault open" text="Open a vault to get started" />}
      >
        <Show when={view() === "files"} fallback={<Empty title="Bookmarks" text="Coming soon" />}>
          <RowWindow
            class="ws-tree"
            role="tree"
            aria-label="Files"
            classList={{ "drop-target": dropTarget() === "" }}
            onDragEnter={(e) => acceptDrag(e, "")}
            onDragOver={(e) => acceptDrag(e, "")}
            onDragLeave={(e) => leaveDrag(e, "")}
            onDrop={(e) => void drop(e, "", false)}
            rows={rows()}
            rowHeight={ROW_HEIGHT}
            canvasClass="ws-tree-canvas"
            spaceBelow={ROW_HEIGHT * 2}
            skip={(row) => row.node.path === vaultStore.state.editingPath}
            kept={draggedRow()}
            apart={<Show when={editingRow()}>{(row) => <Row row={row()} />}</Show>}
            handle={(handle) => (rowWindow = handle)}
          >
            {(row) => <Row row={row} />}
          </RowWindow>
        </Show>
      </Show>
    </div>
  );
}

// The in-place name editor of the row in `editingPath`. It settles once: Enter, leaving the
// input and Escape race, and whichever comes first decides.
function RenameInput(props: { row: TreeRow }) {
  const { vaultStore } = useFilesStores();
  const node = props.row.node;
  const [typed, setTyped] = createSignal(node.name);
  const [error, setError] = createSignal<string | null>(null);
  let settled = false;
  let input: HTMLInputElement | undefined;

  const duplicate = () =>
    isDuplicateName(parentFolder(unwrap(vaultStore.state.fileTree), node.path), node, typed());

  onMount(() => {
    setTimeout(() => {
      if (!input) return;
      input.focus();
      input.select();
      input.scrollIntoView?.({ behavior: "smooth", block: "nearest" });
    }, 0);
  });

  function cancel() {
    if (settled) return;
    settled = true;
    if (vaultStore.state.isCreatingNew && node.isDirectory) {
      vaultStore
        .deleteFolder(node.path)
        .catch((e: unknown) => console.error("[FileTree] Failed to delete cancelled folder:", e));
    }
    vaultStore.cancelEditing();
  }

  async function commit() {
    if (settled) return;
    const name = typed().trim();
    if (name === "") return cancel();
    if (name === node.name) {
      settled = true;
      vaultStore.finishEditing();
      return;
    }
    if (duplicate()) return;
    if (!node.isDirectory) {
      settled = true;
      vaultStore.finishEditing();
      return;
    }
    const refused = refusedFolderName(name);
    if (refused) {
      setError(refused);
      return;
    }
    settled = true;
    try {
      await vaultStore.renameFolder(node.path, name);
      vaultStore.finishEditing();
    } catch (e) {
      console.error("[FileTree] Failed to rename:", e);
      // The backend's refusal stays in place, with the editor open to try another name.
      settled = false;
      setError(errorText(e));
      input?.focus();
    }
  }

  return (
    <span
      class="ws-rename"
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
    >
      <input
        ref={input}
        class="ws-input ws-rename-input"
        classList={{ invalid: duplicate() || error() !== null }}
        value={typed()}
        aria-label="Name"
        aria-invalid={duplicate() || error() !== null}
        spellcheck={false}
        onInput={(e) => {
          setTyped(e.currentTarget.value);
          setError(null);
        }}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter") {
            e.preventDefault();
            void commit();
          } else if (e.key === "Escape") {
            e.preventDefault();
            cancel();
          }
        }}
        onBlur={() => void commit()}
      />
      <Show when={duplicate() || error()}>
        <span class="ws-rename-error" role="alert">
          {duplicate() ? "Name already exists" : error()}
        </span>
      </Show>
    </span>
  );
}
