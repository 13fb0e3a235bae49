// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FileTreeNode, Note } from "../../core/types";
import { makeNote } from "../../testing/fakeBackend";
import { createTestApp, renderWithApp, type TestApp } from "../../testing/testApp";
import { installWindowDropGuard, TREE_DRAG_TYPE } from "../../shared/dragGuard";
import { FileExplorer } from "./FileExplorer";
import { FilesStoresContext } from "./filesStores";

let app: TestApp;
// The explorer as the plugin registers it: with the stores it was made with.
const explorer = () => (
  <FilesStoresContext.Provider value={app}>
    <FileExplorer />
  </FilesStoresContext.Provider>
);
let vaultStore: TestApp["vaultStore"];
// The vault operations the tree calls, watched as they go through to the backend.
const WATCHED = [
  "openVault",
  "setSortOrder",
  "renameFolder",
  "deleteFolder",
  "moveFolder",
  "moveNote",
  "finishEditing",
  "cancelEditing",
] as const;

const note = (id: string, title: string, filePath: string) => makeNote(id, title, filePath);

// Opens a vault whose backend answers with this tree and these notes.
async function openFakeVault(root: FileTreeNode, notes: Note[] = []) {
  for (const n of notes) app.backend.notes.set(n.id, n);
  app.backend.answer("get_file_tree", () => root);
  await app.vaultStore.openVault("/v");
}

// Makes a new folder through the store as the tree's button does: the backend creates it and
// the next tree holds it, and the store starts naming it. Answers its path.
async function startNewFolder(root: FileTreeNode): Promise<string> {
  let created: string | null = null;
  app.backend.answer("create_folder", ({ folderPath }) => (created = folderPath as string));
  app.backend.answer("get_file_tree", () =>
    created === null ? root : { ...root, children: [...root.children, dir(created)] },
  );
  await vaultStore.startNewFolder();
  return created!;
}

// The backend's next tree, taken in by the store's refresh.
async function refreshTree(root: FileTreeNode) {
  app.backend.answer("get_file_tree", () => root);
  await app.vaultStore.refreshNotes();
}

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

const tree = () =>
  dir("", [
    dir("Projects", [dir("Projects/Deep", [file("Projects/Deep/x.md")]), file("Projects/plan.md")]),
    dir("Archive"),
    file("Archive.md"),
    file("<img src=x onerror=alert(1)>.md"),
  ]);

const row = (path: string) =>
  document.querySelector<HTMLElement>(`.ws-tree-row[data-path="${path}"]`);
const shownPaths = () =>
  Array.from(document.querySelectorAll(".ws-tree-row")).map((el) => el.getAttribute("data-path"));

function transfer(entries: Record<string, string> = {}) {
  const data = new Map(Object.entries(entries));
  return {
    get types() {
      return [...data.keys()];
    },
    getData: (type: string) => data.get(type) ?? "",
    setData: (type: string, value: string) => void data.set(type, value),
    dropEffect: "none",
    effectAllowed: "all",
  };
}

beforeEach(() => {
  app = createTestApp();
  vaultStore = app.vaultStore;
});
afterEach(() => {
  cleanup();
  app.contextMenu.hide();
});

// Watches the vault operations from here on (after the vault is open).
const watch = () => {
  for (const name of WATCHED) vi.spyOn(vaultStore, name);
};

