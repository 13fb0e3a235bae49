// The graph view in headless Chromium against tessary-bridge on a small vault: counts, filter,
// local mode, path finding, opening a note, both exports and repeated showing of the view.
import { readFileSync } from "node:fs";
import { PNG_SIGNATURE, decodePng, distinctColours } from "./png.mjs";
import {
  createReporter,
  graphLayoutSettled,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  settled,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

// Two components: alpha -> beta -> gamma -> delta with beta <-> gamma both ways and a self-loop
// on delta; epsilon <-> zeta; an orphan. Four note types.
const workspace = makeWorkspace({
  "alpha.md": "---\ntype: hub\n---\n# Alpha\n\n[[Beta]]\n",
  "beta.md": "---\ntype: concept\n---\n# Beta\n\n[[Gamma]]\n",
  "gamma.md": "---\ntype: project\n---\n# Gamma\n\n[[Beta]] [[Delta]]\n",
  "delta.md": "# Delta\n\n[[Delta]]\n",
  "epsilon.md": "# Epsilon\n\n[[Zeta]]\n",
  "zeta.md": "# Zeta\n\n[[Epsilon]]\n",
  "lonely.md": "# Lonely\n\nNo links here.\n",
});

const bridge = await startBridge(bridgePath, distDir);
let browser = null;
try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page, foreignRequests } = browser;
  await openVaultInApp(page, bridge.address, workspace.vault);
  const data = await invokeBridge(bridge.address, "get_graph_data");
  const idOf = (title) => data.nodes.find((node) => node.label === title).id;

  const openGraph = async () => {
    await page.getByRole("button", { name: "Graph View" }).click();
    await page.locator(".graph-view").waitFor();
  };
  const statusText = () => page.locator(".graph-status-counts").innerText();
  await openGraph();
  await waitUntil(
    async () => (await statusText()).includes("nodes"),
    "the status line",
  );
  report.check(
    "status line counts nodes, edges and orphans",
    await statusText(),
    "7 nodes • 7 edges • 1 orphan",
  );

  // Filter: 300 ms after the last keystroke.
  await page.getByTitle("Search nodes").click();
  await page.getByPlaceholder("Filter nodes...").fill("ta");
  report.check(
    "filter count line",
    await settled(
      () => page.locator(".graph-filter-count").innerText(),
      (text) => text === "3 of 7 nodes match",
    ),
    "3 of 7 nodes match",
  );
  await page.getByTitle("Search nodes").click();

  // Path finding through the read-only probe of drawn node positions.
  const clickNode = async (id) => {
    const point = await waitUntil(
      () =>
        page.evaluate(
          (nodeId) => window.tessaryProbes?.graph?.nodePosition(nodeId) ?? null,
          id,
        ),
      "a drawn node",
    );
    const box = await page.locator(".graph-canvas").boundingBox();
    await page.mouse.click(box.x + point.x, box.y + point.y);
  };
  // Let the layout settle so nodes stay where the probe says.
  await graphLayoutSettled(page);
  const pathBar = () => page.locator(".graph-path-bar span").innerText();
  const findPath = async (from, to) => {
    await page.getByTitle("Find path between nodes").click();
    report.check(
      `path bar asks for a start (${from})`,
      await pathBar(),
      "Click on start node",
    );
    await clickNode(idOf(from));
    report.check(
      `path bar asks for an end (${from})`,
      await pathBar(),
      `Select end node (from: ${from})`,
    );
    await clickNode(idOf(to));
    await waitUntil(
      async () =>
        !(await pathBar()).startsWith("Select") &&
        !(await pathBar()).startsWith("Finding"),
      "the path",
    );
    const text = await pathBar();
    await page.getByTitle("Clear path").first().click();
    return text;
  };
  report.check(
    "a path with one note between",
    await findPath("Alpha", "Gamma"),
    "Path: Alpha → 1 hops → Gamma",
  );
  report.check(
    "directly linked notes",
    await findPath("Epsilon", "Zeta"),
    "Path: Epsilon → 0 hops → Zeta",
  );
  report.check(
    "no path between components",
    await findPath("Alpha", "Zeta"),
    "No path found between Alpha and Zeta",
  );

  // Exports.
  await page.getByTitle("Export graph").click();
  const [jsonDownload] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("menuitem", { name: "Export as JSON" }).click(),
  ]);
  report.check(
    "JSON export is the graph indented by two",
    readFileSync(await jsonDownload.path(), "utf8"),
    JSON.stringify(data, null, 2),
  );
  await page.getByTitle("Export graph").click();
  const [pngDownload] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("menuitem", { name: "Export as PNG" }).click(),
  ]);
  const png = readFileSync(await pngDownload.path());
  report.check(
    "PNG export is a PNG",
    png.subarray(0, 8).equals(PNG_SIGNATURE),
    true,
  );
  report.check("PNG export is not one colour", distinctColours(png) > 2, true);
  await page.screenshot({ path: `${workspace.root}/../tessary-graph.png` });

  // Pointing at a node dims every note that shares no edge with it: Delta (which the filter
  // still in force leaves bright) turns darker while Beta is hovered.
  const brightnessAt = async (id) => {
    const point = await page.evaluate(
      (nodeId) => window.tessaryProbes?.graph?.nodePosition(nodeId) ?? null,
      id,
    );
    const box = await page.locator(".graph-canvas").boundingBox();
    const shot = decodePng(
      await page.screenshot({
        clip: {
          x: box.x + point.x - 1,
          y: box.y + point.y - 1,
          width: 3,
          height: 3,
        },
      }),
    );
    const centre = (shot.width + 1) * shot.channels;
    return (
      shot.pixels[centre] + shot.pixels[centre + 1] + shot.pixels[centre + 2]
    );
  };
  const deltaPlain = await brightnessAt(idOf("Delta"));
  const beta = await page.evaluate(
    (nodeId) => window.tessaryProbes?.graph?.nodePosition(nodeId) ?? null,
    idOf("Beta"),
  );
  const canvasBox = await page.locator(".graph-canvas").boundingBox();
  await page.mouse.move(canvasBox.x + beta.x, canvasBox.y + beta.y);
  await waitUntil(
    async () => (await page.locator(".graph-tooltip").count()) === 1,
    "the tooltip",
  );
  const deltaDimmed = await settled(
    () => brightnessAt(idOf("Delta")),
    (brightness) => brightness < deltaPlain * 0.6,
  );
  report.check(
    "hover dims the notes it does not touch",
    deltaDimmed < deltaPlain * 0.6,
    true,
  );
  await page.mouse.move(canvasBox.x + 2, canvasBox.y + 2);

  // Clicking a node outside path mode opens the note and returns to the editor.
  await clickNode(idOf("Beta"));
  await page.locator(".graph-view").waitFor({ state: "detached" });
  report.check(
    "a click opens the note in a tab",
    (await page.locator(".tab-bar").getByText("Beta").count()) > 0,
    true,
  );

  // Local mode at depth 1 around the active note (Beta): Alpha, Beta, Gamma.
  await openGraph();
  await page.getByTitle("Show notes around current note").click();
  await page.getByRole("button", { name: "1", exact: true }).click();
  await waitUntil(
    async () =>
      (await page.evaluate(() =>
        window.tessaryProbes?.graph?.drawnNodeCount(),
      )) === 3,
    "the neighbourhood at depth 1",
  );
  report.check(
    "local depth 1 draws the neighbourhood",
    await page.evaluate(() => window.tessaryProbes.graph.drawnNodeCount()),
    3,
  );

  // Showing the view again and again keeps drawing (an even number of toggles: shown again).
  for (let i = 0; i < 30; i++) {
    await page.getByRole("button", { name: "Graph View" }).click();
  }
  await page.locator(".graph-view").waitFor();
  await page.getByTitle("Show all notes").click();
  await waitUntil(
    async () =>
      (await page.evaluate(() =>
        window.tessaryProbes?.graph?.drawnNodeCount(),
      )) === 7,
    "drawing after toggles",
  );
  report.check(
    "30 toggles later the view still draws",
    await page.evaluate(() => window.tessaryProbes.graph.drawnNodeCount()),
    7,
  );
  report.check("no request left the bridge's origin", foreignRequests, []);
} catch (error) {
  report.fail("graph view journey", error);
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
report.summary();
