// Rendering benchmark: a generated 5,000-line note using every syntax the renderer knows.
//   - renderMarkdown of the whole text against markdown-it alone (default options) and against
//     the engine as this renderer sets it up (footnotes, highlighting, source lines) alone;
//   - sanitising one 100-line chunk and a 500-line note, against rendering them;
//   - opening the note's tab to the first chunk painted, on a cache miss and on a hit, in the
//     real interface served by tessary-bridge, in wall-clock time and in the page's main-thread
//     processor time.
// Everything runs in headless Chromium. Prints one row per figure: ours, the peer's, ratio.
//
// Run: node bench/ui/render_bench.mjs BRIDGE DIST UI_DIR   (DIST: a built interface)
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import {
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  startBridge,
  testArguments,
  waitUntil,
} from "../../tests/ui/harness.mjs";
import { cachedChunkCount } from "../../tests/ui/renderCache.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const { bridgePath, distDir, uiDir } = testArguments();

function generateNote(lines) {
  const out = [];
  for (let i = 0; out.length < lines; i++) {
    switch (i % 12) {
      case 0:
        out.push(`## Section ${i}`, "");
        break;
      case 1:
        out.push(
          `Paragraph ${i} links [[Note ${i % 40}]] and [[Other|alias ${i}]], tags #topic/${i % 9}, ` +
            `==highlight== **bold** *em* \`code ${i}\` and $x_{${i}}^2$ %%hidden ${i}%%.`,
          "",
        );
        break;
      case 2:
        out.push(
          "- [ ] open task",
          "- [x] done task",
          "- [/] partial",
          "- [?] custom",
          "",
        );
        break;
      case 3:
        out.push(
          "```js",
          `const value${i} = compute(${i});`,
          "console.log(value);",
          "```",
          "",
        );
        break;
      case 4:
        out.push(
          `> [!warning]- Folded ${i}`,
          "> callout body with a [[link]]",
          "",
        );
        break;
      case 5:
        out.push("| a | b |", "|---|--:|", `| ${i} | [[Cell ${i}]] |`, "");
        break;
      case 6:
        out.push("$$", `\\sum_{k=0}^{${i}} k^2`, "$$", "");
        break;
      case 7:
        out.push(`![[image-${i}.png|200]] ![[Embedded ${i}#Part]]`, "");
        break;
      case 8:
        out.push(
          `Footnote here[^f${i}].`,
          "",
          `[^f${i}]: The footnote ${i}.`,
          "",
        );
        break;
      case 9:
        out.push(
          i % 120 === 9
            ? "```mermaid\ngraph TD; A-->B\n```"
            : "1. first\n2. second",
          "",
        );
        break;
      case 10:
        out.push(
          `Plain prose line ${i} — with “quotes” and dashes -- here.`,
          "",
        );
        break;
      default:
        out.push(`> quote ${i}`, "");
    }
  }
  return out.slice(0, lines).join("\n");
}

async function buildBenchBundle() {
  const vite = await import(
    pathToFileURL(createRequire(join(uiDir, "package.json")).resolve("vite"))
  );
  const outDir = mkdtempSync(join(tmpdir(), "tessary-render-bench-"));
  await vite.build({
    root: uiDir,
    configFile: false,
    logLevel: "warn",
    // The entry lies outside the interface's folder: its bare imports resolve from there.
    resolve: {
      alias: { "markdown-it": join(uiDir, "node_modules", "markdown-it") },
    },
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      target: "es2022",
      lib: {
        entry: join(here, "render_entry.ts"),
        formats: ["iife"],
        name: "RenderBench",
        fileName: () => "render-bench.js",
      },
    },
  });
  const code = readFileSync(join(outDir, "render-bench.js"), "utf8");
  rmSync(outDir, { recursive: true, force: true });
  return code;
}