describe("file explorer", () => {
  it("asks for a vault and shows the opening error until the next attempt", async () => {
    const openDialog = vi.spyOn(app.commandClient, "openDialog").mockResolvedValue("/vaults/a");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    watch();
    app.backend.failures.set("open_vault", "Invalid path: no such folder");
    renderWithApp(app, explorer);
    expect(screen.getByText("No vault open")).toBeTruthy();
    fireEvent.click(screen.getByText("Open Vault"));
    await vi.waitFor(() => expect(screen.getByText("Invalid path: no such folder")).toBeTruthy());
    expect(openDialog).toHaveBeenCalledWith({
      directory: true,
      multiple: false,
      title: "Select Vault Folder",
    });
    app.backend.failures.delete("open_vault");
    fireEvent.click(screen.getByText("Open Vault"));
    await vi.waitFor(() => expect(vaultStore.openVault).toHaveBeenCalledTimes(2));
    expect(screen.queryByText("Invalid path: no such folder")).toBeNull();
    expect(error.mock.calls[0][0]).toBe("[VaultStore] Error in openVault:");
    error.mockRestore();
  });

  it("shows the root and the first level, hides .md and shows names as text", async () => {
    await openFakeVault(tree());
    renderWithApp(app, explorer);
    expect(shownPaths()).toEqual([
      "",
      "Projects",
      "Projects/Deep",
      "Projects/plan.md",
      "Archive",
      "Archive.md",
      "<img src=x onerror=alert(1)>.md",
    ]);
    expect(row("Projects/plan.md")!.textContent).toBe("plan");
    expect(row("<img src=x onerror=alert(1)>.md")!.textContent).toBe(
      "<img src=x onerror=alert(1)>",
    );
    expect(document.querySelector(".ws-tree img")).toBeNull();
    fireEvent.click(row("Projects/Deep")!);
    expect(shownPaths()).toContain("Projects/Deep/x.md");
    fireEvent.click(row("Projects")!);
    expect(shownPaths()).toEqual([
      "",
      "Projects",
      "Archive",
      "Archive.md",
      "<img src=x onerror=alert(1)>.md",
    ]);
  });

  it("opens a clicked note and announces the direct open; offers the context menu", async () => {
    await openFakeVault(tree(), [note("p", "Plan", "Projects/plan.md")]);
    const openNote = vi.spyOn(app.editorStore, "openNote");
    const opened = vi.fn();
    const sub = app.eventBus.on("navigation:file-opened-direct", opened);
    renderWithApp(app, explorer);
    fireEvent.click(row("Projects/plan.md")!);
    await vi.waitFor(() =>
      expect(opened).toHaveBeenCalledWith({ noteId: "p", title: "Plan", source: "file-tree" }),
    );
    expect(openNote).toHaveBeenCalledWith("p");
    expect(row("Projects/plan.md")!.classList.contains("selected")).toBe(true);
    fireEvent.contextMenu(row("Projects/plan.md")!, { clientX: 40, clientY: 50 });
    expect(app.contextMenu.state).toMatchObject({
      visible: true,
      x: 40,
      y: 50,
      context: { type: "file-tree", filePath: "Projects/plan.md", noteId: "p" },
    });
    sub.unsubscribe();
  });

  it("shows the tree of every refresh", async () => {
    await openFakeVault(tree());
    renderWithApp(app, explorer);
    await refreshTree(dir("", [dir("Archive"), dir("Untitled folder 1"), file("Archive.md")]));
    expect(shownPaths()).toEqual(["", "Archive", "Untitled folder 1", "Archive.md"]);
  });

  it("lists the six orders with the current one marked", async () => {
    await openFakeVault(tree());
    watch();
    renderWithApp(app, explorer);
    fireEvent.click(screen.getByTitle("Change Sorting Order"));
    const items = screen.getAllByRole("menuitemradio");
    expect(items.map((i) => i.textContent)).toEqual([
      "Name (A-Z)",
      "Name (Z-A)",
      "Modified (Newest)",
      "Modified (Oldest)",
      "Created (Newest)",
      "Created (Oldest)",
    ]);
    expect(items[0].getAttribute("aria-checked")).toBe("true");
    fireEvent.click(items[2]);
    expect(vaultStore.setSortOrder).toHaveBeenCalledWith("modified-desc");
    expect(screen.queryByRole("menuitemradio")).toBeNull();
    fireEvent.click(screen.getByTitle("Change Sorting Order"));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menuitemradio")).toBeNull();
  });
});

