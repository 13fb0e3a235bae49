// The backend's failure texts that the interface acts on (ui/src/core/backendFailures.ts), as
// the real backend answers them: a save refused because another program changed the file, and
// a new note refused because its file name is taken. Each is brought about over the bridge and
// handed to the interface's own recognisers, so a reworded backend text fails here. A failure
// of another kind is recognised as neither.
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

// The module as the interface has it: it imports nothing, so its compiled text runs alone.
async function interfaceModule(path) {
  const ts = createRequire(resolve(uiDir, "package.json"))("typescript");
  const compiled = ts.transpileModule(readFileSync(join(uiDir, path), "utf8"), {
    compilerOptions: {
      module: ts.ModuleKind.ESNext,
      target: ts.ScriptTarget.ES2022,
    },
  }).outputText;
  return import(
    `data:text/javascript;base64,${Buffer.from(compiled).toString("base64")}`
  );
}

// The error text a command fails with, as the page's transport hands it on.
async function failureOf(bridge, command, args) {
  try {
    await invokeBridge(bridge.address, command, args);
  } catch (error) {
    return error.message;
  }
  throw new Error(`${command} did not fail`);
}

const { changedOnDiskPath, isFileExists } = await interfaceModule(
  "src/core/backendFailures.ts",
);
const ws = makeWorkspace({ "notes/plan.md": "# Plan\n\nFirst draft.\n" });
const bridge = await startBridge(bridgePath, distDir);
try {
  await invokeBridge(bridge.address, "open_vault", { path: ws.vault });
  const { id } = (await invokeBridge(bridge.address, "list_notes")).find(
    (note) => note.filePath === "notes/plan.md",
  );
  const loaded = await invokeBridge(bridge.address, "get_note", { id });
  ws.write("notes/plan.md", "# Plan\n\nRewritten by another program.\n");

  const refused = await failureOf(bridge, "update_note", {
    id,
    content: "# Plan\n\nTyped here.\n",
    baseHash: loaded.contentHash,
  });
  report.check(
    "a save over a file changed on disk is recognised, with the note's path",
    [changedOnDiskPath(refused), isFileExists(refused)],
    ["notes/plan.md", false],
  );

  const taken = await failureOf(bridge, "create_note", {
    title: "plan",
    content: "another\n",
    folder: "notes",
  });
  report.check(
    "a new note whose file name is taken is recognised",
    [isFileExists(taken), changedOnDiskPath(taken)],
    [true, null],
  );

  const other = await failureOf(bridge, "update_note", {
    id: "00000000-0000-4000-8000-000000000000",
    content: "x",
  });
  report.check(
    "another failure is recognised as neither",
    [changedOnDiskPath(other), isFileExists(other)],
    [null, false],
  );
} catch (error) {
  report.fail("failure texts", error);
} finally {
  await bridge.stop();
  ws.remove();
}
report.summary();
