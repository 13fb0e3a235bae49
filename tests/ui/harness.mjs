// Shared pieces of the interface's browser tests: a real temporary vault, tessary-bridge serving
// the built interface, Debian's Chromium driven by playwright-core, and a small check/summary
// reporter whose last line is "N passed, N failed".
//
// A test file is run as `node FILE.mjs BRIDGE DIST UI_DIR` and exits 77 (skipped) without
// /usr/bin/chromium.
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
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";

export const CHROMIUM = "/usr/bin/chromium";
export const STEP_TIMEOUT_MS = 30_000;
// Loads and reloads: a cold browser's first parse of the whole bundle, with the rest of the
// suite running beside it, has taken over 30 s.
export const PAGE_LOAD_TIMEOUT_MS = 90_000;

// The command line of a test file: { bridgePath, distDir, uiDir }.
export function testArguments() {
  const [bridgePath, distDir, uiDir] = process.argv.slice(2);
  if (!bridgePath || !distDir || !uiDir) {
    console.error("usage: node TEST.mjs BRIDGE DIST UI_DIR");
    process.exit(2);
  }
  if (!existsSync(CHROMIUM)) {
    console.log(
      `SKIPPED: ${CHROMIUM} not found (install Debian's chromium package)`,
    );
    process.exit(77);
  }
  return { bridgePath, distDir, uiDir };
}

export function playwright(uiDir) {
  return createRequire(resolve(uiDir, "package.json"))("playwright-core");
}

export function withTimeout(promise, what, ms = STEP_TIMEOUT_MS) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it answers a truthy value; answers that value.
export async function waitUntil(probe, what, ms = STEP_TIMEOUT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(50);
  }
}

// Polls `probe` until `accept` takes its answer or `ms` pass, and answers the last answer: a
// check of it then shows what the page ended with.
export async function settled(probe, accept, ms = STEP_TIMEOUT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (accept(value) || Date.now() > end) return value;
    await sleep(50);
  }
}

// Waits until the graph view has drawn its nodes and its layout has stopped moving them.
export async function graphLayoutSettled(page) {
  await waitUntil(
    () =>
      page.evaluate(
        () =>
          (window.tessaryProbes?.graph?.drawnNodeCount() ?? 0) > 0 &&
          !window.tessaryProbes.graph.layoutRunning(),
      ),
    "the layout to settle",
    120_000,
  );
}

// Reporter: check() compares JSON forms; step() runs a group of checks and reports what it
// throws as that group's failure, so the next group still runs; summary() prints the closing
// line and exits.
export function createReporter() {
  const failures = [];
  let passed = 0;
  const fail = (name, error) => {
    failures.push(name);
    console.log(`FAILED: ${name}: ${error?.stack ?? error}`);
  };
  return {
    check(name, actual, expected) {
      const ok = JSON.stringify(actual) === JSON.stringify(expected);
      console.log(`${ok ? "ok" : "FAILED"}: ${name}`);
      if (ok) passed += 1;
      else {
        failures.push(name);
        console.log(
          `  expected ${JSON.stringify(expected)}\n  got      ${JSON.stringify(actual)}`,
        );
      }
      return ok;
    },
    fail,
    async step(name, body) {
      try {
        await body();
      } catch (error) {
        fail(name, error);
      }
    },
    summary() {
      console.log(`${passed} passed, ${failures.length} failed`);
      process.exit(failures.length === 0 ? 0 : 1);
    },
  };
}

// A temporary folder holding `vault/` (filled from { "path/in/vault.md": text }) and
// `profile/` (the browser's). remove() deletes it.
export function makeWorkspace(files = {}) {
  const root = mkdtempSync(join(tmpdir(), "tessary-ui-"));
  const vault = join(root, "vault");
  mkdirSync(vault);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(vault, path)), { recursive: true });
    writeFileSync(join(vault, path), text);
  }
  return {
    root,
    vault,
    profile: join(root, "profile"),
    read: (path) => readFileSync(join(vault, path), "utf8"),
    exists: (path) => existsSync(join(vault, path)),
    write: (path, text) => {
      mkdirSync(dirname(join(vault, path)), { recursive: true });
      writeFileSync(join(vault, path), text);
    },
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
}

