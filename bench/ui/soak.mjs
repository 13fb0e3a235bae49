// Soak of the interface in headless Chromium through tessary-bridge. Each cycle opens and closes
// notes (and a long note twice: scrolled through so that every chunk renders, and in the
// editor), shows and hides the graph view, runs palette queries, and switches vault and back
// (every other cycle by a large vault that is still indexing when the next switch comes). At
// full size, ten cycles of 50 notes, 2 graph toggles, 100 queries and 2 switches: 500 notes,
// 20 toggles, 20 switches and 1,000 queries in all.
//
// After every cycle it counts, with the page collected: the JS heap, DOM nodes, DOM event
// listeners, event-bus listeners, live workers, live WebGL contexts, toasts, the navigation
// trail, the rendered-note cache's stored size, and the keys of localStorage. Throughout, it
// looks for anything of an earlier vault in the page (text, titles, paths), in palette hits and
// in the graph. It passes when the heap ends within 20% of its first-cycle value, the counts
// return to theirs, the caps hold, localStorage holds only the documented keys, nothing of an
// earlier vault shows and no request leaves the bridge's origin.
//
// Usage: node bench/ui/soak.mjs BRIDGE DIST UI_DIR [--cycles=10]
// (DIST is a built interface: cd ui && npx vite build --outDir DIST)
// tests/ui/soak_test.mjs runs the same soak at a small size through runSoak and judgeSoak.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import {
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  sleep,
  startBridge,
  testArguments,
  waitForVault,
  waitUntil,
} from "../../tests/ui/harness.mjs";

export const FULL_SIZES = {
  cycles: 10,
  notesPerCycle: 50,
  graphTogglesPerCycle: 2,
  queriesPerCycle: 100,
  vaultNotes: 300,
  largeVaultNotes: 8000,
  longNoteLines: 3000,
};

export const DOCUMENTED_KEYS = [
  "breadcrumb:mode",
  "tessary:app-settings",
  "tessary:enabled-plugins",
  "tessary:locale",
  "tessary:plugin-settings",
  "tessary:plugin-storage",
  "theme-mode",
];

// The interface's own caps: toasts shown at once, trail sessions kept and items per session,
// and the rendered-note cache's total estimated size.
export const CAPS = {
  toasts: 6,
  trailSessions: 50,
  trailItems: 50 * 20,
  docCacheBytes: 500 * 1024 * 1024,
};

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
const PREFIXES = ["First", "Second", "Large"];

function writeVault(folder, count, prefix, longNoteLines) {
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
  // Long enough to be shown in chunks and to be counted by the status bar in slices.
  if (longNoteLines > 0) {
    const lines = [`# ${prefix} long`];
    for (let i = 1; i < longNoteLines; i++)
      lines.push(
        i % 25 === 0
          ? `## Part ${i}`
          : `Line ${i}: ${WORDS[i % 8]} **${WORDS[(i * 3) % 8]}** [[${prefix} ${i % count}]] #${WORDS[(i * 5) % 8]} and ${"words ".repeat(8)}`,
      );
    writeFileSync(join(folder, `${prefix} long.md`), lines.join("\n"));
  }
}

// Counts live workers and WebGL contexts from the page's first script. Weak references, so
// that the count itself keeps no closed view's canvas alive.
const PAGE_COUNTERS = () => {
  const workers = new Set();
  const NativeWorker = window.Worker;
  window.Worker = class extends NativeWorker {
    constructor(...args) {
      super(...args);
      const ref = new WeakRef(this);
      workers.add(ref);
      const terminate = this.terminate.bind(this);
      this.terminate = () => {
        workers.delete(ref);
        terminate();
      };
    }
  };
  const contexts = new Set();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    const context = getContext.call(this, type, ...rest);
    if (context && /webgl/i.test(type)) contexts.add(new WeakRef(context));
    return context;
  };
  const live = (set) => {
    const found = [];
    for (const ref of set) {
      const value = ref.deref();
      if (value === undefined) set.delete(ref);
      else found.push(value);
    }
    return found;
  };
  window.__soakCounts = () => {
    const all = live(contexts).filter((c) => !c.isContextLost());
    return {
      workers: live(workers).length,
      webgl: all.filter((c) => c.canvas.isConnected).length,
      webglNotLost: all.length,
    };
  };
};

