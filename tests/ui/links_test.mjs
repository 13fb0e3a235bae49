// Wiki links by one rule in both halves: a link by file name and one by alias name their notes
// in the backlinks panel, the graph, the preview, the editors' marks and a click; an unresolved
// link looks apart in the reading view (the theme's colour) and in live preview (faded).
//
// Run: node links_test.mjs BRIDGE DIST UI_DIR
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

const ws = makeWorkspace({
  "graph-view.md": "# Graph Visualization\n\nNodes and edges.\n",
  "Gamma.md": "---\naliases: [Gamma Alias]\n---\n# Gamma\n\nGamma body.\n",
  "Linker.md":
    "# Linker\n\nBy file name [[graph-view]] here.\n\nBy alias [[Gamma Alias]] here.\n\nNowhere [[No Such Note]] here.\n",
});
const bridge = await startBridge(bridgePath, distDir);
const { context, page } = await launchBrowser(uiDir, ws.profile, bridge.origin);

const { step } = report;
const shot = async (name) => {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/links-${name}.png` });
};

const activeTab = () =>
  page.evaluate(
    () => document.querySelector(".tab.active .tab-title")?.textContent ?? "",
  );
async function openNote(row, tab) {
  await page
    .locator(".ws-tree-row", { hasText: new RegExp(`^\\s*${row}\\s*$`) })
    .first()
    .click();
  await waitUntil(async () => (await activeTab()) === tab, `the tab of ${tab}`);
}
const chooseView = async (label) => {
  await page.getByTitle("More options").first().click();
  await page
    .locator(".view-menu-item")
    .filter({ hasText: label })
    .first()
    .click();
  await page.locator(".view-menu-backdrop").waitFor({ state: "detached" });
};
const reading = page.locator(".reading-view").first();
const readingLink = (target) =>
  reading.locator(`a.wikilink[data-target="${target}"]`).first();

try {
  await openVaultInApp(page, bridge.address, ws.vault);
  const notes = await invokeBridge(bridge.address, "list_notes");
  const id = (title) => notes.find((n) => n.title === title)?.id;

  await step("the backend links by file name and by alias", async () => {
    const graph = await invokeBridge(bridge.address, "get_graph_data");
    const edges = graph.edges
      .filter((e) => e.source === id("Linker"))
      .map((e) => e.target)
      .sort();
    report.check(
      "graph edges from the linking note",
      edges,
      [id("Graph Visualization"), id("Gamma")].sort(),
    );
  });

  await step("reading view: names, colours and the preview", async () => {
    await openNote("Linker", "Linker");
    await readingLink("No Such Note").waitFor();
    const looks = await reading.evaluate((root) =>
      [...root.querySelectorAll("a.wikilink")].map((a) => [
        a.getAttribute("data-target"),
        a.classList.contains("wikilink-unresolved"),
        getComputedStyle(a).color,
      ]),
    );
    const accent = looks[0][2];
    report.check("only the missing target is unresolved", looks, [
      ["graph-view", false, accent],
      ["Gamma Alias", false, accent],
      ["No Such Note", true, "rgb(251, 146, 60)"],
    ]);
    await shot("reading");
    await readingLink("graph-view").hover();
    const preview = page.locator(".link-preview-markdown h1");
    await preview.waitFor();
    report.check(
      "the preview of a file-name link shows its note",
      await preview.innerText(),
      "Graph Visualization",
    );
    await page.mouse.move(5, 5);
  });

  await step("the backlinks panel lists a file-name link", async () => {
    await openNote("graph-view", "Graph Visualization");
    await page
      .getByTitle("Backlinks - notes linking to this note")
      .first()
      .click();
    await page.locator(".ws-link-title").first().waitFor();
    report.check(
      "backlinks of the note linked by file name",
      await page.locator(".ws-link-title").allTextContents(),
      ["Linker"],
    );
  });

  await step("live preview fades the unresolved link only", async () => {
    await openNote("Linker", "Linker");
    await chooseView("Editing");
    await chooseView("Live Preview");
    const rendered = page.locator(
      '.cm-rendered-line a.wikilink[data-target="No Such Note"]',
    );
    await rendered.waitFor();
    const opacities = await page.evaluate(() =>
      [...document.querySelectorAll(".cm-rendered-line a.wikilink")].map(
        (a) => [a.getAttribute("data-target"), getComputedStyle(a).opacity],
      ),
    );
    report.check("rendered links' opacity", opacities, [
      ["graph-view", "1"],
      ["Gamma Alias", "1"],
      ["No Such Note", "0.6"],
    ]);
    await shot("live-preview");
  });

  await step(
    "source: an alias link is marked resolved and followed",
    async () => {
      await chooseView("Source");
      const alias = page.locator(".cm-wikilink", {
        hasText: "[[Gamma Alias]]",
      });
      await alias.first().waitFor();
      report.check(
        "marks of the three links",
        await page.evaluate(() =>
          [...document.querySelectorAll(".cm-wikilink")].map((e) => [
            e.textContent,
            e.classList.contains("cm-wikilink-unresolved"),
          ]),
        ),
        [
          ["[[graph-view]]", false],
          ["[[Gamma Alias]]", false],
          ["[[No Such Note]]", true],
        ],
      );
      await alias.first().click({ modifiers: ["Control"] });
      await waitUntil(
        async () => (await activeTab()) === "Gamma",
        "the alias link to open its note",
      );
      report.check(
        "the click opens the aliased note",
        await activeTab(),
        "Gamma",
      );
    },
  );
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