// Starts tessary-bridge; answers { child, address, origin, stop }, the address asking the page
// for its probes. `port` fixes the port
// (storage in a browser is kept per origin, port included).
export async function startBridge(bridgePath, distDir, { port } = {}) {
  const args = ["--dist", distDir];
  if (port !== undefined) args.push("--port", String(port));
  const child = spawn(bridgePath, args, {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = await withTimeout(
    new Promise((resolve, reject) => {
      const lines = createInterface({ input: child.stdout });
      lines.once("line", (line) => resolve(line.trim()));
      child.once("exit", (code) =>
        reject(new Error(`tessary-bridge exited with ${code}`)),
      );
      child.once("error", reject);
    }),
    "tessary-bridge's address",
  );
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once("exit", () => resolve());
      child.kill("SIGTERM");
    });
  // The page publishes its probes (window.tessaryProbes) only when asked.
  const withProbes = new URL(address);
  withProbes.searchParams.set("probes", "1");
  return { child, address: withProbes.href, origin: withProbes.origin, stop };
}

// Launches Chromium on `profile` with every request outside `origin` refused and recorded in
// `foreignRequests`; the page's console goes to the test's output with a "[page]" prefix. A web
// link the user clicks opens a tab of its own: that tab's navigation is refused too, but it is
// the user's request, not the application's, so it is recorded apart, in `openedTabRequests`.
// `bypassCSP` lets the page run scripts its content-security policy refuses (a test's own
// modules imported from blobs).
export async function launchBrowser(
  uiDir,
  profile,
  origin,
  { bypassCSP = false } = {},
) {
  const { chromium } = playwright(uiDir);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    bypassCSP,
    headless: true,
    viewport: { width: 1400, height: 900 },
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
  context.setDefaultNavigationTimeout(PAGE_LOAD_TIMEOUT_MS);
  const foreignRequests = [];
  const openedTabRequests = [];
  await context.route(
    (url) =>
      url.origin !== origin &&
      !url.protocol.startsWith("data") &&
      url.protocol !== "blob:",
    (route) => {
      const request = route.request();
      (isOpenedTabNavigation(request)
        ? openedTabRequests
        : foreignRequests
      ).push(request.url());
      route.abort();
    },
  );
  const page = context.pages()[0] ?? (await context.newPage());
  const appPages = new Set([page]);
  context.on("page", (opened) => {
    if (opened.url().startsWith(origin)) appPages.add(opened);
  });
  // A new tab's first navigation can come before its frame exists: a navigation of no known
  // frame is such a tab's, since the application's own frames are all known.
  function isOpenedTabNavigation(request) {
    if (!request.isNavigationRequest()) return false;
    try {
      const frame = request.frame();
      return frame.parentFrame() === null && !appPages.has(frame.page());
    } catch {
      return true;
    }
  }
  page.on("console", (message) => console.log(`[page] ${message.text()}`));
  page.on("pageerror", (error) => console.log(`[page error] ${error.message}`));
  page.on("crash", () => console.log("[page crashed]"));
  return { context, page, foreignRequests, openedTabRequests };
}

// Calls a backend command directly over the bridge, with the token of the page address.
export async function invokeBridge(address, command, args = {}) {
  const url = new URL(address);
  const response = await fetch(
    `${url.origin}/invoke/${encodeURIComponent(command)}`,
    {
      method: "POST",
      headers: {
        Authorization: `Bearer ${url.searchParams.get("token")}`,
        "Content-Type": "application/json",
      },
      body: JSON.stringify(args),
    },
  );
  const text = await response.text();
  const value = text === "" ? null : JSON.parse(text);
  if (!response.ok) throw new Error(typeof value === "string" ? value : text);
  return value;
}