// Sums the rendered-note cache's stored records, read from its database directly.
const DOC_CACHE_STORED = () =>
  new Promise((resolve) => {
    const open = indexedDB.open("tessary-doc-cache");
    open.onerror = () => resolve({ records: 0, bytes: 0 });
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("parsed-docs")) {
        db.close();
        return resolve({ records: 0, bytes: 0 });
      }
      const all = db
        .transaction("parsed-docs")
        .objectStore("parsed-docs")
        .getAll();
      all.onsuccess = () => {
        db.close();
        resolve({
          records: all.result.length,
          bytes: all.result.reduce((sum, r) => sum + (r.size ?? 0), 0),
        });
      };
      all.onerror = () => {
        db.close();
        resolve({ records: 0, bytes: 0 });
      };
    };
  });

// Text, titles and paths in the page that name a note of another vault ("Second 12").
const STALE_IN_PAGE = (others) => {
  const pattern = new RegExp(`\\b(?:${others.join("|")}) (?:\\d|long)`);
  const found = [];
  const text = document.body.innerText;
  const at = text.search(pattern);
  if (at >= 0) found.push(`text: ${text.slice(at, at + 40)}`);
  for (const el of document.querySelectorAll("[title], [data-path]")) {
    for (const name of ["title", "data-path"]) {
      const value = el.getAttribute(name);
      if (value !== null && pattern.test(value))
        found.push(
          `${el.tagName.toLowerCase()}[${name}]: ${value.slice(0, 40)}`,
        );
    }
  }
  return found.slice(0, 5);
};

