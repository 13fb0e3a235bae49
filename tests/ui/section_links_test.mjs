// What a note is called and what a link names, on lines from real vaults: block markers and a
// tag line title no note, a link to a heading names its note in the backend and the page, and
// a click on it opens the note at that heading.
//
// Run: node section_links_test.mjs BRIDGE DIST UI_DIR
import {
  createReporter,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const SHOTS = process.env.TESSARY_UI_SHOTS ?? null;

const filler = Array.from(
  { length: 120 },
  (_, i) => `Line ${i} of the overview.`,
).join("\n\n");
const ws = makeWorkspace({
  "Queries.md": `# Queries\n\n${filler}\n\n## Examples\n\nThe examples.\n\n${filler}\n`,
  "Query.md":
    '#+BEGIN_QUERY\n{:title "open tasks"}\n#+END_QUERY\n\nSee [[Queries]], [[Queries#Examples]] and [[#Local]].\n\n## Local\n',
  "Tagged.md": "#project\n\n```sh\n# install the tools\n```\n",
});
const bridge = await startBridge(bridgePath, distDir);
const { context, page } = await launchBrowser(uiDir, ws.profile, bridge.origin);

const { step } = report;
const activeTab = () =>
  page.evaluate(
    () => document.querySelector(".tab.active .tab-title")?.textContent ?? "",
  );
const reading = page.locator(".reading-view").first();

try {
  await openVaultInApp(page, bridge.address, ws.vault);
  const notes = await invokeBridge(bridge.address, "list_notes");
  const id = (title) => notes.find((n) => n.title === title)?.id;

  await step("titles come from headings only", async () => {
    report.check("the notes' titles", notes.map((n) => n.title).sort(), [
      "Queries",
      "Query",
      "Tagged",
    ]);
  });

  await step("the backend links the note before the section", async () => {
    const graph = await invokeBridge(bridge.address, "get_graph_data");
    report.check(
      "edges from the linking note",
      graph.edges
        .filter((e) => e.source === id("Query"))
        .map((e) => e.target)
        .sort(),
      [id("Queries"), id("Query")].sort(),
    );
  });

  await step(
    "a heading link is resolved and opens at its heading",
    async () => {
      await page
        .locator(".ws-tree-row", { hasText: /^\s*Query\s*$/ })
        .first()
        .click();
      await waitUntil(
        async () => (await activeTab()) === "Query",
        "the tab of Query",
      );
      const link = reading
        .locator('a.wikilink[data-target="Queries#Examples"]')
        .first();
      await link.waitFor();
      report.check(
        "unresolved marks",
        await reading.evaluate((root) =>
          [...root.querySelectorAll("a.wikilink")].map((a) => [
            a.getAttribute("data-target"),
            a.classList.contains("wikilink-unresolved"),
          ]),
        ),
        [
          ["Queries", false],
          ["Queries#Examples", false],
          ["#Local", false],
        ],
      );
      await link.click();
      await waitUntil(
        async () => (await activeTab()) === "Queries",
        "the tab of Queries",
      );
      const inView = () =>
        reading.evaluate((root) => {
          const heading = [...root.querySelectorAll("h2")].find(
            (h) => h.textContent.trim() === "Examples",
          );
          if (!heading) return false;
          const box = heading.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight;
        });
      report.check(
        "the Examples heading is shown",
        await waitUntil(inView, "the heading to come into view").catch(
          () => false,
        ),
        true,
      );
      if (SHOTS) await page.screenshot({ path: `${SHOTS}/section-link.png` });
    },
  );
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