const rows = [];
function row(name, ours, peer, peerName) {
  rows.push({ name, ours, peer, peerName });
}
const ms = (v) => (v === null ? "-" : `${v.toFixed(v < 10 ? 2 : 1)} ms`);
function ratio(ours, peer) {
  if (peer === null || ours === null) return "-";
  const r = ours / peer;
  return r >= 1 ? `${r.toFixed(1)}x` : `1/${(1 / r).toFixed(1)}`;
}

const note = generateNote(5000);
const half = note.split("\n").slice(0, 500).join("\n");
const bundle = await buildBenchBundle();
const ws = makeWorkspace({ "Big.md": note, "Small.md": "# Small\n\ntext" });
const bridge = await startBridge(bridgePath, distDir);
const { context, page } = await launchBrowser(uiDir, ws.profile, bridge.origin);
page.removeAllListeners("console");
try {
  // Renderer figures in a blank page of the same browser.
  const lab = await context.newPage();
  await lab.goto("about:blank");
  await lab.addScriptTag({ content: bundle });
  const figures = await lab.evaluate(
    ({ note, half }) => {
      const {
        renderMarkdown,
        renderWithEngineOnly,
        renderWithMarkdownIt,
        sanitizeHtml,
      } = window.RenderBench;
      const median = (fn, runs) => {
        const times = [];
        for (let i = 0; i < runs; i++) {
          const t = performance.now();
          fn();
          times.push(performance.now() - t);
        }
        times.sort((a, b) => a - b);
        return times[Math.floor(times.length / 2)];
      };
      const lines = note.split("\n");
      const chunks = [];
      for (let i = 0; i < lines.length; i += 100)
        chunks.push(lines.slice(i, i + 100).join("\n"));
      for (let i = 0; i < 3; i++) {
        renderMarkdown(note, { noCache: true });
        renderWithEngineOnly(note);
        renderWithMarkdownIt(note);
      }
      const chunkHtml = chunks.map((c) => renderMarkdown(c, { noCache: true }));
      const halfHtml = renderMarkdown(half, { noCache: true });
      const perChunk = (fn) =>
        median(() => chunks.forEach((_, i) => fn(i)), 5) / chunks.length;
      return {
        full: median(() => renderMarkdown(note, { noCache: true }), 9),
        engine: median(() => renderWithEngineOnly(note), 9),
        markdownIt: median(() => renderWithMarkdownIt(note), 9),
        cached: median(() => renderMarkdown(note), 9),
        sanitizeChunk: perChunk((i) => sanitizeHtml(chunkHtml[i])),
        renderChunk: perChunk((i) =>
          renderMarkdown(chunks[i], { noCache: true }),
        ),
        sanitizeHalf: median(() => sanitizeHtml(halfHtml), 9),
        renderHalf: median(() => renderMarkdown(half, { noCache: true }), 9),
        sanitizeFull: median(() => sanitizeHtml(chunkHtml.join("")), 3),
      };
    },
    { note, half },
  );
  await lab.close();
  row(
    "renderMarkdown, 5,000 lines",
    figures.full,
    figures.markdownIt,
    "markdown-it alone",
  );
  row(
    "renderMarkdown, 5,000 lines",
    figures.full,
    figures.engine,
    "our engine set-up alone",
  );
  row(
    "renderMarkdown, 5,000 lines, cache hit",
    figures.cached,
    figures.full,
    "cache miss",
  );
  row(
    "sanitise one 100-line chunk",
    figures.sanitizeChunk,
    figures.renderChunk,
    "rendering it",
  );
  row(
    "sanitise a 500-line note",
    figures.sanitizeHalf,
    figures.renderHalf,
    "rendering it",
  );
  row(
    "sanitise 5,000 lines at once",
    figures.sanitizeFull,
    figures.full,
    "rendering them",
  );

  // Opening the tab in the interface, to the first chunk painted.
  await openVaultInApp(page, bridge.address, ws.vault);
  const openTimed = (title) =>
    page.evaluate(
      (title) =>
        new Promise((resolve) => {
          const row = [...document.querySelectorAll(".ws-tree-row")].find(
            (r) => r.textContent.trim() === title,
          );
          performance.mark("bench:open");
          const start = performance.now();
          const observer = new MutationObserver(() => {
            if (
              document.querySelector('.reading-chunk[data-chunk-index="0"] > *')
            ) {
              observer.disconnect();
              requestAnimationFrame(() => {
                performance.mark("bench:painted");
                resolve(performance.now() - start);
              });
            }
          });
          observer.observe(document.body, { subtree: true, childList: true });
          row.click();
        }),
      title,
    );
  // The wall-clock time to the first chunk painted, and the page's main-thread processor time
  // meanwhile (the thread time of its outermost trace events), which a loaded machine stretches
  // far less.
  const openToFirstChunk = async (title) => {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Tracing.start", {
      categories: "toplevel,blink.user_timing",
      transferMode: "ReturnAsStream",
    });
    const wall = await openTimed(title);
    const complete = new Promise((resolve) =>
      cdp.once("Tracing.tracingComplete", resolve),
    );
    await cdp.send("Tracing.end");
    const { stream } = await complete;
    let text = "";
    for (;;) {
      const read = await cdp.send("IO.read", { handle: stream });
      text += read.data;
      if (read.eof) break;
    }
    await cdp.send("IO.close", { handle: stream });
    await cdp.detach();
    const events = JSON.parse(text).traceEvents;
    const from = events.findLast((e) => e.name === "bench:open");
    const to = events.findLast((e) => e.name === "bench:painted");
    const outermost = events
      .filter(
        (e) =>
          e.pid === from.pid &&
          e.tid === from.tid &&
          e.ph === "X" &&
          e.tdur !== undefined &&
          e.ts + e.dur > from.ts &&
          e.ts <= to.ts,
      )
      .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    let processor = 0;
    let end = 0;
    for (const e of outermost) {
      if (e.ts < end) continue;
      end = e.ts + e.dur;
      // The click's own task began before the mark: only its share after it counts.
      processor += e.tdur * (e.ts < from.ts ? (end - from.ts) / e.dur : 1);
    }
    return { wall, processor: processor / 1000 };
  };
  const closeActiveTab = async () => {
    await page.locator(".tab-close-button").first().click();
    await page.locator(".reading-chunk").first().waitFor({ state: "detached" });
  };
  const miss = await openToFirstChunk("Big");
  const id = (await invokeBridge(bridge.address, "list_notes")).find(
    (n) => n.title === "Big",
  ).id;
  await waitUntil(
    async () => (await cachedChunkCount(page, uiDir, id)) !== null,
    "the worker's cache record",
    60_000,
  );
  const hits = [];
  for (let i = 0; i < 3; i++) {
    await closeActiveTab();
    hits.push(await openToFirstChunk("Big"));
  }
  const medianOf = (values) => values.sort((a, b) => a - b)[1];
  const hitWall = medianOf(hits.map((h) => h.wall));
  const hitProcessor = medianOf(hits.map((h) => h.processor));
  row("open the tab to the first chunk, cache miss", miss.wall, null, "");
  row(
    "open the tab to the first chunk, cache hit",
    hitWall,
    miss.wall,
    "cache miss",
  );
  row(
    "open the tab, main-thread processor time, cache miss",
    miss.processor,
    null,
    "",
  );
  row(
    "open the tab, main-thread processor time, cache hit",
    hitProcessor,
    miss.processor,
    "cache miss",
  );
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}

const width = Math.max(...rows.map((r) => r.name.length));
console.log(
  `${"figure".padEnd(width)}  ${"ours".padStart(10)}  ${"peer".padStart(10)}  ratio   peer`,
);
for (const r of rows) {
  console.log(
    `${r.name.padEnd(width)}  ${ms(r.ours).padStart(10)}  ${ms(r.peer).padStart(10)}  ${ratio(r.ours, r.peer).padEnd(6)}  ${r.peerName}`,
  );
}