// Runs the soak; answers { samples (one count per cycle), done, seconds, stale (what of an
// earlier vault was seen, and where), foreignRequests, error }.
export async function runSoak({
  bridgePath,
  distDir,
  uiDir,
  sizes = FULL_SIZES,
  log = console.log,
}) {
  const ws = makeWorkspace();
  const vaults = {
    First: join(ws.root, "first"),
    Second: join(ws.root, "second"),
    Large: join(ws.root, "large"),
  };
  writeVault(vaults.First, sizes.vaultNotes, "First", sizes.longNoteLines);
  writeVault(vaults.Second, sizes.vaultNotes, "Second", 0);
  writeVault(vaults.Large, sizes.largeVaultNotes, "Large", 0);
  const notesIn = { First: sizes.vaultNotes + 1, Second: sizes.vaultNotes };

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
  let current = "First";
  const stale = [];
  const noteStale = (where, found) => {
    if (found.length > 0) stale.push({ where, found });
  };
  const others = () => PREFIXES.filter((p) => p !== current);

  // The heap and DOM nodes with the page collected; `detached` are the nodes alive outside
  // the document (the total less those in it).
  async function collected() {
    await cdp.send("HeapProfiler.collectGarbage");
    await sleep(200);
    await cdp.send("HeapProfiler.collectGarbage");
    const heap = await cdp.send("Runtime.getHeapUsage");
    const dom = await cdp.send("Memory.getDOMCounters");
    const attached = await page.evaluate(() => {
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      let n = 1;
      while (walker.nextNode()) n++;
      return n;
    });
    return {
      heapMb: heap.usedSize / 1048576,
      detached: dom.nodes - attached,
      dom,
    };
  }

  async function counts() {
    const { heapMb, dom } = await collected();
    const inPage = await page.evaluate(() => ({
      ...window.__soakCounts(),
      bus: window.tessaryProbes?.bus?.listenerTotal() ?? null,
      toasts: document.querySelectorAll(".ws-toast").length,
      keys: Object.keys(localStorage).sort(),
      // Attached elements by tag and class, to name what grew.
      tags: [...document.querySelectorAll("*")].reduce((all, e) => {
        const key = `${e.tagName.toLowerCase()}.${[...e.classList].join(".")}`;
        all[key] = (all[key] ?? 0) + 1;
        return all;
      }, {}),
    }));
    return {
      heapMb,
      nodes: dom.nodes,
      domListeners: dom.jsEventListeners,
      ...inPage,
      docCache: await page.evaluate(DOC_CACHE_STORED),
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

  // Opens the long note in `mode`, "reading" (scrolled through so that every chunk renders) or
  // "editing", and closes it; answers the heap and DOM nodes before it opened, while it showed
  // and after it closed.
  async function openAndCloseLongNote(mode) {
    const before = await collected();
    // Through quick open: the file tree draws only the rows in view.
    await page.keyboard.press("Control+k");
    await page.locator(".ws-palette-input").fill("First long");
    await page
      .locator(".ws-palette-item", {
        has: page.getByText("First long", { exact: true }),
      })
      .click();
    await page.locator(".reading-chunk").first().waitFor();
    if (mode === "reading") await renderEveryChunk();
    else {
      await page.keyboard.press("Control+e");
      await page.locator(".cm-content").first().waitFor();
    }
    const shown = await collected();
    await page.keyboard.press("Control+w");
    await waitUntil(
      async () => (await page.locator(".tab").count()) === 0,
      "the long note's tab to close",
    );
    const after = await collected();
    return {
      detached: [before.detached, shown.detached, after.detached],
      heapMb: [before.heapMb, shown.heapMb, after.heapMb].map(
        (mb) => Math.round(mb * 100) / 100,
      ),
    };
  }

  async function renderEveryChunk() {
    await waitUntil(
      () =>
        page.evaluate(() => {
          const container = document.querySelector(".editor-content");
          // Step by step, a chunk renders only when it comes near the viewport; from the end
          // back to the top, for chunks that were passed before they could render.
          if (container) {
            const end = container.scrollHeight - container.clientHeight - 1;
            container.scrollTop =
              container.scrollTop >= end ? 0 : container.scrollTop + 1500;
          }
          const all = [...document.querySelectorAll(".reading-chunk")];
          return all.length > 0 && all.every((c) => c.childElementCount > 0);
        }),
      "every chunk of the long note to render",
    ).catch(async (error) => {
      const empty = await page.evaluate(() =>
        [...document.querySelectorAll(".reading-chunk")]
          .filter((c) => c.childElementCount === 0)
          .map((c) => c.getAttribute("data-chunk-index")),
      );
      throw new Error(`${error.message}: chunks ${empty.join(", ")} empty`);
    });
  }

  // Shows the graph; once per cycle also filters it by the other vaults' names, which must
  // match no node.
  async function toggleGraph(probe) {
    const button = page.getByRole("button", { name: "Graph View" });
    await button.click();
    await page.locator(".graph-canvas").waitFor();
    if (probe) {
      await page.getByTitle("Search nodes").click();
      const filter = page.getByPlaceholder("Filter nodes...");
      const count = page.locator(".graph-filter-count");
      for (const other of others()) {
        await filter.fill(`${other} `);
        // Waits for the filter to apply and the graph to load: then fewer than all match.
        const shown = await waitUntil(async () => {
          const text = (await count.textContent()) ?? "";
          const [matching, total] = (text.match(/\d+/g) ?? []).map(Number);
          return total === notesIn[current] && matching !== total ? text : null;
        }, "the graph filter to apply");
        if (!/^0 of/.test(shown.trim()))
          noteStale(`graph filtered by "${other}"`, [shown.trim()]);
      }
      await filter.fill("");
    } else await sleep(600);
    await button.click();
    await page.locator(".graph-view").waitFor({ state: "detached" });
  }

  async function paletteQueries(n) {
    await page.keyboard.press("Control+k");
    const input = page.locator(".ws-palette-input");
    for (let i = 0; i < n; i++) {
      await input.fill(`${WORDS[i % 8].slice(0, 2 + (i % 3))} ${i % 50}`);
      await sleep(180);
      const labels = await page
        .locator(".ws-palette-item-label")
        .allTextContents();
      noteStale(
        "palette hits",
        labels.filter((label) => !label.startsWith(`${current} `)),
      );
    }
    await page.keyboard.press("Escape");
  }

  // Opens the vault of `prefix`; with `settle`, waits until it is open and indexed and then
  // looks for anything of the others in the page, else leaves it at once.
  async function openOther(prefix, settle) {
    switchTo = vaults[prefix];
    await page.getByRole("button", { name: "Open different vault" }).click();
    current = prefix;
    if (!settle) return sleep(300);
    await waitForVault(page, bridge.address, vaults[prefix]);
    await page
      .locator(`.ws-tree-row[data-path^="${prefix} "]`)
      .first()
      .waitFor();
    noteStale(
      `page after opening ${prefix}`,
      await page.evaluate(STALE_IN_PAGE, others()),
    );
  }

  // Away from the first vault and back, so every count is taken in the same vault and state;
  // even cycles go by the large vault and leave it while it still indexes.
  async function switchVault(cycle) {
    if (cycle % 2 === 0) await openOther("Large", false);
    else await openOther("Second", true);
    await openOther("First", true);
  }

  const started = Date.now();
  const samples = [];
  const done = { notes: 0, longNotes: 0, toggles: 0, switches: 0, queries: 0 };
  let error = null;
  try {
    switchTo = null;
    await openVaultInApp(page, bridge.address, vaults.First);
    await fileRows.first().waitFor();
    for (let cycle = 1; cycle <= sizes.cycles; cycle++) {
      await openAndCloseNotes(sizes.notesPerCycle);
      done.notes += sizes.notesPerCycle;
      const longNote = {
        reading: await openAndCloseLongNote("reading"),
        editing: await openAndCloseLongNote("editing"),
      };
      done.longNotes += 2;
      const trail = await page.evaluate(() => ({
        items: window.tessaryProbes?.trail?.items() ?? null,
        sessions: window.tessaryProbes?.trail?.sessions() ?? null,
      }));
      for (let i = 0; i < sizes.graphTogglesPerCycle; i++)
        await toggleGraph(i === 0);
      done.toggles += sizes.graphTogglesPerCycle;
      await paletteQueries(sizes.queriesPerCycle);
      done.queries += sizes.queriesPerCycle;
      await switchVault(cycle);
      done.switches += 2;
      const now = { cycle, ...(await counts()), trail, longNote };
      const { tags, ...shown } = now;
      log(`cycle ${cycle}: ${JSON.stringify(shown)}`);
      samples.push(now);
    }
  } catch (caught) {
    error = caught;
    log(`soak stopped: ${caught.stack ?? caught}`);
  } finally {
    await context.close();
    await bridge.stop();
    ws.remove();
  }
  return {
    samples,
    done,
    seconds: Math.round((Date.now() - started) / 1000),
    stale,
    foreignRequests,
    error,
  };
}

// The verdicts on a soak's result: [{ name, ok, detail }]. `heapSlackMb` widens the heap rule
// by a fixed amount, for runs too short for 20% of a small heap to be a fair bound.
export function judgeSoak(result, { heapSlackMb = 0 } = {}) {
  const verdicts = [];
  const verdict = (name, ok, detail) => verdicts.push({ name, ok, detail });
  verdict(
    "the soak ran to its end",
    result.error === null,
    `${result.error ?? "yes"}`,
  );
  const first = result.samples[0];
  const last = result.samples[result.samples.length - 1];
  if (first && last) {
    const limit = first.heapMb * 1.2 + heapSlackMb;
    verdict(
      "heap within 20% of the first cycle's",
      last.heapMb <= limit,
      `${first.heapMb.toFixed(1)} MB -> ${last.heapMb.toFixed(1)} MB, limit ${limit.toFixed(1)} MB`,
    );
    // Attached elements that changed in number, to name what grew.
    const grown = Object.entries(last.tags)
      .map(([tag, n]) => [tag, n - (first.tags[tag] ?? 0)])
      .filter(([, d]) => d !== 0);
    for (const key of ["nodes", "domListeners", "bus", "workers", "webgl"])
      verdict(
        `${key} back to the first cycle's count`,
        last[key] !== null && last[key] <= first[key],
        `${first[key]} -> ${last[key]}` +
          (key === "nodes" && grown.length > 0
            ? `; attached elements changed: ${JSON.stringify(grown.slice(0, 10))}`
            : ""),
      );
    // A rendered chunk of the long note is well over a thousand nodes: any one of them held
    // after its tab closed shows among the nodes outside the document.
    for (const mode of ["reading", "editing"]) {
      const held = result.samples.map(
        ({ longNote }) =>
          longNote[mode].detached[2] - longNote[mode].detached[0],
      );
      verdict(
        `closing the long note in ${mode} lets go of what it drew`,
        held.every((n) => n <= 100),
        `detached nodes after closing minus before opening: ${held.join(", ")}`,
      );
    }
    const most = (pick) => Math.max(...result.samples.map(pick));
    verdict(
      `toasts capped at ${CAPS.toasts}`,
      most((s) => s.toasts) <= CAPS.toasts,
      `at most ${most((s) => s.toasts)}`,
    );
    verdict(
      `trail capped at ${CAPS.trailSessions} sessions and ${CAPS.trailItems} items`,
      result.samples.every(
        (s) =>
          s.trail.sessions !== null &&
          s.trail.sessions <= CAPS.trailSessions &&
          s.trail.items <= CAPS.trailItems,
      ),
      `at most ${most((s) => s.trail.sessions ?? Infinity)} sessions, ${most((s) => s.trail.items ?? Infinity)} items`,
    );
    verdict(
      "rendered-note cache within its size limit",
      most((s) => s.docCache.bytes) <= CAPS.docCacheBytes,
      `at most ${most((s) => s.docCache.records)} records, ${(most((s) => s.docCache.bytes) / 1048576).toFixed(2)} MB`,
    );
    const extra = [...new Set(result.samples.flatMap((s) => s.keys))].filter(
      (k) => !DOCUMENTED_KEYS.includes(k),
    );
    verdict(
      "localStorage holds only the documented keys",
      extra.length === 0,
      extra.join(", ") || "none other",
    );
  }
  verdict(
    "nothing of an earlier vault shows",
    result.stale.length === 0,
    JSON.stringify(result.stale.slice(0, 3)),
  );
  verdict(
    "no request left the bridge's origin",
    result.foreignRequests.length === 0,
    result.foreignRequests.slice(0, 3).join(" ") || "none",
  );
  return verdicts;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { bridgePath, distDir, uiDir } = testArguments();
  const cycles = process.argv
    .find((a) => a.startsWith("--cycles="))
    ?.split("=")[1];
  const sizes = {
    ...FULL_SIZES,
    ...(cycles ? { cycles: Number(cycles) } : {}),
  };
  const result = await runSoak({ bridgePath, distDir, uiDir, sizes });
  console.log(`done ${JSON.stringify(result.done)} in ${result.seconds} s`);
  const verdicts = judgeSoak(result);
  for (const { name, ok, detail } of verdicts)
    console.log(`${ok ? "ok" : "FAILED"}: ${name} (${detail})`);
  process.exit(verdicts.every((v) => v.ok) ? 0 : 1);
}
