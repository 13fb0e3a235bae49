// How long notes of awkward shapes hold the page: a table of 250 columns by 200 rows, one of
// 1,000 by 200, and one line of 80,000 wiki links, each opened from the file tree into the
// reading view and then scrolled through, in headless Chromium through tessary-bridge. Prints,
// per note, the longest task the page ran (by the browser's long-task entries, 50 ms and
// more), how many tasks took over 300 ms, and how long the tab took to show the note's first
// content.
//
// Usage: node bench/ui/shapes_bench.mjs BRIDGE DIST UI_DIR
// (DIST is a built interface: cd ui && npx vite build --outDir DIST)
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
const SCROLL_STEPS = 5;

function table(columns, rows) {
  const row = (cell) =>
    `|${Array.from({ length: columns }, (_, c) => ` ${cell(c)} `).join("|")}|`;
  return [
    row((c) => `h${c}`),
    row(() => "---"),
    ...Array.from({ length: rows }, (_, r) => row((c) => `${r}${c}`)),
  ].join("\n");
}
const links = (n) =>
  Array.from({ length: n }, (_, i) => `[[Note ${i}]]`).join(" ");

const SHAPES = {
  "Table 250x200": table(250, 200),
  "Table 1000x200": table(1000, 200),
  "Links 80000": links(80000),
};
const files = { "Small.md": "# Small\n" };
for (const [title, body] of Object.entries(SHAPES))
  files[`${title}.md`] = `# ${title}\n\n${body}\n`;

const workspace = makeWorkspace(files);
const bridge = await startBridge(bridgePath, distDir);
let browser = null;
try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page } = browser;
  await openVaultInApp(page, bridge.address, workspace.vault);
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        window.__longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
  const row = (path) => page.locator(`.ws-tree-row[data-path="${path}"]`);
  console.log("note | longest task ms | tasks over 300 ms | first content ms");
  for (const title of Object.keys(SHAPES)) {
    await row("Small.md").click();
    await sleep(1500);
    await page.evaluate(() => (window.__longTasks = []));
    const started = Date.now();
    await row(`${title}.md`).click();
    await waitUntil(
      () =>
        page.evaluate(
          (name) =>
            document.querySelector(".tab.active .tab-title")?.textContent ===
              name &&
            document.querySelector(
              ".reading-view table, .reading-view .wikilink",
            ) !== null,
          title,
        ),
      `the first content of ${title}`,
      600_000,
    );
    const shown = Date.now() - started;
    for (let i = 0; i < SCROLL_STEPS; i++) {
      await page.evaluate(() => {
        document.querySelector(".editor-content").scrollTop += 2000;
      });
      await sleep(600);
    }
    await sleep(1000);
    const tasks = await page.evaluate(() => window.__longTasks);
    console.log(
      `${title} | ${Math.round(Math.max(0, ...tasks))} | ${tasks.filter((t) => t > 300).length} | ${shown}`,
    );
  }
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