describe("renaming in place", () => {
  async function startRename(path: string) {
    await openFakeVault(tree());
    watch();
    renderWithApp(app, explorer);
    vaultStore.startEditing(path);
    return screen.getByLabelText("Name") as HTMLInputElement;
  }

  it("flags a sibling folder's name in another case and keeps editing; a file's name is allowed", async () => {
    const input = await startRename("Projects");
    fireEvent.input(input, { target: { value: "archive" } });
    expect(screen.getByText("Name already exists")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(vaultStore.renameFolder).not.toHaveBeenCalled();
    fireEvent.input(input, { target: { value: "Archive.md" } });
    expect(screen.queryByText("Name already exists")).toBeNull();
    fireEvent.keyDown(input, { key: "Enter" });
    await vi.waitFor(() => expect(vaultStore.finishEditing).toHaveBeenCalled());
    expect(vaultStore.renameFolder).toHaveBeenCalledWith("Projects", "Archive.md");
  });

  it("commits once when Enter is followed by leaving the input", async () => {
    const input = await startRename("Projects");
    fireEvent.input(input, { target: { value: " Work " } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.blur(input);
    await vi.waitFor(() => expect(vaultStore.finishEditing).toHaveBeenCalledTimes(1));
    expect(vi.mocked(vaultStore.renameFolder).mock.calls).toEqual([["Projects", "Work"]]);
  });

  it("does not commit on leaving after Escape, and deletes a folder just created", async () => {
    await openFakeVault(tree());
    watch();
    renderWithApp(app, explorer);
    const created = await startNewFolder(tree());
    const input = screen.getByLabelText("Name") as HTMLInputElement;
    fireEvent.input(input, { target: { value: "Renamed" } });
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.blur(input);
    expect(vaultStore.renameFolder).not.toHaveBeenCalled();
    expect(vaultStore.deleteFolder).toHaveBeenCalledWith(created);
    expect(vaultStore.cancelEditing).toHaveBeenCalledTimes(1);
  });

  it("refuses a name beginning with a dot and shows the backend's refusal in place", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const input = await startRename("Projects");
    fireEvent.input(input, { target: { value: ".hidden" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(screen.getByRole("alert").textContent).toBe("A folder name cannot begin with a dot");
    expect(vaultStore.renameFolder).not.toHaveBeenCalled();

    app.backend.failures.set("rename_folder", "Invalid path: <name> holds a separator");
    fireEvent.input(input, { target: { value: "a/b" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await vi.waitFor(() =>
      expect(screen.getByRole("alert").textContent).toBe("Invalid path: <name> holds a separator"),
    );
    expect(error.mock.calls[0][0]).toBe("[FileTree] Failed to rename:");
    expect(screen.getByLabelText("Name")).toBeTruthy();
    error.mockRestore();
  });

  it.each([
    ["an empty name cancels", "  ", "cancelEditing"],
    ["the same name only finishes", "Projects", "finishEditing"],
  ] as const)("%s", async (_name, typed, called) => {
    const input = await startRename("Projects");
    fireEvent.input(input, { target: { value: typed } });
    fireEvent.blur(input);
    expect(vaultStore[called]).toHaveBeenCalledTimes(1);
    expect(vaultStore.renameFolder).not.toHaveBeenCalled();
  });
});

describe("a long tree", () => {
  it("draws a window of rows and keeps the row being renamed while scrolled away", async () => {
    const files = Array.from({ length: 2000 }, (_, i) => file(`n${String(i).padStart(4, "0")}.md`));
    await openFakeVault(dir("", [dir("First"), ...files]));
    renderWithApp(app, explorer);
    expect(document.querySelectorAll(".ws-tree-row").length).toBeLessThan(100);
    vaultStore.startEditing("First");
    const input = screen.getByLabelText("Name") as HTMLInputElement;
    fireEvent.input(input, { target: { value: "Typed" } });
    const tree = document.querySelector(".ws-tree")!;
    tree.scrollTop = 1500 * 28;
    fireEvent.scroll(tree);
    expect(row("n1500.md")).toBeTruthy();
    expect(row("n0001.md")).toBeNull();
    expect(screen.getByLabelText("Name")).toBe(input);
    expect(input.value).toBe("Typed");
  });

  it("keeps the name editor, its focus and its text as its row scrolls into view and the tree reloads", async () => {
    const files = Array.from({ length: 600 }, (_, i) => file(`n${String(i).padStart(4, "0")}.md`));
    const long = () => dir("", [...files, dir("Untitled folder 1")]);
    await openFakeVault(dir("", files));
    watch();
    renderWithApp(app, explorer);
    expect(await startNewFolder(dir("", files))).toBe("Untitled folder 1");
    vi.useFakeTimers();
    await vi.advanceTimersByTimeAsync(0);
    const input = screen.getByLabelText("Name") as HTMLInputElement;
    expect(document.activeElement).toBe(input);
    fireEvent.input(input, { target: { value: "Named" } });

    const tree = document.querySelector(".ws-tree")!;
    for (const top of [590 * 28, 596 * 28, 601 * 28]) {
      tree.scrollTop = top;
      fireEvent.scroll(tree);
    }
    await refreshTree(long());
    await vi.advanceTimersByTimeAsync(200);
    expect(row("n0595.md")).toBeTruthy();
    expect(screen.getByLabelText("Name")).toBe(input);
    expect(document.activeElement).toBe(input);
    expect(input.value).toBe("Named");
    expect(vaultStore.finishEditing).not.toHaveBeenCalled();
    expect(vaultStore.cancelEditing).not.toHaveBeenCalled();
    vi.useRealTimers();
  });
});

describe("drag and drop", () => {
  function drag(from: string, to: HTMLElement, data = transfer()) {
    fireEvent.dragStart(row(from)!, { dataTransfer: data });
    const over = fireEvent.dragOver(to, { dataTransfer: data });
    fireEvent.drop(to, { dataTransfer: data });
    return { accepted: !over, data };
  }

  beforeEach(async () => {
    await openFakeVault(tree(), [
      note("p", "Plan", "Projects/plan.md"),
      note("a", "Archive note", "Archive.md"),
    ]);
    watch();
    renderWithApp(app, explorer);
  });

  it("moves a folder into another and a note into a folder, expanding the target", async () => {
    const { data } = drag("Projects", row("Archive")!);
    expect(data.types).toEqual([TREE_DRAG_TYPE]);
    await vi.waitFor(() =>
      expect(vaultStore.moveFolder).toHaveBeenCalledWith("Projects", "Archive"),
    );
    drag("Projects/plan.md", row("")!);
    await vi.waitFor(() => expect(vaultStore.moveNote).toHaveBeenCalledWith("p", ""));
  });

  it.each([
    ["a folder onto itself", "Projects", "Projects"],
    ["a folder into its own subfolder", "Projects", "Projects/Deep"],
    ["a note onto a file row", "Archive.md", "Projects/plan.md"],
  ])("does nothing for %s", async (_name, from, to) => {
    drag(from, row(to)!);
    await Promise.resolve();
    expect(vaultStore.moveFolder).not.toHaveBeenCalled();
    expect(vaultStore.moveNote).not.toHaveBeenCalled();
  });

  it("takes no drop of outside text that reads like a tree payload", async () => {
    const outside = transfer({ "text/plain": "folder:Projects" });
    const over = fireEvent.dragOver(row("Archive")!, { dataTransfer: outside });
    fireEvent.drop(row("Archive")!, { dataTransfer: outside });
    expect(over).toBe(true);
    await Promise.resolve();
    expect(vaultStore.moveFolder).not.toHaveBeenCalled();
  });

  it("lets files from the desktop reach the window's drop guard over every row", () => {
    const removeGuard = installWindowDropGuard(window);
    try {
      for (const path of ["Projects/plan.md", "Archive", ""]) {
        const files = transfer({ Files: "" });
        const refused = [
          fireEvent.dragEnter(row(path)!, { dataTransfer: files }),
          fireEvent.dragOver(row(path)!, { dataTransfer: files }),
          fireEvent.drop(row(path)!, { dataTransfer: files }),
        ].map((dispatched) => !dispatched);
        expect([path, refused.slice(1)]).toEqual([path, [true, true]]);
      }
    } finally {
      removeGuard();
    }
    expect(vaultStore.moveFolder).not.toHaveBeenCalled();
    expect(vaultStore.moveNote).not.toHaveBeenCalled();
  });

  it("does not make the row being renamed draggable", () => {
    vaultStore.startEditing("Archive");
    expect(row("Archive")!.getAttribute("draggable")).toBe("false");
    expect(row("Projects")!.getAttribute("draggable")).toBe("true");
  });
});
