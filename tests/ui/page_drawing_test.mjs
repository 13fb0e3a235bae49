// Faults that showed only on a real page, each on a small vault where it is visible: plugins
// after a reload with a trimmed enabled list, Escape in the settings dialog after a plugin's
// switch, the graph's status line and labels, flowchart labels, a link preview after its link
// was followed, the editors' markdown colours, and a light callout of a type without colours.
import {
  createReporter,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

const LEAVES = Array.from(
  { length: 20 },
  (_, i) => `Leaf ${String(i + 1).padStart(2, "0")}`,
);
const files = {
  // A hub whose leaves the layout packs close together: their labels overlap.
  "Hub.md": `# Hub\n\n${LEAVES.map((leaf) => `[[${leaf}]]`).join(" ")}\n`,
  "Flow.md": [
    "# Flow",
    "",
    "See [[Target]] for more.",
    "",
    "```mermaid",
    "graph TD; Start-->Middle; Start-->Finish;",
    "```",
    "",
    "```mermaid",
    'graph TD; A["<img src=x onerror=window.__pwned=1> Bad"]-->B["<script>window.__pwned=2</script> Worse"]',
    "```",
    "",
    "> [!custom-kind] Plain",
    "> A callout of a type without colours.",
    "",
  ].join("\n"),
  "Target.md": "# Target\n\nTarget body.\n",
  "Styled.md": "# Big heading\n\nSome text.\n",
};
for (const leaf of LEAVES) files[`${leaf}.md`] = `# ${leaf}\n`;
const workspace = makeWorkspace(files);
const TAGS_PLUGIN = "Tags";
const PLUGIN_IDS = [
  "core-commands",
  "core-search",
  "core-files",
  "core-graph",
  "core-backlinks",
  "core-outline",
  "core-tags",
  "core-properties",
  "core-breadcrumb",
  "core-wikilinks",
];

const bridge = await startBridge(bridgePath, distDir);
let browser = null;

const { step } = report;

try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page } = browser;
  const shot = (name) =>
    page.screenshot({ path: `${workspace.root}/../tessary-page-drawing-${name}.png` });
  const storedPlugins = () =>
    page.evaluate(() =>
      JSON.parse(localStorage.getItem("tessary:enabled-plugins") ?? "null"),
    );

  await step(
    "every plugin starts, whatever the stored list holds",
    async () => {
      await page.goto(bridge.address, { waitUntil: "domcontentloaded" });
      await page.getByRole("button", { name: "Open Vault" }).waitFor();
      await page.evaluate(() =>
        localStorage.setItem(
          "tessary:enabled-plugins",
          JSON.stringify(["core-files", "core-commands"]),
        ),
      );
      await page.reload({ waitUntil: "domcontentloaded" });
      await page.getByRole("button", { name: "Open Vault" }).waitFor();
      await waitUntil(
        async () => (await storedPlugins())?.length === 10,
        "the enabled list rewritten",
      );
      report.check(
        "the enabled list names all ten in registration order",
        await storedPlugins(),
        PLUGIN_IDS,
      );
    },
  );

  await openVaultInApp(page, bridge.address, workspace.vault);
  // `tab`: the title the note's tab shows (its first heading's).
  const openNote = async (title, tab = title) => {
    await page
      .locator(".ws-tree-row", { hasText: new RegExp(`^\\s*${title}\\s*$`) })
      .first()
      .click();
    await waitUntil(
      async () =>
        (
          await page
            .locator(".tab.active .tab-title")
            .textContent()
            .catch(() => "")
        ).includes(tab),
      `the tab of ${title}`,
    );
  };

  // A dialog left open by a failed step would cover the next ones: a press on its dark
  // background closes it.
  const closeSettings = async () => {
    if ((await page.locator(".settings-dialog").count()) === 0) return;
    await page.mouse.click(5, 5);
    await page.locator(".settings-dialog").waitFor({ state: "detached" });
  };

  await step(
    "settings: plugins shown enabled, Escape after a switch",
    async () => {
      await page.keyboard.press("Control+,");
      await page.locator('.settings-nav-item[data-section="plugins"]').click();
      report.check(
        "the plugin list counts ten enabled",
        await page.locator(".plugin-count").innerText(),
        "10 of 10 plugins enabled",
      );
      report.check(
        "the dialog's background is blurred",
        await page
          .locator(".settings-overlay")
          .evaluate((el) => getComputedStyle(el).backdropFilter),
        "blur(6px)",
      );
      const card = () =>
        page.locator(".plugin-card", {
          has: page.locator(".plugin-name", { hasText: TAGS_PLUGIN }),
        });
      for (const expected of ["Disabled", "Enabled"]) {
        await card().locator(".switch").first().click();
        await card().locator(".plugin-state", { hasText: expected }).waitFor();
      }
      await page.keyboard.press("Escape");
      await page.locator(".settings-dialog").waitFor({ state: "detached" });
      report.check(
        "Escape after a plugin's switch closes the dialog",
        await page.locator(".settings-dialog").count(),
        0,
      );

      await page.keyboard.press("Control+,");
      await page.locator('.settings-nav-item[data-section="hotkeys"]').click();
      await page.locator(".settings-content .hotkey-recorder").first().click();
      await page.locator(".hotkey-recorder.recording").waitFor();
      await page.keyboard.press("Escape");
      await page
        .locator(".hotkey-recorder.recording")
        .waitFor({ state: "detached" });
      report.check(
        "Escape while a hotkey is recorded keeps the dialog",
        await page.locator(".settings-dialog").count(),
        1,
      );
      await page.keyboard.press("Escape");
      await page.locator(".settings-dialog").waitFor({ state: "detached" });
    },
  );
  await closeSettings();

  await step(
    "graph: status line follows the data; every label drawn",
    async () => {
      await openNote("Target");
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor();
      const status = () => page.locator(".graph-status-counts").innerText();
      const statusBecomes = (text) =>
        waitUntil(
          async () => (await status()) === text,
          `the status "${text}"`,
        );
      // Hub, 20 leaves, Flow, Target, Styled; Styled links nowhere.
      await statusBecomes("24 nodes • 21 edges • 1 orphan");
      report.check(
        "full graph",
        await status(),
        "24 nodes • 21 edges • 1 orphan",
      );

      await waitUntil(
        () =>
          page.evaluate(
            () => window.tessaryProbes?.graph?.layoutRunning() === false,
          ),
        "the layout to settle",
      );
      // Zooming out step by step brings the nodes closer on screen until the labels fade:
      // at every zoom before that, labels are drawn where they have room, none covering
      // another.
      const probe = () =>
        page.evaluate(() => ({
          zoom: window.tessaryProbes.graph.zoom(),
          drawn: window.tessaryProbes.graph.drawnNodeCount(),
          labelled: window.tessaryProbes.graph.visibleLabels().length,
          boxes: window.tessaryProbes.graph.labelLooks(),
        }));
      const covering = (boxes) =>
        boxes.flatMap((a, i) =>
          boxes
            .slice(i + 1)
            .filter(
              (b) =>
                a.left < b.left + b.width &&
                b.left < a.left + a.width &&
                a.top < b.top + b.height &&
                b.top < a.top + a.height,
            )
            .map((b) => `${a.label} and ${b.label} at zoom`),
        );
      const settled = async () => {
        let last = await probe();
        return waitUntil(async () => {
          const now = await probe();
          const still =
            now.zoom === last.zoom && now.labelled === last.labelled;
          last = now;
          return still && now;
        }, "the camera to rest");
      };
      await page.getByTitle("Fit to view").click();
      const box = await page.locator(".graph-canvas").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await settled();
      await shot("graph");
      const missing = [];
      let shownSteps = 0;
      for (let i = 0; i < 12; i++) {
        const state = await settled();
        if (state.labelled === 0) break;
        shownSteps += 1;
        for (const pair of covering(state.boxes))
          missing.push(`${pair} ${state.zoom.toFixed(2)}`);
        await page.mouse.wheel(0, 120);
      }
      report.check(
        "above the fade threshold labels are drawn, none covering another",
        { covering: missing, zoomedOut: shownSteps > 1 },
        { covering: [], zoomedOut: true },
      );
      await page.getByTitle("Fit to view").click();

      await invokeBridge(bridge.address, "create_note", {
        title: "Fresh",
        content: "# Fresh\n",
      });
      await page.getByTitle("Refresh graph").click();
      await statusBecomes("25 nodes • 21 edges • 2 orphans");
      report.check(
        "after a refresh",
        await status(),
        "25 nodes • 21 edges • 2 orphans",
      );

      await page.getByTitle("Show notes around current note").click();
      await page.getByRole("button", { name: "1", exact: true }).click();
      await statusBecomes("2 nodes • 1 edges");
      report.check(
        "local, depth 1 around Target",
        await status(),
        "2 nodes • 1 edges",
      );
      report.check(
        "the status line counts what is drawn",
        await page.evaluate(() => window.tessaryProbes.graph.drawnNodeCount()),
        2,
      );
      await page.getByTitle("Show all notes").click();
      await statusBecomes("25 nodes • 21 edges • 2 orphans");
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor({ state: "detached" });
    },
  );

  const view = page.locator(".reading-view").first();
  await step("flowchart labels drawn, hostile labels inert", async () => {
    await openNote("Flow");
    await waitUntil(
      async () => (await view.locator(".mermaid-rendered svg").count()) === 2,
      "both diagrams drawn",
    );
    const labelsOf = (nth) =>
      view
        .locator(".mermaid-rendered")
        .nth(nth)
        .evaluate((el) =>
          [...el.querySelectorAll(".nodeLabel")]
            .map((label) => label.textContent.trim())
            .sort(),
        );
    report.check("the flowchart's labels", await labelsOf(0), [
      "Finish",
      "Middle",
      "Start",
    ]);
    const hostile = await view
      .locator(".mermaid-rendered")
      .nth(1)
      .evaluate((el) => ({
        elements: el.querySelectorAll("img, script, iframe, [onerror]").length,
        text: el.textContent.includes("Worse"),
      }));
    report.check("a hostile label keeps its text as text", hostile, {
      elements: 0,
      text: true,
    });
    report.check(
      "no handler of a label ran",
      await page.evaluate(() => window.__pwned ?? null),
      null,
    );
    await view.locator(".mermaid-rendered").first().scrollIntoViewIfNeeded();
    await shot("flowchart");

    await page.evaluate(() =>
      document.documentElement.setAttribute("data-theme", "light"),
    );
    report.check(
      "a light callout of a type without colours",
      await view
        .locator(".callout-custom-kind")
        .evaluate((el) => getComputedStyle(el).backgroundColor),
      "rgba(68, 138, 255, 0.12)",
    );
    await page.evaluate(() =>
      document.documentElement.setAttribute("data-theme", "dark"),
    );
  });

  await step("a preview goes when its link is followed", async () => {
    const link = view.locator(".wikilink", { hasText: "Target" }).first();
    await link.hover();
    await page.locator(".link-preview-popup").waitFor();
    await link.click();
    await waitUntil(
      async () => (await view.locator("h1").first().innerText()) === "Target",
      "the followed note shown",
    );
    await page.mouse.move(700, 600);
    // Past the hover and hide delays: nothing is left to close it later.
    await sleep(600);
    report.check(
      "no preview left after following its link",
      await page.locator(".link-preview-popup").count(),
      0,
    );
  });

  await step("both editors colour a heading as the theme says", async () => {
    await openNote("Styled", "Big heading");
    const heading = async (editor) => {
      await page.locator(`${editor} .cm-header-1`).first().waitFor();
      return page.evaluate((scope) => {
        const header = document.querySelector(`${scope} .cm-header-1`);
        const content = document.querySelector(`${scope} .cm-content`);
        const style = getComputedStyle(header);
        const size =
          parseFloat(style.fontSize) /
          parseFloat(getComputedStyle(content).fontSize);
        return {
          color: style.color,
          weight: style.fontWeight,
          size: Math.round(size * 100) / 100,
          underline: style.textDecorationLine,
          activeLine: getComputedStyle(
            document.querySelector(`${scope} .cm-activeLine`),
          ).backgroundColor,
          activeGutter: getComputedStyle(
            document.querySelector(`${scope} .cm-activeLineGutter`),
          ).backgroundColor,
        };
      }, editor);
    };
    const expected = {
      color: "rgb(86, 156, 214)",
      weight: "700",
      size: 1.6,
      underline: "none",
      activeLine: "rgb(45, 45, 48)",
      activeGutter: "rgb(45, 45, 48)",
    };
    await page.keyboard.press("Control+e");
    await page.locator(".live-preview-editor .cm-editor").waitFor();
    report.check(
      "live preview heading",
      await heading(".live-preview-editor"),
      expected,
    );
    await shot("live-preview");
    await page.getByTitle("More options").click();
    await page.locator(".view-menu-item").filter({ hasText: "Source" }).click();
    await page.locator(".source-editor .cm-editor").waitFor();
    await page.locator(".source-editor .cm-line").first().click();
    report.check(
      "source editor heading",
      await heading(".source-editor"),
      expected,
    );
    await shot("source");
  });
} catch (error) {
  report.fail("page drawing journey", error);
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
report.summary();
