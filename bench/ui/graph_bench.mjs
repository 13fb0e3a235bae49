// The graph view at scale, in headless Chromium through tessary-bridge: vaults of N notes with 5
// links each. For each size: the view opened to its first frame, the layout settled, script
// time per frame during a scripted pan and zoom (median, p95), the script time of pointing at
// a node and leaving it, the longest main-thread task of the opening and while the layout
// runs, and the page's heap after settling; the peer is the "get_graph_data"
// round trip with parsing, measured in the same page. Software GL makes frame rates
// pessimistic, so the gates are script time and long tasks.
//
// Usage: node bench/ui/graph_bench.mjs BRIDGE DIST UI_DIR [--sizes=1000,10000,50000]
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
const sizes = (
  process.argv.find((a) => a.startsWith("--sizes="))?.slice(8) ??
  "1000,10000,50000"
)
  .split(",")
  .map(Number);
const LINKS_PER_NOTE = 5;
const PAN_FRAMES = 30;
const LIMIT_MS = 600_000;
// A large vault's layout runs for minutes in software; the run waits this long for it to
// settle and measures the rest while it still runs, with half the pan frames above 10,000
// notes (each a software frame of seconds there), so that the whole benchmark stays short.
const SETTLE_LIMIT_MS = 30_000;

// A deterministic vault: note i links to five others chosen by a fixed generator.
function writeVault(vault, count) {
  let seed = 12345;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
  };
  for (let folder = 0; folder * 1000 < count; folder++)
    mkdirSync(join(vault, `f${folder}`));
  for (let i = 0; i < count; i++) {
    const links = [];
    for (let k = 0; k < LINKS_PER_NOTE; k++)
      links.push(`[[Note ${next() % count}]]`);
    writeFileSync(
      join(vault, `f${Math.floor(i / 1000)}`, `note-${i}.md`),
      `# Note ${i}\n\nLinks: ${links.join(" ")}\n`,
    );
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (
    sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? NaN
  );
};

async function measure(count) {
  const workspace = makeWorkspace();
  writeVault(workspace.vault, count);
  const bridge = await startBridge(bridgePath, distDir);
  const browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  try {
    const { page, context } = browser;
    await openVaultInApp(page, bridge.address, workspace.vault);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const metric = async (name) =>
      (await cdp.send("Performance.getMetrics")).metrics.find(
        (m) => m.name === name,
      )?.value ?? 0;

    // The peer: the whole graph's round trip with parsing, in the page, best of three (the
    // first request after an opening may wait for the graph's own loading).
    const peerRuns = [];
    for (let run = 0; run < 3; run++) {
      peerRuns.push(
        await page.evaluate(async (address) => {
          const url = new URL(address);
          const started = performance.now();
          const response = await fetch(`${url.origin}/invoke/get_graph_data`, {
            method: "POST",
            headers: {
              Authorization: `Bearer ${url.searchParams.get("token")}`,
              "Content-Type": "application/json",
            },
            body: "{}",
          });
          const data = JSON.parse(await response.text());
          window.__benchNodeIds = data.nodes
            .slice(0, 500)
            .map((node) => node.id);
          return performance.now() - started;
        }, bridge.address),
      );
    }
    process.stderr.write(
      `  graph round trips ${peerRuns.map((ms) => Math.round(ms)).join(", ")} ms\n`,
    );
    const peerMs = Math.min(...peerRuns);

    await page.evaluate(() => {
      window.__benchLongTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          window.__benchLongTasks.push({
            end: entry.startTime + entry.duration,
            duration: entry.duration,
          });
      }).observe({ type: "longtask", buffered: false });
    });
    const opened = Date.now();
    await page.getByRole("button", { name: "Graph View" }).click();
    await waitUntil(
      () =>
        page.evaluate(
          (n) => window.tessaryProbes?.graph?.drawnNodeCount() === n,
          count,
        ),
      "the first frame",
      LIMIT_MS,
    );
    await page.evaluate(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => requestAnimationFrame(resolve)),
        ),
    );
    const firstFrameMs = Date.now() - opened;
    const firstFrameAt = await page.evaluate(() => performance.now());
    const performanceBadge = await page
      .locator(".graph-performance-badge")
      .isVisible();
    const settled = await waitUntil(
      () =>
        page.evaluate(
          () => window.tessaryProbes?.graph?.layoutRunning() === false,
        ),
      "the layout to settle",
      SETTLE_LIMIT_MS,
    ).then(
      () => true,
      () => false,
    );
    const settleMs = settled ? Date.now() - opened : null;
    // Tasks that ended by the first frame belong to the opening; the rest ran while laying out.
    const { openingTask, longestTask } = await page.evaluate((split) => {
      const longest = (tasks) =>
        Math.max(0, ...tasks.map((task) => task.duration));
      return {
        openingTask: longest(
          window.__benchLongTasks.filter((task) => task.end <= split),
        ),
        longestTask: longest(
          window.__benchLongTasks.filter((task) => task.end > split),
        ),
      };
    }, firstFrameAt);
    await sleep(500);
    const heapMb = (await metric("JSHeapUsedSize")) / 1048576;
    process.stderr.write(
      `  first frame ${firstFrameMs} ms, settled ${settleMs === null ? "-" : `${settleMs} ms`}, longest task opening ${openingTask} ms, laying out ${longestTask} ms, heap ${heapMb.toFixed(1)} MB\n`,
    );

    // Pan and zoom: one drag and wheel step per frame, script time read around each frame.
    // The drag starts on the background, inside the 40 px margin the view keeps free of
    // nodes: pressed on a node it would move that node, not the view.
    // A large graph can keep the page busy past the default wait of an action.
    const box = await page
      .locator(".graph-canvas")
      .boundingBox({ timeout: LIMIT_MS });
    const cx = box.x + 12;
    const cy = box.y + box.height / 2;
    const perFrame = [];
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    const panFrames = count > 10_000 ? PAN_FRAMES / 2 : PAN_FRAMES;
    for (let frame = 0; frame < panFrames; frame++) {
      const before = await metric("ScriptDuration");
      if (frame % 3 === 2) await page.mouse.wheel(0, frame % 2 ? 40 : -40);
      else
        await page.mouse.move(
          cx + 150 + Math.sin(frame / 8) * 150,
          cy + Math.cos(frame / 8) * 100,
        );
      await page.evaluate(
        () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
      );
      perFrame.push(((await metric("ScriptDuration")) - before) * 1000);
    }
    await page.mouse.up();

    // Hover: the pointer onto a node and off again, one step per frame, for a few nodes; the
    // script time of the step that changed the looks.
    const hovers = [];
    const nodePositions = await page.evaluate(() =>
      window.__benchNodeIds
        .map((id) => window.tessaryProbes?.graph?.nodePosition(id))
        .filter((point) => point !== null && point !== undefined),
    );
    const nextFrame = () =>
      page.evaluate(
        () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
      );
    const inView = nodePositions.filter(
      (point) =>
        point.x > 50 &&
        point.y > 50 &&
        point.x < box.width - 50 &&
        point.y < box.height - 50,
    );
    for (const point of inView.slice(0, 5)) {
      const x = box.x + point.x;
      const y = box.y + point.y;
      for (const [px, py] of [
        [x, y],
        [cx, cy],
      ]) {
        const before = await metric("ScriptDuration");
        await page.mouse.move(px, py);
        await nextFrame();
        await nextFrame();
        hovers.push(((await metric("ScriptDuration")) - before) * 1000);
      }
    }
    return {
      count,
      peerMs,
      firstFrameMs,
      performanceBadge,
      settleMs,
      openingTask,
      longestTask,
      heapMb,
      scriptMedian: median(perFrame),
      scriptP95: percentile(perFrame, 0.95),
      hoverMedian: median(hovers),
      hoverMax: hovers.length > 0 ? Math.max(...hovers) : NaN,
    };
  } finally {
    await browser.context.close().catch(() => {});
    await bridge.stop();
    workspace.remove();
  }
}