// Loads the interface and opens `vaultPath` the way a user does: "Open Vault", then the
// folder prompt that stands in for the native dialog under the bridge. Resolves once that
// vault is the one open and its indexing has completed: the page's own "open_vault" for this
// path has answered, the backend names this path and searches (a vault still open from before
// a reload answers at once, so its answers alone prove nothing), nothing is indexing, and the
// status bar shows the vault with no indexing under way.
export async function openVaultInApp(page, address, vaultPath) {
  const answer = async (dialog) => {
    if (dialog.type() === "prompt") await dialog.accept(vaultPath);
  };
  page.on("dialog", answer);
  try {
    await page.goto(address, { waitUntil: "domcontentloaded" });
    const opened = page.waitForResponse(
      (response) =>
        new URL(response.url()).pathname === "/invoke/open_vault" &&
        requestedPath(response.request()) === vaultPath,
      { timeout: STEP_TIMEOUT_MS },
    );
    await page.getByRole("button", { name: "Open Vault" }).click();
    const response = await opened;
    if (!response.ok())
      throw new Error(
        `opening ${vaultPath} failed: ${await response.text().catch(() => "")}`,
      );
    await waitForVault(page, address, vaultPath);
  } finally {
    page.off("dialog", answer);
  }
}

function requestedPath(request) {
  try {
    return JSON.parse(request.postData() ?? "{}").path;
  } catch {
    return undefined;
  }
}

const withoutTrailingSlash = (path) => path.replace(/[\\/]+$/, "");

// Waits until the backend has `vaultPath` open, indexed and searchable, and the page shows it
// with no indexing under way. Also for a vault opened by other means than openVaultInApp.
export async function waitForVault(page, address, vaultPath) {
  const want = withoutTrailingSlash(vaultPath);
  await waitUntil(
    async () => {
      try {
        const info = await invokeBridge(address, "get_vault_info");
        if (withoutTrailingSlash(info?.path ?? "") !== want) return false;
        const status = await invokeBridge(address, "get_indexing_status");
        if (status?.isIndexing) return false;
        await invokeBridge(address, "quick_open", { query: "zz" });
      } catch {
        return false;
      }
      return page.evaluate((path) => {
        const shown = [...document.querySelectorAll(".ws-status-vault")].some(
          (el) => el.getAttribute("title")?.replace(/[\\/]+$/, "") === path,
        );
        return shown && document.querySelector(".ws-status-indexing") === null;
      }, want);
    },
    `the vault ${vaultPath} to be open and indexed`,
    4 * STEP_TIMEOUT_MS,
  );
}

// Which view the active note shows once it has one: the reading view, or an editor (the views'
// code loads after the first paint, so a tab can be shown before either is).
export async function shownNoteView(page) {
  await page.locator(".reading-view, .cm-content").first().waitFor();
  return (await page.locator(".reading-view").count()) > 0
    ? "reading"
    : "editing";
}

// Hovers the first links of the shown note (the link preview opens on hover), moving the mouse
// to each in turn as a user does. Each link is looked up afresh in one pass of the page: the
// editors draw their widgets again as they like, and a locator over thousands of links would
// itself hold the page.
export async function hoverLinks(page, scope, limit = 5) {
  for (let i = 0; i < limit; i++) {
    const point = await page.evaluate(
      ([sel, nth]) => {
        let seen = 0;
        for (const link of document.querySelectorAll(sel)) {
          if (link.getClientRects().length === 0) continue;
          if (seen++ < nth) continue;
          link.scrollIntoView({ block: "nearest" });
          const box = link.getClientRects()[0];
          return [
            box.left + Math.min(box.width / 2, 10),
            box.top + box.height / 2,
          ];
        }
        return null;
      },
      [`${scope} a`, i],
    );
    if (point === null) break;
    await page.mouse.move(point[0], point[1], { steps: 2 });
    await sleep(80);
  }
  await page.mouse.move(5, 5);
}
