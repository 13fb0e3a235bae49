// The interface's patched file tree against the backend's own: for each change in a table
// (notes and folders created, deleted, renamed and moved), the tree patched from the change's
// answer (ui/src/stores/treePatch.ts) equals "get_file_tree" asked after it, in both name
// orders, and the orders by date decline a patch. A deleted note's list is the list before it
// without that note, which the vault store relies on to read no note list then.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import {
  createReporter,
  invokeBridge,
  makeWorkspace,
  startBridge,
  testArguments,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

// The module is plain TypeScript with type imports only: transpiled, it runs here as it does in
// the page.
const ts = createRequire(resolve(uiDir, "package.json"))("typescript");
const source = readFileSync(join(uiDir, "src/stores/treePatch.ts"), "utf8");
const js = ts.transpileModule(source, {
  compilerOptions: {
    module: ts.ModuleKind.ESNext,
    target: ts.ScriptTarget.ES2022,
  },
}).outputText;
const { patchTree } = await import(
  `data:text/javascript,${encodeURIComponent(js)}`
);

const ws = makeWorkspace({
  "Alpha.md": "# Alpha\n\n[[beta]]\n",
  "beta.md": "# beta\n",
  "Zed/inside.md": "# Inside\n",
  "Zed/deeper/low.md": "# Low\n",
  "apple/core.md": "# Core\n",
  "apple/Été.md": "# Été\n",
  "apple/😀 face.md": "# Face\n",
  "empty/.keep-out/x.md": "# Hidden\n",
  "notes.txt": "not shown\n",
});
const bridge = await startBridge(bridgePath, distDir);
const call = (command, args) => invokeBridge(bridge.address, command, args);
const noteId = async (path) =>
  (await call("list_notes")).find((n) => n.filePath === path).id;

// Each change: its command, and the tree change its answer tells.
const CHANGES = [
  [
    "a note at the root",
    () => call("create_note", { title: "Middle" }),
    (note) => ({ kind: "added", path: note.filePath, isDirectory: false }),
  ],
  [
    "a note in a folder",
    () =>
      call("create_note", { title: "Banana", content: "", folder: "apple" }),
    (note) => ({ kind: "added", path: note.filePath, isDirectory: false }),
  ],
  [
    "a folder at the root",
    () => call("create_folder", { folderPath: "Untitled folder 1" }),
    (path) => ({ kind: "added", path, isDirectory: true }),
  ],
  [
    "a folder inside another",
    () => call("create_folder", { folderPath: "Zed/Aardvark" }),
    (path) => ({ kind: "added", path, isDirectory: true }),
  ],
  [
    "a folder renamed",
    () => call("rename_folder", { oldPath: "Zed", newName: "alpha" }),
    (path) => ({ kind: "moved", from: "Zed", to: path }),
  ],
  [
    "a folder moved into another",
    () =>
      call("move_folder", { sourcePath: "alpha/deeper", destFolder: "apple" }),
    (path) => ({ kind: "moved", from: "alpha/deeper", to: path }),
  ],
  [
    "a folder moved to the root",
    () => call("move_folder", { sourcePath: "apple/deeper", destFolder: "" }),
    (path) => ({ kind: "moved", from: "apple/deeper", to: path }),
  ],
  [
    "a note moved",
    async () =>
      call("move_note", {
        noteId: await noteId("beta.md"),
        destFolder: "apple",
      }),
    (note) => ({ kind: "moved", from: "beta.md", to: note.filePath }),
  ],
  [
    "a folder deleted",
    () => call("delete_folder", { folderPath: "Untitled folder 1" }),
    () => ({ kind: "removed", path: "Untitled folder 1" }),
  ],
  [
    "a note deleted",
    async () => call("delete_note", { id: await noteId("Alpha.md") }),
    () => ({ kind: "removed", path: "Alpha.md" }),
  ],
];

try {
  await call("open_vault", { path: ws.vault });
  for (const [name, run, changeOf] of CHANGES) {
    await report.step(name, async () => {
      const before = {
        "name-asc": await call("get_file_tree", { sortOrder: "name-asc" }),
        "name-desc": await call("get_file_tree", { sortOrder: "name-desc" }),
        "modified-desc": await call("get_file_tree", {
          sortOrder: "modified-desc",
        }),
      };
      const notesBefore = await call("list_notes");
      const change = changeOf(await run());
      for (const order of ["name-asc", "name-desc"]) {
        report.check(
          `${name}, ${order}: the patched tree is the backend's`,
          patchTree(before[order], change, order),
          await call("get_file_tree", { sortOrder: order }),
        );
      }
      report.check(
        `${name}: no patch by date`,
        patchTree(before["modified-desc"], change, "modified-desc"),
        null,
      );
      if (name === "a note deleted")
        report.check(
          "a deleted note's list is the earlier list without it",
          notesBefore.filter((n) => n.filePath !== "Alpha.md"),
          await call("list_notes"),
        );
    });
  }
} finally {
  await bridge.stop();
  ws.remove();
}
report.summary();
