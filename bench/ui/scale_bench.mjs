// The interface figures the other benchmarks here leave out, in headless Chromium through
// tessary-bridge:
//   - opening a vault of N notes: "Open Vault" clicked to the file tree drawn, and to search
//     answering; the peer is the "open_vault" plus "get_file_tree" round trips from the page;
//   - the hostile vault at full size: its 10 MB note opened to the first chunk painted, and the
//     longest main-thread task while typing, scrolling and hovering in its huge notes (and
//     apart from them, while switching each from reading to editing);
//   - the page's JS heap and DOM node count at the end, with the page collected.
// Prints one row per figure: ours, the peer's, ratio.
//
// Usage: node bench/ui/scale_bench.mjs BRIDGE DIST UI_DIR [--sizes=1000,10000,50000] [--cache=DIR]
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  hoverLinks,
  launchBrowser,
  makeWorkspace,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "../../tests/ui/harness.mjs";
import {
  FULL_SIZES,
  writeHostileVault,
} from "../../tests/ui/hostile_vault.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const option = (name, fallback) =>
  process.argv.find((a) => a.startsWith(`--${name}=`))?.split("=")[1] ??
  fallback;
const sizes = option("sizes", "1000,10000,50000").split(",").map(Number);
const cache = option("cache", join(tmpdir(), "tessary-bench", "ui-scale"));

// A deterministic vault in two levels of folders; kept in the cache between runs.
function vaultOf(count) {
  const folder = join(cache, `scale-${count}`);
  const done = join(folder, ".complete");
  if (existsSync(done)) return folder;
  for (let i = 0; i < count; i++) {
    const dir = join(folder, `area ${i % 20}`, `topic ${i % 7}`);
    mkdirSync(dir, { recursive: true });
    const links = [1, 13, 101, 997, 4001]
      .map((k) => `[[Note ${(i + k) % count}]]`)
      .join(" ");
    writeFileSync(
      join(dir, `Note ${i}.md`),
      `---\ntags: [t${i % 30}]\n---\n# Note ${i}\n\nSome words about ${i % 97} with ${links}.\n`,
    );
  }
  writeFileSync(done, "");
  return folder;
}

const rows = [];
const row = (figure, ours, peer, unit = "ms") =>
  rows.push({ figure, ours, peer, unit });

const ws = makeWorkspace();
const bridge = await startBridge(bridgePath, distDir);
const { context, page } = await launchBrowser(uiDir, ws.profile, bridge.origin);
let answer = null;
page.on("dialog", async (dialog) => {
  if (dialog.type() === "prompt") await dialog.accept(answer);
  else await dialog.accept();
});
await context.addInitScript(() => {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries())
      window.__longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: true });
});
const cdp = await context.newCDPSession(page);

// The page's own round trip of one command, in ms.
const roundTrip = (command, args) =>
  page.evaluate(
    async ([cmd, body]) => {
      const token = new URLSearchParams(location.search).get("token");
      const started = performance.now();
      const response = await fetch(`/invoke/${cmd}`, {
        method: "POST",
        headers: {
          Authorization: `Bearer ${token}`,
          "Content-Type": "application/json",
        },
        body: JSON.stringify(body),
      });
      await response.json();
      return performance.now() - started;
    },
    [command, args],
  );

async function openVault(folder, reload = true) {
  answer = folder;
  if (reload)
    await page.goto(bridge.address, { waitUntil: "domcontentloaded" });
  const button = page.getByRole("button", {
    name: /^(Open Vault|Open different vault)$/,
  });
  await button.first().waitFor();
  const started = await page.evaluate(() => performance.now());
  await button.first().click();
  console.log(`opening ${folder}`);
  const treeMs = await page.evaluate(async (t0) => {
    for (;;) {
      // The first level shows folders only.
      if (
        document.querySelector(
          '.ws-tree-row[data-path^="area "], .ws-tree-row[data-path$=".md"]',
        )
      )
        return performance.now() - t0;
      await new Promise((r) => requestAnimationFrame(r));
    }
  }, started);
  console.log(`tree drawn after ${treeMs.toFixed(0)} ms`);
  const searchMs = await page.evaluate(async (t0) => {
    const token = new URLSearchParams(location.search).get("token");
    for (;;) {
      const response = await fetch("/invoke/quick_open", {
        method: "POST",
        headers: {
          Authorization: `Bearer ${token}`,
          "Content-Type": "application/json",
        },
        body: JSON.stringify({ query: "zz" }),
      });
      if (response.ok) return performance.now() - t0;
      await new Promise((r) => setTimeout(r, 20));
    }
  }, started);
  return { treeMs, searchMs };
}

const longestBetween = (from, to) =>
  page.evaluate(
    ([a, b]) =>
      Math.max(
        0,
        ...window.__longTasks
          .filter((t) => t.start + t.duration >= a && t.start <= b)
          .map((t) => t.duration),
      ),
    [from, to],
  );

