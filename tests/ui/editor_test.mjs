// Editing a note as a user does, against the real backend: switching between reading and
// editing, rendered lines in the live preview, typing reaching the file after the auto-save
// delay, undo staying with its own note, and the properties panel writing values the backend
// reads back with the same type.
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

const ALPHA = [
  "---",
  "status: draft",
  "count: 3",
  "tags: [one, two]",
  "# a comment the panel leaves alone",
  "nested:",
  "  deep: 1",
  "---",
  "# Alpha",
  "",
  "Some **bold** text here.",
  "Plain line.",
  "- a list item linking [[Beta]]",
  "Last line.",
  "",
].join("\n");
const BETA = "# Beta\n\nBeta body.\n";

const ws = makeWorkspace({ "alpha.md": ALPHA, "beta.md": BETA });
const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  ws.profile,
  bridge.origin,
);
page.on("dialog", async (dialog) => {
  if (dialog.type() === "prompt") await dialog.accept(ws.vault);
  else await dialog.accept();
});

const mod = "Control";
const token = new URL(bridge.address).searchParams.get("token");

async function command(name, args = {}) {
  const response = await fetch(`${bridge.origin}/invoke/${name}`, {
    method: "POST",
    headers: {
      Authorization: `Bearer ${token}`,
      "Content-Type": "application/json",
    },
    body: JSON.stringify(args),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${name}: ${text}`);
  return JSON.parse(text);
}

async function propertiesOf(fileName) {
  const note = (await command("list_notes")).find(
    (n) => n.filePath === fileName,
  );
  const rows = await command("get_properties", { noteId: note.id });
  return Object.fromEntries(rows.map((r) => [r.key, r]));
}

const { step } = report;

const editorKind = () =>
  page.evaluate(() => {
    if (document.querySelector(".source-editor")) return "source";
    if (document.querySelector(".live-preview-editor")) return "live-preview";
    if (document.querySelector(".editor-content")) return "reading";
    return "none";
  });

// The text of each line of the editor, and whether it is shown rendered.
const lines = () =>
  page.evaluate(() =>
    [...document.querySelectorAll(".cm-content > .cm-line")].map((line) => ({
      text: line.textContent,
      rendered: line.querySelector(".cm-rendered-line") !== null,
      html: line.querySelector(".cm-rendered-line")?.innerHTML ?? "",
    })),
  );

async function openFromTree(name) {
  await page
    .locator(".ws-explorer")
    .getByText(name, { exact: true })
    .first()
    .click();
}

async function chooseEditorMode(label) {
  await page.getByTitle("More options").click();
  await page.locator(".view-menu-item").filter({ hasText: label }).click();
}

// The auto-save delay of the editor store.
const AUTO_SAVE_DELAY_MS = 2000;

try {
  // The page's timers run on a clock the test can stop: it runs with real time until a step
  // pauses it.
  await page.clock.install();
  await page.goto(bridge.address);
  await page.getByRole("button", { name: "Open Vault" }).first().click();
  await page
    .locator(".ws-explorer")
    .getByText("alpha", { exact: true })
    .first()
    .waitFor();

  await step(
    "a note opens in the reading view with its properties read-only",
    async () => {
      await openFromTree("alpha");
      await page.locator(".editor-content").waitFor();
      await page.locator(".props-panel").waitFor();
      const panel = await page.evaluate(() => ({
        count: document.querySelector(".props-count")?.textContent,
        inputs: document.querySelectorAll(".props-panel input").length,
        tags: [...document.querySelectorAll(".props-chip-tag")].map(
          (c) => c.textContent,
        ),
      }));
      report.check("reading panel", panel, {
        count: "(4)",
        inputs: 0,
        tags: ["one", "two"],
      });
      await page.screenshot({ path: "/tmp/tessary-editor-reading.png" });
    },
  );

  await step(
    "Mod+E switches to the live preview and back, keeping the editing mode",
    async () => {
      await page.keyboard.press(`${mod}+e`);
      await page.locator(".live-preview-editor .cm-editor").waitFor();
      const seen = [await editorKind()];
      await page.keyboard.press(`${mod}+e`);
      await page.locator(".editor-content").waitFor();
      seen.push(await editorKind());
      await page.keyboard.press(`${mod}+e`);
      await page.locator(".live-preview-editor .cm-editor").waitFor();
      seen.push(await editorKind());
      report.check("modes", seen, ["live-preview", "reading", "live-preview"]);
    },
  );

  await step("widgets come and go with the cursor", async () => {
    await page.locator(".cm-content").click();
    await page.keyboard.press(`${mod}+End`);
    const boldShown = (ls) =>
      ls.find((l) => l.text.includes("bold"))?.rendered === true;
    const before = await settled(lines, boldShown);
    const bold = before.find((l) => l.text.startsWith("Some"));
    const plain = before.find((l) => l.text === "Plain line.");
    const front = before.filter(
      (l) => l.text.startsWith("status") || l.text.startsWith("count"),
    );
    report.check(
      "bold line rendered, plain line and frontmatter as source",
      [
        bold?.rendered && bold.html.includes("<strong>bold</strong>"),
        plain?.rendered,
        front.map((l) => l.rendered),
      ],
      [true, false, [false, false]],
    );
    report.check(
      "the wiki link is rendered",
      before.some((l) => l.html.includes('class="wikilink"')),
      true,
    );
    await page.locator(".cm-rendered-line").filter({ hasText: "bold" }).click();
    const clicked = (await settled(lines, (ls) => !boldShown(ls))).find((l) =>
      l.text.includes("bold"),
    );
    report.check(
      "the clicked line shows its source",
      [clicked?.rendered, clicked?.text],
      [false, "Some **bold** text here."],
    );
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    const moved = (await settled(lines, boldShown)).find((l) =>
      l.text.includes("bold"),
    );
    report.check("rendered again once the cursor left", moved?.rendered, true);
    await page.screenshot({ path: "/tmp/tessary-editor-live.png" });
  });

  await step("a link click inside a widget does not navigate", async () => {
    const address = page.url();
    await page.keyboard.press(`${mod}+Home`);
    await page.locator(".cm-rendered-line .wikilink").first().click();
    await sleep(300);
    report.check("same page", page.url(), address);
  });

  await step(
    "typing reaches the file after the auto-save delay, not before",
    async () => {
      await page.locator(".cm-content").click();
      await page.keyboard.press(`${mod}+End`);
      // The page's clock stands still while the keys arrive, and then moves to just before
      // the delay runs out and past it.
      // The pause lands a second ahead, so that a busy machine cannot have passed it already.
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      try {
        await page.keyboard.type("Typed.");
        await page.clock.runFor(AUTO_SAVE_DELAY_MS - 100);
        report.check(
          "unchanged just before the delay",
          ws.read("alpha.md"),
          ALPHA,
        );
        await page.clock.runFor(1000);
        await waitUntil(
          () => ws.read("alpha.md").includes("Typed."),
          "the typed text on disk",
        );
      } finally {
        await page.clock.resume();
      }
      report.check("file", ws.read("alpha.md"), ALPHA + "Typed.");
    },
  );

  await step(
    "a value edited in the panel reaches the file and the backend reads it back",
    async () => {
      const status = page
        .locator(".props-row")
        .filter({ hasText: "status" })
        .locator("input");
      await status.fill("done: finally");
      const count = page
        .locator(".props-row")
        .filter({ hasText: "count" })
        .locator("input");
      await count.fill("7.5");
      await waitUntil(
        () => ws.read("alpha.md").includes("count: 7.5"),
        "the panel's edit on disk",
        10_000,
      );
      const expected = ALPHA.replace(
        "status: draft",
        'status: "done: finally"',
      ).replace("count: 3", "count: 7.5");
      report.check(
        "only the two lines changed",
        ws.read("alpha.md"),
        expected + "Typed.",
      );
      const properties = await propertiesOf("alpha.md");
      report.check(
        "get_properties",
        [
          properties.status?.valueType,
          properties.status?.valueText,
          properties.count?.valueType,
          properties.count?.valueNumber,
        ],
        ["string", "done: finally", "number", 7.5],
      );
      const shown = await page.evaluate(
        () => document.querySelector(".cm-content")?.textContent ?? "",
      );
      report.check(
        "the editor took the new text over",
        shown.includes('status: "done: finally"'),
        true,
      );
      await page.screenshot({ path: "/tmp/tessary-editor-panel.png" });
    },
  );

  await step(
    "undo after a tab switch leaves the other note alone",
    async () => {
      await chooseEditorMode("Source");
      await page.locator(".source-editor .cm-editor").waitFor();
      await openFromTree("beta");
      await page.locator(".tab").nth(1).waitFor();
      await page.keyboard.press(`${mod}+e`);
      await page
        .locator(".live-preview-editor .cm-editor, .source-editor .cm-editor")
        .first()
        .waitFor();
      if ((await editorKind()) !== "source") await chooseEditorMode("Source");
      await page.locator(".source-editor .cm-editor").waitFor();
      await page.locator(".tab").nth(0).click();
      await page.locator(".source-editor .cm-content").click();
      await page.keyboard.press(`${mod}+End`);
      await page.keyboard.type("!");
      await page.locator(".tab").nth(1).click();
      await waitUntil(
        () =>
          page.evaluate(() =>
            document
              .querySelector(".cm-content")
              ?.textContent?.startsWith("# Beta"),
          ),
        "beta in the editor",
      );
      await page.locator(".source-editor .cm-content").click();
      await page.keyboard.press(`${mod}+z`);
      await page.keyboard.press(`${mod}+z`);
      await sleep(2600);
      const beta = await page.evaluate(() => ({
        text: [...document.querySelectorAll(".cm-content > .cm-line")]
          .map((l) => l.textContent)
          .join("\n"),
        dirty: [...document.querySelectorAll(".tab")].some(
          (t) =>
            t.textContent?.includes("Beta") &&
            t.querySelector(".tab-dirty-dot"),
        ),
      }));
      report.check("beta unchanged and clean", beta, {
        text: BETA,
        dirty: false,
      });
      report.check("beta's file unchanged", ws.read("beta.md"), BETA);
      report.check(
        "alpha kept its edit",
        ws.read("alpha.md").endsWith("Typed.!"),
        true,
      );
      await page.keyboard.press(`${mod}+e`);
      await page.locator(".editor-content").waitFor();
      await page.keyboard.press(`${mod}+e`);
      await page.locator(".source-editor .cm-editor").waitFor();
      report.check(
        "Mod+E twice comes back to the source editor",
        await editorKind(),
        "source",
      );
    },
  );

  await step(
    "a link property offers the vault's notes and takes the one pressed",
    async () => {
      await page.locator(".tab").nth(0).click();
      await page.getByRole("button", { name: "Add property" }).click();
      await page.getByPlaceholder("Property name...").fill("rel");
      await page.locator(".props-add-type").selectOption("link");
      await page
        .locator(".props-add-form")
        .getByRole("button", { name: "Add" })
        .click();
      await page.getByPlaceholder("Note title...").fill("BET");
      const suggestion = page.locator(".props-suggestion");
      await suggestion.first().waitFor();
      const titles = await suggestion.allTextContents();
      report.check(
        "the matching note is offered",
        titles.map((t) => t.toLowerCase()),
        ["beta"],
      );
      await suggestion.first().click();
      await waitUntil(
        () => ws.read("alpha.md").includes(`rel: "[[${titles[0]}]]"`),
        "the chosen link on disk",
        10_000,
      );
      report.check("the list closes", await suggestion.count(), 0);
    },
  );

  report.check("no request left the bridge", foreignRequests, []);
} catch (error) {
  report.fail("editor test", error);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
