// What a user's flow through the workspace meets, on a small vault where each shows: the
// request to open a vault answered, the tree's name order, a task box in the reading view,
// each note's own scroll place, the focus given back after the palette or a dialog, a tab
// close whose save fails, a web link whose address no browser can open, and notes whose
// shape (a wide table, a line of thousands of links) must not hold the page.
import {
  createReporter,
  shownNoteView,
  launchBrowser,
  makeWorkspace,
  settled,
  sleep,
  startBridge,
  testArguments,
  waitForVault,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

// Many paragraphs, so that the reading view scrolls; `link` stands in the middle.
const longNote = (title, link = "") =>
  [
    `# ${title}`,
    "",
    ...Array.from({ length: 120 }, (_, i) =>
      i === 60 && link !== ""
        ? `Go to [[${link}]] from here.\n`
        : `Paragraph ${i} of ${title}.\n`,
    ),
  ].join("\n");

// A note of few lines that holds a table of 50,000 cells, and one line of 20,000 links.
const wideTable = (columns, rows) => {
  const row = (cell) =>
    `|${Array.from({ length: columns }, (_, c) => ` ${cell(c)} `).join("|")}|`;
  return [
    row((c) => `h${c}`),
    row(() => "---"),
    ...Array.from({ length: rows }, (_, r) => row((c) => `${r}.${c}`)),
  ].join("\n");
};
const WIDE = `# Wide\n\n${wideTable(250, 200)}\n\nAfter the table.\n`;
const LINKS = `# Links\n\n${Array.from({ length: 20000 }, (_, i) => `[[Long ${i % 2 ? "B" : "C"}]]`).join(" ")}\n`;

// About one line of the editors, in pixels.
const EDITOR_LINE_PX = 30;

const TASKS = "# Tasks\n\n- [ ] first\n- [x] second\n";
const WEB =
  '# Web\n\nFirst line.\n\n[bad](https://x.invalid "a]] onmouseover=pwn()\n';
const workspace = makeWorkspace({
  "gamma.md": "# gamma\n",
  "gamma-conflict.md": "# gamma-conflict\n",
  "untitled.md": "# untitled\n",
  "untitled-1.md": "# untitled-1\n",
  "Long A.md": longNote("Long A", "Long C"),
  "Long B.md": longNote("Long B"),
  "Long C.md": longNote("Long C"),
  "Tasks.md": TASKS,
  "Typing.md": "# Typing\n\nStart",
  "Web.md": WEB,
  "Wide.md": WIDE,
  "Links.md": LINKS,
});

const bridge = await startBridge(bridgePath, distDir);
let browser = null;

const { step } = report;

try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page } = browser;
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  const alerts = [];
  page.on("dialog", async (dialog) => {
    if (dialog.type() === "prompt") await dialog.accept(workspace.vault);
    else {
      alerts.push(dialog.message());
      await dialog.accept();
    }
  });

  const row = (path) => page.locator(`.ws-tree-row[data-path="${path}"]`);
  const activeTitle = () =>
    page
      .locator(".tab.active .tab-title")
      .textContent()
      .catch(() => "");
  const openFromTree = async (path, title) => {
    await row(path).click();
    await waitUntil(
      async () => (await activeTitle()) === title,
      `the tab of ${title}`,
    );
  };
  const toEditing = async () => {
    if ((await shownNoteView(page)) === "reading")
      await page.keyboard.press("Control+e");
    await page.locator(".cm-content").first().waitFor();
  };
  const toReading = async () => {
    if ((await shownNoteView(page)) === "editing")
      await page.keyboard.press("Control+e");
    await page.locator(".reading-view").first().waitFor();
  };
  const readingTop = () =>
    page.evaluate(
      () => document.querySelector(".editor-content")?.scrollTop ?? -1,
    );
  const editorText = () =>
    page.evaluate(
      () => document.querySelector(".cm-content")?.textContent ?? "",
    );

  await step("the request to open a vault goes once one is open", async () => {
    await page.goto(bridge.address, { waitUntil: "domcontentloaded" });
    await page.keyboard.press("Control+n");
    await page
      .locator(".ws-sidebar-footer")
      .getByRole("button", { name: "New Note" })
      .click();
    const message = page.locator(".ws-error-line", {
      hasText: "Please open a vault first",
    });
    await message.waitFor();
    await page.getByRole("button", { name: "Open Vault" }).click();
    await waitForVault(page, bridge.address, workspace.vault);
    await message.waitFor({ state: "detached", timeout: 5000 }).catch(() => {});
    report.check(
      "Mod+N alerted, and the sidebar's request is gone with a vault open",
      {
        alerted: alerts.some((a) => a.startsWith("Please open a vault first")),
        shown: await message.count(),
      },
      { alerted: true, shown: 0 },
    );
  });

  await step("the tree orders names as it shows them", async () => {
    const names = await page.$$eval(".ws-tree-row .ws-tree-name", (rows) =>
      rows.map((r) => r.textContent.trim()),
    );
    report.check(
      "a name before its longer forms, in both name orders",
      names.filter((n) => /^(gamma|untitled)/.test(n)),
      ["gamma", "gamma-conflict", "untitled", "untitled-1"],
    );
    await page.getByTitle("Change Sorting Order").click();
    await page.getByRole("menuitemradio", { name: "Name (Z-A)" }).click();
    const reversed = await settled(
      () =>
        page.$$eval(".ws-tree-row .ws-tree-name", (rows) =>
          rows
            .map((r) => r.textContent.trim())
            .filter((n) => /^(gamma|untitled)/.test(n)),
        ),
      (shown) => shown[0] === "untitled-1",
      5000,
    );
    report.check("Name (Z-A) is the reverse", reversed, [
      "untitled-1",
      "untitled",
      "gamma-conflict",
      "gamma",
    ]);
    await page.getByTitle("Change Sorting Order").click();
    await page.getByRole("menuitemradio", { name: "Name (A-Z)" }).click();
  });

  await step(
    "a task box in the reading view ticks, the note stays",
    async () => {
      await openFromTree("Tasks.md", "Tasks");
      await toReading();
      const boxes = page.locator(".reading-view input.task-checkbox");
      await boxes.first().click();
      await boxes.nth(1).click();
      const ticked = await boxes.evaluateAll((all) =>
        all.map((box) => box.checked),
      );
      await sleep(2500); // past the auto-save pause: nothing is written
      report.check(
        "the boxes changed their look; the file and the tab did not change",
        {
          ticked,
          file: workspace.read("Tasks.md"),
          dirty: await page.locator(".tab.active.dirty").count(),
        },
        { ticked: [true, false], file: TASKS, dirty: 0 },
      );
    },
  );

  await step("each note opens at its own place or its top", async () => {
    await openFromTree("Long A.md", "Long A");
    await toReading();
    // A tab applies its place for a few frames after it is shown; the user scrolls after.
    await sleep(300);
    await page.evaluate(
      () => (document.querySelector(".editor-content").scrollTop = 900),
    );
    await sleep(200);
    await openFromTree("Long B.md", "Long B");
    const newTab = await settled(readingTop, (top) => top === 0, 2000);
    await sleep(300);
    await page.evaluate(
      () => (document.querySelector(".editor-content").scrollTop = 400),
    );
    await sleep(200);
    await page.locator(".tab", { hasText: "Long A" }).click();
    const backToA = await settled(
      readingTop,
      (top) => Math.abs(top - 900) <= 1,
      2000,
    );
    await page.locator(".tab", { hasText: "Long B" }).click();
    const backToB = await settled(
      readingTop,
      (top) => Math.abs(top - 400) <= 1,
      2000,
    );
    report.check(
      "a new tab at its top, each tab back at its own place",
      { newTab, backToA: Math.round(backToA), backToB: Math.round(backToB) },
      { newTab: 0, backToA: 900, backToB: 400 },
    );

    await page.locator(".tab", { hasText: "Long A" }).click();
    await page.evaluate(() =>
      document
        .querySelector('.reading-view .wikilink[data-target="Long C"]')
        .scrollIntoView(),
    );
    const before = await readingTop();
    await page.locator('.reading-view .wikilink[data-target="Long C"]').click();
    await waitUntil(
      async () => (await activeTitle()) === "Long C",
      "the followed link",
    );
    const followed = await settled(readingTop, (top) => top === 0, 2000);
    report.check(
      "a followed link shows its note at the top",
      { scrolledBefore: before > 0, followed },
      { scrolledBefore: true, followed: 0 },
    );

    // The same in the editors: each tab's editor back at its own place.
    const editorTop = () =>
      page.evaluate(
        () => document.querySelector(".cm-scroller")?.scrollTop ?? -1,
      );
    const scrollEditor = async (top) => {
      await sleep(300);
      await page.evaluate(
        (to) => (document.querySelector(".cm-scroller").scrollTop = to),
        top,
      );
      await sleep(200);
    };
    await toEditing();
    await scrollEditor(700);
    await page.locator(".tab", { hasText: "Long B" }).click();
    await waitUntil(
      async () => (await activeTitle()) === "Long B",
      "the tab of Long B",
    );
    await toEditing();
    await scrollEditor(300);
    await page.locator(".tab", { hasText: "Long C" }).click();
    // An editor measures its wrapped lines as it draws them and keeps its content steady
    // while it does: its place comes back within a line.
    const near = (want) => (top) => Math.abs(top - want) <= EDITOR_LINE_PX;
    const backToC = await settled(editorTop, near(700), 2000);
    await page.locator(".tab", { hasText: "Long B" }).click();
    const backToEditorB = await settled(editorTop, near(300), 2000);
    report.check(
      "each tab's editor back at its own place, within a line",
      { backToC: near(700)(backToC), backToEditorB: near(300)(backToEditorB) },
      { backToC: true, backToEditorB: true },
    );
  });

  await step(
    "keys typed after closing the palette or a dialog land in the note",
    async () => {
      await openFromTree("Typing.md", "Typing");
      await toEditing();
      await page.locator(".cm-content").click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type(" one");
      await page.keyboard.press("Control+o");
      await page.locator(".ws-palette-input").waitFor();
      await page.keyboard.press("Escape");
      await page.keyboard.type(" two");
      await page.keyboard.press("Control+n");
      await page.locator(".new-note-input").waitFor();
      await sleep(100); // the dialog's input takes the focus 50 ms after it opens
      await page.keyboard.press("Escape");
      await page.keyboard.type(" three");
      await page.keyboard.press("Control+,");
      await page.locator(".settings-dialog").waitFor();
      await page.keyboard.press("Escape");
      await page.keyboard.type(" four");
      await page.keyboard.press("Control+o");
      await page.locator(".ws-palette-input").waitFor();
      await page.mouse.click(5, 450); // the dimmed area beside the box
      await page.keyboard.type(" five");
      report.check(
        "every key after each close is in the note",
        (await editorText()).endsWith("Start one two three four five"),
        true,
      );
      await waitUntil(
        () =>
          workspace.read("Typing.md").endsWith("Start one two three four five"),
        "the typed text on disk",
        10_000,
      );
    },
  );

  await step(
    "closing a tab whose save fails asks, and closes only when told",
    async () => {
      const refusal = "Failed to write note: No space left on device";
      await page.route(`${bridge.origin}/invoke/update_note`, (route) =>
        route.fulfill({
          status: 400,
          contentType: "application/json",
          body: JSON.stringify(refusal),
        }),
      );
      try {
        await page.keyboard.type(" lost");
        await page.keyboard.press("Control+w");
        const question = page.locator(".ws-dialog", {
          hasText: "Some notes are not saved",
        });
        await question.waitFor();
        const asked = await question.textContent();
        await question.getByRole("button", { name: "Stay" }).click();
        await question.waitFor({ state: "detached" });
        await page.keyboard.type("!");
        const stayed = {
          tab: await activeTitle(),
          typed: (await editorText()).endsWith("lost!"),
        };
        await page.locator(".tab.active .tab-close-button").click();
        await question.waitFor();
        await question.getByRole("button", { name: "Close anyway" }).click();
        await question.waitFor({ state: "detached" });
        report.check(
          "the question names the note and the error; Stay keeps it, Close anyway closes",
          {
            named: asked.includes("Typing") && asked.includes(refusal),
            stayed,
            closed: await page.locator(".tab", { hasText: "Typing" }).count(),
            file: workspace.read("Typing.md").endsWith("five"),
          },
          {
            named: true,
            stayed: { tab: "Typing", typed: true },
            closed: 0,
            file: true,
          },
        );
      } finally {
        await page.unroute(`${bridge.origin}/invoke/update_note`);
      }
    },
  );

  await step(
    "a web link no browser can open does nothing, quietly",
    async () => {
      await openFromTree("Web.md", "Web");
      await toEditing();
      await page.locator(".cm-line", { hasText: "First line." }).click();
      const link = page.locator(".cm-rendered-line a", { hasText: "bad" });
      await link.waitFor();
      const errorsBefore = pageErrors.length;
      await link.click();
      await sleep(300);
      report.check(
        "no page error, no tab opened, the page stays",
        {
          errors: pageErrors.slice(errorsBefore),
          opened: browser.openedTabRequests,
          url: page.url() === bridge.address,
        },
        { errors: [], opened: [], url: true },
      );
    },
  );

  await step(
    "a wide table and a line of links are drawn in pieces",
    async () => {
      await openFromTree("Wide.md", "Wide");
      await toReading();
      // The chunks near the top are drawn one a frame, the first one first.
      await page
        .locator('.reading-chunk[data-chunk-index="0"] table')
        .waitFor();
      await sleep(500);
      const wide = await page.evaluate(() => {
        const chunks = [...document.querySelectorAll(".reading-chunk")];
        const drawn = chunks.filter((c) => c.innerHTML !== "");
        const shownHeaders = [
          ...document.querySelectorAll(".reading-view thead"),
        ].filter((head) => head.getClientRects().length > 0);
        return {
          inPieces: chunks.length > 10 && drawn.length < chunks.length,
          tables: drawn.every(
            (c) =>
              c.querySelector("table") !== null ||
              c.textContent.includes("After"),
          ),
          rawRows: drawn.some((c) =>
            [...c.querySelectorAll("p")].some((p) =>
              p.textContent.startsWith("|"),
            ),
          ),
          shownHeaders: shownHeaders.length,
          firstRow: document.querySelector(".reading-chunk tbody td")
            ?.textContent,
        };
      });
      report.check(
        "the table is cut into pieces drawn as they come near, each a table, the header once",
        wide,
        {
          inPieces: true,
          tables: true,
          rawRows: false,
          shownHeaders: 1,
          firstRow: "0.0",
        },
      );

      await openFromTree("Links.md", "Links");
      await page.locator(".reading-chunk .wikilink").first().waitFor();
      const links = await page.evaluate(() => {
        const chunks = [...document.querySelectorAll(".reading-chunk")];
        return {
          pieces: chunks.length > 10,
          // The heading's chunk, the line's first piece, then the rest of the line.
          continued: chunks
            .slice(2)
            .every((c) => c.hasAttribute("data-continues-line")),
          drawnLinks:
            document.querySelectorAll(".reading-chunk .wikilink").length <
            20000,
        };
      });
      report.check("the line of links is drawn in pieces", links, {
        pieces: true,
        continued: true,
        drawnLinks: true,
      });
      await page.evaluate(() => {
        const view = document.querySelector(".editor-content");
        view.scrollTop = view.scrollHeight;
      });
      const last = page
        .locator(".reading-chunk")
        .last()
        .locator(".wikilink")
        .last();
      await last.waitFor();
      const target = await last.getAttribute("data-target");
      await last.click();
      await waitUntil(
        async () => (await activeTitle()) === target,
        "the link of the last piece",
      );
    },
  );

  report.check("no uncaught page error in the whole run", pageErrors, []);
} catch (error) {
  report.fail("flow", error);
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
report.summary();