const rows = [];
for (const size of sizes) {
  process.stderr.write(`graph view, ${size} notes...\n`);
  rows.push(await measure(size));
}

const fmt = (value, digits = 0) =>
  value.toLocaleString("en-US", {
    maximumFractionDigits: digits,
    minimumFractionDigits: digits,
  });
console.log(
  "| figure | notes | ours | peer (get_graph_data round trip) | ratio | target |",
);
console.log("|---|---|---|---|---|---|");
for (const row of rows) {
  const target10k = row.count === 10000;
  console.log(
    `| view opened to first frame | ${fmt(row.count)} | ${fmt(row.firstFrameMs)} ms | ${fmt(row.peerMs)} ms | ${fmt(row.firstFrameMs / row.peerMs, 1)}x | ${target10k ? "<= 2,500 ms" : ""} |`,
  );
  console.log(
    `| opens in performance mode (1 yes, 0 no) | ${fmt(row.count)} | ${row.performanceBadge ? 1 : 0} | | | ${row.count === 50000 ? "1" : ""} |`,
  );
  console.log(
    row.settleMs === null
      ? `| layout settled (from opening; not within ${fmt(SETTLE_LIMIT_MS)} ms) | ${fmt(row.count)} | - | | | |`
      : `| layout settled (from opening) | ${fmt(row.count)} | ${fmt(row.settleMs)} ms | | | |`,
  );
  console.log(
    `| script per frame, pan and zoom (median / p95) | ${fmt(row.count)} | ${fmt(row.scriptMedian, 1)} / ${fmt(row.scriptP95, 1)} ms | | | ${target10k ? "median <= 8 ms" : ""} |`,
  );
  console.log(
    `| hover onto a node and off, script (median / max) | ${fmt(row.count)} | ${fmt(row.hoverMedian, 1)} / ${fmt(row.hoverMax, 1)} ms | | | |`,
  );
  console.log(
    `| longest main-thread task, opening to first frame | ${fmt(row.count)} | ${fmt(row.openingTask)} ms | | | |`,
  );
  console.log(
    `| longest main-thread task while laying out | ${fmt(row.count)} | ${fmt(row.longestTask)} ms | | | ${target10k ? "<= 100 ms" : ""} |`,
  );
  console.log(
    `| JS heap after settling | ${fmt(row.count)} | ${fmt(row.heapMb, 1)} MB | | | |`,
  );
}
