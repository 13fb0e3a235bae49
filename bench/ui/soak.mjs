// Soak of the interface in headless Chromium through tessary-bridge: ten cycles, each opening
// and closing 50 notes, showing and hiding the graph view twice, switching vault and back (every
// other one by a large vault that is still indexing when the next switch comes) and running
// 100 palette queries; 500 notes, 20 graph toggles, 20 switches and 1,000 queries in all.
// After the first and the last cycle it counts, with the page collected: the JS heap, DOM nodes,
// DOM event listeners, event-bus listeners, live workers, live WebGL contexts, and the keys of
// localStorage. It passes when the heap ends within 20% of its first-cycle value, the counts
// return to theirs, and localStorage holds only the documented keys.
//
// Usage: node bench/ui/soak.mjs BRIDGE DIST UI_DIR [--cycles=10]
// (DIST is a built interface: cd ui && npx vite build --outDir DIST)
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "../../tests/ui/harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const option = (name, fallback) =>
  process.argv.find((a) => a.startsWith(`--${name}=`))?.split("=")[1] ??
  fallback;
const CYCLES = Number(option("cycles", "10"));
const NOTES_PER_CYCLE = 50;
const GRAPH_TOGGLES_PER_CYCLE = 2;
const QUERIES_PER_CYCLE = 100;
const DOCUMENTED_KEYS = [
  "breadcrumb:mode",
  "tessary:app-settings",
  "tessary:enabled-plugins",
  "tessary:locale",
  "tessary:plugin-settings",
  "tessary:plugin-storage",
  "theme-mode",
];
const WORDS = [
  "amber",
  "basalt",
  "cedar",
  "dune",
  "ember",
  "flint",
  "grove",
  "harbor",
];

function writeVault(folder, count, prefix) {
  mkdirSync(folder, { recursive: true });
  for (let i = 0; i < count; i++) {
    const links = [1, 7, 31]
      .map((k) => `[[${prefix} ${(i + k) % count}]]`)
      .join(" ");
    writeFileSync(
      join(folder, `${prefix} ${i}.md`),
      `---\ntags: [${WORDS[i % WORDS.length]}]\n---\n# ${prefix} ${i}\n\n` +
        `${WORDS[i % 8]} ${WORDS[(i * 3) % 8]} text with ${links} and #${WORDS[(i * 5) % 8]}.\n\n` +
        `## Section\n\n- item one\n- item two\n\n$x^${i % 9}$\n`,
    );
  }
}

const ws = makeWorkspace();
const vaults = [
  join(ws.root, "first"),
  join(ws.root, "second"),
  join(ws.root, "large"),
];
writeVault(vaults[0], 300, "First");
writeVault(vaults[1], 300, "Second");
writeVault(vaults[2], 8000, "Large");

// Counts live workers and WebGL contexts from the page's first script.
const PAGE_COUNTERS = () => {
  const workers = new Set();
  const NativeWorker = window.Worker;
  window.Worker = class extends NativeWorker {
    constructor(...args) {
      super(...args);
      workers.add(this);
      const terminate = this.terminate.bind(this);
      this.terminate = () => {
        workers.delete(this);
        terminate();
      };
    }
  };
  const contexts = new Set();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    const context = getContext.call(this, type, ...rest);
    if (context && /webgl/i.test(type)) contexts.add(context);
    return context;
  };
  window.__soakCounts = () => ({
    workers: workers.size,
    webgl: [...contexts].filter(
      (c) => !c.isContextLost() && c.canvas.isConnected,
    ).length,
    webglNotLost: [...contexts].filter((c) => !c.isContextLost()).length,
  });
};

const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  ws.profile,
  bridge.origin,
);
await context.addInitScript(PAGE_COUNTERS);
let switchTo = null;
page.on("dialog", async (dialog) => {
  if (dialog.type() !== "prompt") await dialog.accept();
  else if (switchTo !== null) await dialog.accept(switchTo);
});
const cdp = await context.newCDPSession(page);

async function counts() {
  await cdp.send("HeapProfiler.collectGarbage");
  await sleep(200);
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await cdp.send("Runtime.getHeapUsage");
  const dom = await cdp.send("Memory.getDOMCounters");
  const page_ = await page.evaluate(() => ({
    ...window.__soakCounts(),
    bus: window.tessaryBusProbe?.listenerTotal() ?? null,
    keys: Object.keys(localStorage).sort(),
    // Attached elements by tag and class, to name what grew.
    tags: [...document.querySelectorAll("*")].reduce((all, e) => {
      const key = `${e.tagName.toLowerCase()}.${[...e.classList].join(".")}`;
      all[key] = (all[key] ?? 0) + 1;
      return all;
    }, {}),
  }));
  return {
    heapMb: heap.usedSize / 1048576,
    nodes: dom.nodes,
    domListeners: dom.jsEventListeners,
    ...page_,
  };
}

