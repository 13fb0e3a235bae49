// node browser_test.mjs BRIDGE DIST UI_DIR: the built interface in headless Chromium, served by
// tessary-bridge, talking to the real backend through the page transport's HTTP side.
//
// The transport module is the interface's own source (ui/src/core/transport.ts), transpiled here
// with the core modules it imports and imported into the page, so it runs on the page's origin with
// the page's ?token= exactly as the bundled interface does. Exit 77 (skipped) without /usr/bin/chromium.
import { spawn } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const CHROMIUM = "/usr/bin/chromium";
const STEP_TIMEOUT_MS = 30_000;

const [bridgePath, distDir, uiDir] = process.argv.slice(2);
if (!bridgePath || !distDir || !uiDir) {
  console.error("usage: node browser_test.mjs BRIDGE DIST UI_DIR");
  process.exit(2);
}
if (!existsSync(CHROMIUM)) {
  console.log(
    `SKIPPED: ${CHROMIUM} not found (install Debian's chromium package)`,
  );
  process.exit(77);
}

const requireFromUi = createRequire(join(uiDir, "package.json"));
const { chromium } = requireFromUi("playwright-core");
const ts = requireFromUi("typescript");

const failures = [];
let passed = 0;
function check(name, actual, expected) {
  const ok = JSON.stringify(actual) === JSON.stringify(expected);
  console.log(`${ok ? "ok" : "FAILED"}: ${name}`);
  if (ok) {
    passed += 1;
  } else {
    failures.push(name);
    console.log(
      `  expected ${JSON.stringify(expected)}\n  got      ${JSON.stringify(actual)}`,
    );
  }
}

function withTimeout(promise, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`timed out: ${what}`)),
      STEP_TIMEOUT_MS,
    );
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Starts the bridge and answers its address (the first line it prints).
function startBridge() {
  const child = spawn(bridgePath, ["--dist", distDir], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => resolve(line.trim()));
    child.once("exit", (code) =>
      reject(new Error(`tessary-bridge exited with ${code}`)),
    );
    child.once("error", reject);
  });
  return { child, address: withTimeout(address, "tessary-bridge's address") };
}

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

const root = mkdtempSync(join(tmpdir(), "tessary-browser-"));
const vault = join(root, "vault");
const profile = join(root, "profile");
const bridge = startBridge();
let context = null;
try {
  mkdirSync(vault);
  writeFileSync(join(vault, "first.md"), "# First\n\nSee [[Second]].\n");
  writeFileSync(join(vault, "second.md"), "# Second\n");

  const address = await bridge.address;
  const origin = new URL(address).origin;
  // The transport module is imported into the page from a blob, which the page's own
  // content-security policy refuses; this test alone lets it through.
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    bypassCSP: true,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  context.setDefaultTimeout(STEP_TIMEOUT_MS);
  // Only the bridge is reachable: the page's hosted web fonts must not stall the test.
  await context.route(
    (url) => url.origin !== origin,
    (route) => route.abort(),
  );
  const page = context.pages()[0] ?? (await context.newPage());
  page.on("console", (message) => console.log(`[page] ${message.text()}`));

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
  failures.push(String(error));
  console.log(`FAILED: ${error?.stack ?? error}`);
} finally {
  await context?.close().catch(() => {});
  bridge.child.kill("SIGTERM");
  rmSync(root, { recursive: true, force: true });
}

console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
