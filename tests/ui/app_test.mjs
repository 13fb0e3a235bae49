// The whole application through tessary-bridge, as a first-time user meets it: open a vault
// from the folder dialog, quick-open and edit a note, follow a wiki link, see backlinks and
// the outline, create and delete notes, search, open the graph, change theme and language,
// and reload. The files on disk are checked after each change, and no request may leave the
// bridge's origin.
import { readdirSync } from "node:fs";
import {
  createReporter,
  launchBrowser,
  makeWorkspace,
  settled,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const SHOTS = process.env.TESSARY_UI_SHOTS ?? null;

const workspace = makeWorkspace({
  "Alpha.md":
    "# Alpha\n\nAlpha links to [[Beta]] and [[Nowhere]].\n\n## Details\n\nSome #topic text.\n",
  "notes/Beta.md":
    "---\ntags: [reference]\n---\n# Beta\n\nBeta points back to [[Alpha]].\n\n## Beta section\n",
  "notes/Gamma.md": "# Gamma\n\nGamma links to [[Beta]].\n",
});

async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/app-${name}.png` });
}

const { step } = report;

const mdFiles = (dir = workspace.vault, prefix = "") =>
  readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    if (entry.name.startsWith(".")) return [];
    const path = prefix + entry.name;
    if (entry.isDirectory()) return mdFiles(`${dir}/${entry.name}`, `${path}/`);
    return entry.name.endsWith(".md") ? [path] : [];
  });

const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  workspace.profile,
  bridge.origin,
);
const alerts = [];
page.on("dialog", async (dialog) => {
  if (dialog.type() === "prompt") await dialog.accept(workspace.vault);
  else if (dialog.type() === "confirm") await dialog.accept();
  else {
    alerts.push(dialog.message());
    await dialog.accept();
  }
});

let journeyFile = "";
const pluginSetting = () =>
  page.evaluate(
    () =>
      JSON.parse(localStorage.getItem("tessary:plugin-settings") ?? "{}")[
        "core-breadcrumb"
      ],
  );
const treeRow = (name) =>
  page.locator(".ws-tree-row", {
    has: page.locator(".ws-tree-name", { hasText: name }),
  });

try {
  await page.goto(bridge.address);

  await step(
    "the ten plugins start and the sidebar shows the file explorer",
    async () => {
      await page.getByRole("button", { name: "Open Vault" }).waitFor();
      const states = await page.evaluate(() =>
        JSON.parse(localStorage.getItem("tessary:enabled-plugins") ?? "[]"),
      );
      report.check("enabled plugins stored", states.length, 10);
      await shot(page, "01-start");
    },
  );

  await step("Mod-n without a vault alerts", async () => {
    await page.keyboard.press("Control+n");
    await waitUntil(() => alerts.length > 0, "the alert");
    report.check(
      "alert text",
      alerts[0],
      'Please open a vault first (click "Open Vault" in the sidebar)',
    );
    report.check(
      "no dialog",
      await page.getByText("Create New Note").count(),
      0,
    );
  });

  await step(
    "open a vault from the folder dialog and see indexing finish",
    async () => {
      await page.getByRole("button", { name: "Open Vault" }).click();
      await treeRow("Alpha").waitFor();
      await page.getByText("Saved").first().waitFor();
      report.check(
        "tree shows the notes",
        await page.locator(".ws-tree-name").allInnerTexts(),
        ["vault", "notes", "Beta", "Gamma", "Alpha"],
      );
      await shot(page, "02-vault");
    },
  );

  await step("quick-open a note and edit it in live preview", async () => {
    await page.keyboard.press("Control+k");
    const input = page.getByPlaceholder(
      "Search notes or type > for commands...",
    );
    await input.fill("Alph");
    await page
      .locator(".ws-palette-item")
      .filter({ hasText: "Alpha" })
      .first()
      .click();
    await page.locator(".reading-view").first().waitFor();
    await page.keyboard.press("Control+e");
    const editor = page.locator(".cm-content").first();
    await editor.waitFor();
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\nA line typed in live preview. See [[Gam");
    const option = page
      .locator(".cm-tooltip-autocomplete li")
      .filter({ hasText: "Gamma" });
    await option.first().waitFor();
    await shot(page, "03-editing");
    // The list is first drawn for the text typed so far ("[[G" may match more notes) and
    // narrows as the rest of the keys arrive.
    report.check(
      "completion offers the matching note",
      await settled(
        () => page.locator(".cm-tooltip-autocomplete li").count(),
        (count) => count === 1,
      ),
      1,
    );
    // The auto-save of the half-typed link lands first: a completion list being asked again
    // as that save's answers arrive does not accept Enter for that moment.
    await waitUntil(
      () => workspace.read("Alpha.md").includes("See [[Gam"),
      "the first save",
    );
    await sleep(500);
    await page.keyboard.press("Enter");
    await page.keyboard.type(".");
    await waitUntil(
      () => workspace.read("Alpha.md").includes("See [[Gamma]]."),
      "the save",
    ).catch((error) => {
      throw new Error(
        `${error.message}; the file holds ${JSON.stringify(workspace.read("Alpha.md"))}`,
      );
    });
    report.check(
      "edit reached the disk",
      workspace
        .read("Alpha.md")
        .endsWith("A line typed in live preview. See [[Gamma]]."),
      true,
    );
  });

  await step(
    "Mod-click a wiki link, then see backlinks and the outline",
    async () => {
      // The line shows rendered in live preview: its link is the rendered one.
      await page.locator(".cm-content .cm-line").last().click();
      const link = page
        .locator(".cm-content a.wikilink", { hasText: "Beta" })
        .first();
      await link.click({ modifiers: ["Control"] });
      await waitUntil(
        async () =>
          (await page.locator(".cm-content").first().innerText()).includes(
            "Beta points back",
          ),
        "Beta to open",
      );
      await page
        .getByTitle("Backlinks - notes linking to this note")
        .first()
        .click();
      await page
        .locator(".ws-right-panel, .ws-rightpanel, aside")
        .getByText("Gamma")
        .first()
        .waitFor();
      const panelText = await page
        .locator(".ws-right-panel, .ws-rightpanel, aside")
        .last()
        .innerText();
      report.check(
        "backlinks list Alpha and Gamma",
        panelText.includes("Alpha") && panelText.includes("Gamma"),
        true,
      );
      await page.getByTitle("Document outline (headings)").first().click();
      await page.locator("[data-heading-line]").first().waitFor();
      report.check(
        "outline headings",
        await page
          .locator("[data-heading-line]")
          .allInnerTexts()
          .then((t) => t.map((s) => s.replace(/\s+/g, " ").trim())),
        ["H1 Beta", "H2 Beta section"],
      );
      await shot(page, "04-links");
    },
  );

  await step(
    "in the source editor, links are marked and Mod-click follows them",
    async () => {
      await page.keyboard.press("Control+o");
      await page.locator(".ws-palette-input").fill("Gamma");
      await page
        .locator(".ws-palette-item")
        .filter({ hasText: "Gamma" })
        .first()
        .click();
      await page.locator(".reading-view").first().waitFor();
      await page.keyboard.press("Control+e");
      await page.locator(".cm-content").first().waitFor();
      await page.getByTitle("More options").click();
      await page.locator(".view-menu-item", { hasText: "Source" }).click();
      const marks = page.locator(".cm-content .cm-wikilink");
      await marks.first().waitFor();
      report.check(
        "source marks",
        await marks.evaluateAll((els) =>
          els.map((e) => [e.textContent, e.className]),
        ),
        [["[[Beta]]", "cm-wikilink"]],
      );
      await marks.first().click({ modifiers: ["Control"] });
      await waitUntil(
        async () =>
          (await page.locator(".cm-content").first().innerText()).includes(
            "Beta points back",
          ),
        "Beta to open from the source editor",
      );
      await shot(page, "05-source");
    },
  );

  await step("create a note from the dialog", async () => {
    const before = mdFiles();
    await page.keyboard.press("Control+n");
    await page.getByText("Create New Note").waitFor();
    await page.getByPlaceholder("Note title...").last().fill("Journey note");
    await shot(page, "06-new-note");
    await page.keyboard.press("Enter");
    await page.getByText("Create New Note").waitFor({ state: "detached" });
    const added = await waitUntil(() => {
      const files = mdFiles().filter((f) => !before.includes(f));
      return files.length > 0 && files;
    }, "the new file");
    report.check(
      "one new file at the vault root",
      added.length === 1 && !added[0].includes("/"),
      true,
    );
    report.check(
      "it holds the backend's default text",
      workspace.read(added[0]).includes("Journey note"),
      true,
    );
    journeyFile = added[0];
    await treeRow(journeyFile.replace(/\.md$/, "")).waitFor();
    report.check(
      "it opened in a tab",
      await page
        .locator(".cm-content, .reading-view")
        .first()
        .innerText()
        .then((t) => t.includes("Journey note")),
      true,
    );
  });

  await step(
    "delete a note from the menu and see it leave the tree",
    async () => {
      const row = treeRow(journeyFile.replace(/\.md$/, ""));
      await row.click({ button: "right" });
      await shot(page, "07-menu");
      await page.locator(".context-menu-item", { hasText: "Delete" }).click();
      await row.waitFor({ state: "detached" });
      report.check("file removed", workspace.exists(journeyFile), false);
      report.check(
        "its tab closed",
        await page.getByText("Journey note").count(),
        0,
      );
    },
  );

  await step("search from the palette", async () => {
    await page.keyboard.press("Control+o");
    await page
      .getByPlaceholder("Search notes or type > for commands...")
      .fill("Gam");
    await page
      .locator(".ws-palette-item")
      .filter({ hasText: "Gamma" })
      .first()
      .waitFor();
    await shot(page, "08-search");
    await page.keyboard.press("Escape");
  });

  await step("open the graph and start finding a path", async () => {
    await page.getByRole("button", { name: "Graph View" }).click();
    await page.locator("canvas").first().waitFor();
    await page.getByTitle("Find path between nodes").click();
    await page.getByText("Click on start node").waitFor();
    await shot(page, "09-graph");
    await page.getByRole("button", { name: "Graph View" }).click();
    await page.locator(".cm-content, .reading-view").first().waitFor();
  });

  await step("change theme and language", async () => {
    await page.keyboard.press("Control+,");
    await page.locator(".settings-dialog").waitFor();
    await page.locator('.settings-nav-item[data-section="appearance"]').click();
    await page
      .locator(".settings-content select")
      .first()
      .selectOption("light");
    await page.locator('.settings-nav-item[data-section="general"]').click();
    await page.locator(".settings-content select").first().selectOption("fr");
    await shot(page, "10-settings");
    report.check(
      "theme applied",
      await page.evaluate(() => document.documentElement.dataset.theme),
      "light",
    );
    report.check(
      "language applied",
      await page.evaluate(() => document.documentElement.lang),
      "fr",
    );
    await page.keyboard.press("Escape");
  });

  await step("switch the trail mode with the plugin's command", async () => {
    await page.keyboard.press("Control+k");
    await page.locator(".ws-palette-input").fill(">breadcrumb mode");
    await page.locator(".ws-palette-item").first().click();
    await page
      .getByText(/Breadcrumb mode: Navigation Trail/)
      .first()
      .waitFor();
    report.check("stored as the plugin's setting", await pluginSetting(), {
      breadcrumbMode: "navigation",
    });
  });

  await step(
    "reload keeps settings, theme, language and trail mode, but no vault or tab",
    async () => {
      await page.reload();
      await page
        .getByRole("button", { name: /Open|Ouvrir/ })
        .first()
        .waitFor();
      report.check(
        "theme kept",
        await page.evaluate(() => document.documentElement.dataset.theme),
        "light",
      );
      report.check(
        "language kept",
        await page.evaluate(() => document.documentElement.lang),
        "fr",
      );
      report.check(
        "trail mode kept",
        await page.evaluate(() => localStorage.getItem("breadcrumb:mode")),
        "navigation",
      );
      report.check("plugin settings kept", await pluginSetting(), {
        breadcrumbMode: "navigation",
      });
      report.check(
        "app settings kept",
        await page.evaluate(
          () =>
            JSON.parse(localStorage.getItem("tessary:app-settings")).language,
        ),
        "fr",
      );
      report.check(
        "no vault open",
        await page.locator(".ws-tree-row").count(),
        0,
      );
      report.check(
        "no tab",
        await page.locator(".cm-content, .reading-view").count(),
        0,
      );
      await shot(page, "11-reloaded");
    },
  );

  report.check("no request left the bridge's origin", foreignRequests, []);
} finally {
  await context.close();
  await bridge.stop();
  workspace.remove();
}
report.summary();