const fileRows = page.locator('.ws-tree-row[data-path$=".md"]');
async function openAndCloseNotes(n) {
  for (let i = 0; i < n; i++) {
    const rows = await fileRows.count();
    await fileRows.nth(i % Math.max(1, Math.min(rows, 20))).click();
    await page.locator(".tab.active").waitFor();
    await page.locator(".reading-view, .cm-content").first().waitFor();
    await page.keyboard.press("Control+w");
    await waitUntil(
      async () => (await page.locator(".tab").count()) === 0,
      "the tab to close",
    );
  }
}

async function toggleGraph() {
  const button = page.getByRole("button", { name: "Graph View" });
  await button.click();
  await page.locator(".graph-canvas").waitFor();
  await sleep(600);
  await button.click();
  await page.locator(".graph-view").waitFor({ state: "detached" });
}

async function paletteQueries(n) {
  await page.keyboard.press("Control+k");
  const input = page.locator(".ws-palette-input");
  for (let i = 0; i < n; i++) {
    await input.fill(`${WORDS[i % 8].slice(0, 2 + (i % 3))} ${i % 50}`);
    await sleep(180);
  }
  await page.keyboard.press("Escape");
}

// Opens `folder`; waits for its rows when `prefix` (of its note names) is given.
async function openOther(folder, prefix) {
  switchTo = folder;
  await page.getByRole("button", { name: "Open different vault" }).click();
  if (prefix)
    await page
      .locator(`.ws-tree-row[data-path^="${prefix} "]`)
      .first()
      .waitFor();
  else await sleep(300);
}

// Away from the first vault and back, so every count is taken in the same vault and state;
// even cycles go by the large vault and leave it while it still indexes.
async function switchVault(cycle) {
  if (cycle % 2 === 0) await openOther(vaults[2]);
  else await openOther(vaults[1], "Second");
  await openOther(vaults[0], "First");
}

const started = Date.now();
let first = null;
let last = null;
const done = { notes: 0, toggles: 0, switches: 0, queries: 0 };
try {
  switchTo = null;
  await openVaultInApp(page, bridge.address, vaults[0]);
  await fileRows.first().waitFor();
  for (let cycle = 1; cycle <= CYCLES; cycle++) {
    await openAndCloseNotes(NOTES_PER_CYCLE);
    done.notes += NOTES_PER_CYCLE;
    for (let i = 0; i < GRAPH_TOGGLES_PER_CYCLE; i++) await toggleGraph();
    done.toggles += GRAPH_TOGGLES_PER_CYCLE;
    await paletteQueries(QUERIES_PER_CYCLE);
    done.queries += QUERIES_PER_CYCLE;
    await switchVault(cycle);
    done.switches += 2;
    const now = await counts();
    const { tags, ...shown } = now;
    console.log(`cycle ${cycle}: ${JSON.stringify(shown)}`);
    if (cycle === 1) first = now;
    last = now;
  }
} catch (error) {
  console.log(`soak stopped: ${error.stack ?? error}`);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}

const verdicts = [];
const verdict = (name, ok, detail) => {
  verdicts.push(ok);
  console.log(`${ok ? "ok" : "FAILED"}: ${name} (${detail})`);
};
console.log(
  `done ${JSON.stringify(done)} in ${Math.round((Date.now() - started) / 1000)} s`,
);
if (first && last) {
  verdict(
    "heap within 20% of the first cycle's",
    last.heapMb <= first.heapMb * 1.2,
    `${first.heapMb.toFixed(1)} MB -> ${last.heapMb.toFixed(1)} MB`,
  );
  for (const key of ["nodes", "domListeners", "bus", "workers", "webgl"])
    verdict(
      `${key} back to the first cycle's count`,
      last[key] <= first[key],
      `${first[key]} -> ${last[key]}`,
    );
  const grown = Object.entries(last.tags)
    .map(([tag, n]) => [tag, n - (first.tags[tag] ?? 0)])
    .filter(([, d]) => d !== 0);
  console.log(
    `attached elements that changed in number: ${JSON.stringify(grown)}`,
  );
  const extra = last.keys.filter((k) => !DOCUMENTED_KEYS.includes(k));
  verdict(
    "localStorage holds only the documented keys",
    extra.length === 0,
    extra.join(", ") || "none other",
  );
}
verdict(
  "no request left the bridge's origin",
  foreignRequests.length === 0,
  foreignRequests.slice(0, 3).join(" "),
);
process.exit(verdicts.every(Boolean) && first ? 0 : 1);
