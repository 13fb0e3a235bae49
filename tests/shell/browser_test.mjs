// node browser_test.mjs BRIDGE DIST UI_DIR: the built interface in headless Chromium, served by
// tessary-bridge, talking to the real backend through the page transport's HTTP side.
//
// The transport module is the interface's own source (ui/src/core/transport.ts), transpiled here
// with the core modules it imports and imported into the page, so it runs on the page's origin with
// the page's ?token= exactly as the bundled interface does. Exit 77 (skipped) without Chromium.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import {
  createReporter,
  launchBrowser,
  makeWorkspace,
  startBridge,
  testArguments,
  withTimeout,
} from "../ui/harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const ts = createRequire(join(uiDir, "package.json"))("typescript");
const report = createReporter();
const check = report.check;

const transpile = (file) =>
  ts.transpileModule(readFileSync(join(uiDir, "src", "core", file), "utf8"), {
    compilerOptions: {
      module: ts.ModuleKind.ES2022,
      target: ts.ScriptTarget.ES2022,
    },
  }).outputText;

const transportSource = transpile("transport.ts");
// The core modules the transport module imports ("./errorText"), by specifier; they import nothing.
const transportImports = Object.fromEntries(
  [...transportSource.matchAll(/from "(\.\/[\w]+)"/g)].map(([, specifier]) => [
    specifier,
    transpile(`${specifier.slice(2)}.ts`),
  ]),
);

const workspace = makeWorkspace({
  "first.md": "# First\n\nSee [[Second]].\n",
  "second.md": "# Second\n",
});
const vault = workspace.vault;
const bridge = await startBridge(bridgePath, distDir);
let context = null;
try {
  const { address, origin } = bridge;
  // The transport module is imported into the page from a blob, which the page's own
  // content-security policy refuses; this test alone lets it through.
  const browser = await launchBrowser(uiDir, workspace.profile, origin, {
    bypassCSP: true,
  });
  context = browser.context;
  const { page } = browser;

  await page.goto(address, { waitUntil: "domcontentloaded" });
  await page.waitForFunction(() =>
    document.querySelector("#root")?.textContent?.includes("Open Vault"),
  );
  check(
    "the interface is served by the bridge and mounts",
    await page.title(),
    "Tessary",
  );

  const results = await withTimeout(
    page.evaluate(
      async ({ source, imports, vaultPath }) => {
        const moduleUrl = (text) =>
          URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
        let linked = source;
        for (const [specifier, text] of Object.entries(imports)) {
          linked = linked.replaceAll(`"${specifier}"`, `"${moduleUrl(text)}"`);
        }
        const url = moduleUrl(linked);
        const shell = (await import(url)).createPageTransport();
        const settle = (promise) =>
          promise.then(
            (value) => ({ value }),
            (error) => ({ error }),
          );
        const transport = shell.kind;
        const status = await settle(shell.invoke("get_indexing_status"));
        const notOpened = await settle(shell.invoke("get_note", { id: "n1" }));
        const unknown = await settle(shell.invoke("no_such_command"));

        const events = [];
        let completed;
        const complete = new Promise((resolve) => (completed = resolve));
        await shell.listen("vault:indexing-status", (e) =>
          events.push(e.payload.phase),
        );
        await shell.listen("vault:indexing-complete", () => completed());
        const opened = await settle(
          shell.invoke("open_vault", { path: vaultPath }),
        );
        await complete;
        const notes = await settle(shell.invoke("list_notes"));
        return {
          transport,
          status,
          notOpened,
          unknown,
          opened: opened.value?.noteCount ?? opened.error,
          lastPhase: events.at(-1),
          notes: notes.value?.length ?? notes.error,
        };
      },
      { source: transportSource, imports: transportImports, vaultPath: vault },
    ),
    "the commands and events in the page",
  );
  check("the page uses the HTTP transport", results.transport, "http");
  check("get_indexing_status answers the idle status", results.status, {
    value: { isIndexing: false, phase: "idle", progress: 0, total: 0 },
  });
  check("a command's error rejects with its text", results.notOpened, {
    error: "Vault not opened",
  });
  check("an unknown command rejects with the backend's text", results.unknown, {
    error: "Command no_such_command not found",
  });
  check("open_vault answers the vault's information", results.opened, 2);
  check(
    "the indexing events arrive over the event stream",
    results.lastPhase,
    "complete",
  );
  check("the opened vault lists its notes", results.notes, 2);
} catch (error) {
  report.fail("the interface over the bridge", error);
} finally {
  await context?.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}

report.summary();