try {
  for (const count of sizes) {
    const folder = vaultOf(count);
    const { treeMs, searchMs } = await openVault(folder);
    const peer =
      (await roundTrip("open_vault", { path: folder })) +
      (await roundTrip("get_file_tree", {}));
    row(`open vault to the file tree drawn, ${count} notes`, treeMs, peer);
    row(`open vault to search available, ${count} notes`, searchMs, peer);
    console.log(
      `${count} notes: tree ${treeMs.toFixed(0)} ms, search ${searchMs.toFixed(0)} ms`,
    );
  }

  const hostile = join(ws.root, "hostile");
  mkdirSync(hostile);
  writeHostileVault(hostile, FULL_SIZES);
  await openVault(hostile);
  const notes = await page.evaluate(async () => {
    const token = new URLSearchParams(location.search).get("token");
    const response = await fetch("/invoke/list_notes", {
      method: "POST",
      headers: {
        Authorization: `Bearer ${token}`,
        "Content-Type": "application/json",
      },
      body: "{}",
    });
    return response.json();
  });
  await waitUntil(
    () =>
      page.evaluate(
        () => document.querySelector(".ws-status-indexing") === null,
      ),
    "the hostile vault indexed",
    300_000,
  ).catch(() => {});
  const open = async (title) => {
    await page.keyboard.press("Control+k");
    await page.locator(".ws-palette-input").fill(title);
    const item = page.locator(".ws-palette-item").filter({
      has: page
        .locator(".ws-palette-item-label")
        .getByText(title, { exact: true }),
    });
    await item.first().waitFor();
    const t0 = await page.evaluate(() => performance.now());
    await item.first().click();
    const ms = await page.evaluate(async (start) => {
      for (;;) {
        if (document.querySelector(".reading-view h1, .reading-view p"))
          return performance.now() - start;
        await new Promise((r) => requestAnimationFrame(r));
      }
    }, t0);
    return ms;
  };
  const bigBytes = notes.find((n) => n.filePath === "Big.md")
    ? FULL_SIZES.bigNoteBytes
    : 0;
  const bigMs = await open("Big");
  const peerFetch = await roundTrip("get_note", {
    id: notes.find((n) => n.filePath === "Big.md").id,
  });
  row(
    `10 MB note to its first chunk (${(bigBytes / 1048576).toFixed(0)} MB)`,
    bigMs,
    peerFetch,
  );
  // Scrolls the first of `selector` that scrolls, in ten steps, to the end.
  const scrollThrough = (selector) =>
    page.evaluate(async (sel) => {
      const s = [...document.querySelectorAll(sel)].find(
        (e) => e.scrollHeight > e.clientHeight + 10,
      );
      for (let i = 1; s && i <= 10; i++) {
        s.scrollTop = (s.scrollHeight * i) / 10;
        await new Promise((r) =>
          requestAnimationFrame(() => setTimeout(r, 30)),
        );
      }
    });
  for (const title of ["Big", "Long line", "Many links", "Tags", "Nested"]) {
    await page.keyboard.press("Control+w");
    await open(title);
    const from = await page.evaluate(() => performance.now());
    // The right panel's views parse and list the note too.
    for (const view of [
      "Tags in this note",
      "YAML frontmatter properties",
      "Document outline (headings)",
    ])
      await page.getByTitle(view).first().click({ timeout: 120_000 });
    await scrollThrough(".editor-content");
    await hoverLinks(page, ".reading-view");
    await page.getByTitle("More options").first().click();
    // The switch to the editor is timed on its own: building an editor for the note and
    // taking its reading view down is one action, not typing, scrolling or hovering.
    const switching = await page.evaluate(() => performance.now());
    await page
      .locator(".view-menu-item")
      .filter({ hasText: "Editing" })
      .first()
      .click();
    const editor = page.locator(".cm-content").first();
    await editor.waitFor();
    await page.evaluate(
      () =>
        new Promise((r) =>
          requestAnimationFrame(() =>
            requestAnimationFrame(() => setTimeout(r, 100)),
          ),
        ),
    );
    const switched = await page.evaluate(() => performance.now());
    await scrollThrough(".cm-scroller");
    await hoverLinks(page, ".cm-content");
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("abc", { delay: 30 });
    await sleep(300);
    const end = await page.evaluate(() => performance.now());
    row(
      `longest task typing, scrolling, hovering: ${title}`,
      Math.max(
        await longestBetween(from, switching),
        await longestBetween(switched, end),
      ),
      null,
    );
    row(
      `longest task switching to the editor: ${title}`,
      await longestBetween(switching, switched),
      null,
    );
    // Leaves the file as it was, and waits for that save to land: its answer (the whole note,
    // 10 MB for the largest) would otherwise fall into the next note's figures.
    const saving = await page.evaluate(() => performance.now());
    for (let i = 0; i < 3; i++) await page.keyboard.press("Backspace");
    await waitUntil(
      () =>
        page.evaluate(
          () =>
            document.querySelector(".ws-status-saved") !== null &&
            document.querySelector(".ws-status-unsaved") === null,
        ),
      `${title} saved`,
      60_000,
    );
    await sleep(500);
    row(
      `longest task while its save lands: ${title}`,
      await longestBetween(
        saving,
        await page.evaluate(() => performance.now()),
      ),
      null,
    );
  }
  await page.keyboard.press("Control+w");

  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await cdp.send("Runtime.getHeapUsage");
  const dom = await cdp.send("Memory.getDOMCounters");
  row("JS heap at the end", heap.usedSize / 1048576, null, "MB");
  row("DOM nodes at the end", dom.nodes, null, "");
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}

const fmt = (v, unit) =>
  v === null
    ? "-"
    : `${v.toFixed(unit === "" ? 0 : v < 10 ? 2 : 1)}${unit ? ` ${unit}` : ""}`;
const ratio = (a, b) =>
  b ? (a / b >= 1 ? `${(a / b).toFixed(1)}x` : `1/${(b / a).toFixed(1)}`) : "-";
const width = Math.max(...rows.map((r) => r.figure.length));
console.log(
  `${"figure".padEnd(width)}  ${"ours".padStart(10)}  ${"peer".padStart(10)}  ratio`,
);
for (const r of rows)
  console.log(
    `${r.figure.padEnd(width)}  ${fmt(r.ours, r.unit).padStart(10)}  ${fmt(r.peer, r.unit).padStart(10)}  ${ratio(r.ours, r.peer)}`,
  );
