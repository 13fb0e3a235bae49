// The workspace as a user meets it, against the real backend: the file tree's first levels,
// names with markup shown as text, focus mode and the right panel's strip, one quick-open
// request per pause, rename in place, the drag guards, and the status bar's save state.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  createReporter,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  settled,
  shownNoteView,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const MARKUP = "<img src=x onerror=window.__pwned=1>";
// The palette's pause before it asks for the text typed.
const SEARCH_PAUSE_MS = 150;
const ws = makeWorkspace({
  "Alpha.md": "# Alpha\n\nLinks to [[Beta]] and #tagged\n\n## Section\n",
  "Beta.md": "# Beta\n\nBack to [[Alpha]].\n",
  "Projects/Plan.md": "# Plan\n",
  "Projects/Sub/Deep.md": "deep\n",
  "Archive/Old.md": "old\n",
  [`${MARKUP}.md`]: "markup in the name\n",
});

const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  ws.profile,
  bridge.origin,
);
const quickOpenBodies = [];
page.on("request", (request) => {
  if (request.url().includes("/invoke/quick_open"))
    quickOpenBodies.push(request.postData());
});

const row = (path) =>
  page.locator(`.ws-tree-row[data-path="${path.replace(/"/g, '\\"')}"]`);
const shownPaths = () =>
  page.$$eval(".ws-tree-row", (rows) =>
    rows.map((r) => r.getAttribute("data-path")),
  );
const onDisk = (path) => existsSync(join(ws.vault, path));

const { step } = report;

try {
  await openVaultInApp(page, bridge.address, ws.vault);
  await row("Alpha.md").waitFor();

  await step("tree shows the root and its first level expanded", async () => {
    const paths = await shownPaths();
    report.check(
      "first-level folders open, deeper closed",
      {
        projectsOpen: paths.includes("Projects/Plan.md"),
        subClosed:
          paths.includes("Projects/Sub") &&
          !paths.includes("Projects/Sub/Deep.md"),
      },
      { projectsOpen: true, subClosed: true },
    );
  });

  await step("a name with markup is shown literally", async () => {
    await row(`${MARKUP}.md`).click();
    await page.locator(".tab").filter({ hasText: "onerror" }).first().waitFor();
    await page.keyboard.press("Control+k");
    await page.keyboard.type("img", { delay: 20 });
    await page.locator(".ws-palette-item").first().waitFor();
    const seen = await page.evaluate(() => ({
      tree: document.querySelector(
        ".ws-tree-row[data-path$='=1>.md'] .ws-tree-name",
      )?.textContent,
      palette: document.querySelector(".ws-palette-item-label")?.textContent,
      images: document.querySelectorAll(
        ".ws-tree img, .ws-palette img, .tab img",
      ).length,
      pwned: window.__pwned ?? null,
    }));
    await page.keyboard.press("Escape");
    report.check(
      "markup stays text in the tree, the palette and the tab",
      seen,
      {
        tree: MARKUP,
        palette: MARKUP,
        images: 0,
        pwned: null,
      },
    );
  });

  await step(
    "one quick-open request per pause, none under two characters",
    async () => {
      await page.keyboard.press("Control+k");
      const input = page.getByPlaceholder(
        "Search notes or type > for commands...",
      );
      await input.waitFor();
      // When each text was typed: on a loaded machine the keys can arrive further apart
      // than the pause, and then the text they passed is asked for, rightly.
      await input.evaluate((element) => {
        window.__typed = [];
        element.addEventListener("input", () =>
          window.__typed.push({ text: element.value, at: performance.now() }),
        );
      });
      quickOpenBodies.length = 0;
      await page.keyboard.type("A");
      await sleep(400);
      const afterOne = quickOpenBodies.length;
      const hint = await page.getByText("Quick Search").isVisible();
      await page.keyboard.type("lph", { delay: 40 });
      await page
        .locator(".ws-palette-item-label", { hasText: "Alpha" })
        .waitFor();
      await sleep(300);
      const sent = quickOpenBodies.map((body) => JSON.parse(body).query);
      const typed = await page.evaluate(() => window.__typed);
      // A text followed by the next key within the pause can never have been asked for.
      const passedWithinPause = typed
        .filter(
          (entry, i) =>
            entry.text.length < 2 ||
            (i + 1 < typed.length &&
              typed[i + 1].at - entry.at < SEARCH_PAUSE_MS - 10),
        )
        .map((entry) => entry.text);
      const askedOnce = sent.every(
        (query, i) =>
          sent.indexOf(query) === i &&
          typed.some((entry) => entry.text === query),
      );
      await page.keyboard.press("Escape");
      await page.keyboard.press("Control+k");
      await input.waitFor();
      const reopened = {
        value: await input.inputValue(),
        items: await page.locator(".ws-palette-item").count(),
      };
      await page.keyboard.press("Escape");
      report.check(
        "requests and a clean reopened palette",
        {
          afterOne,
          hint,
          last: sent.at(-1),
          askedOnce,
          passedButAsked: sent.filter((q) => passedWithinPause.includes(q)),
          reopened,
        },
        {
          afterOne: 0,
          hint: true,
          last: "Alph",
          askedOnce: true,
          passedButAsked: [],
          reopened: { value: "", items: 0 },
        },
      );
    },
  );

  await step("focus mode and the right panel's strip", async () => {
    await page.locator('.ws-rail [aria-label="Hide Sidebar"]').click();
    await page.getByTitle("Hide panel").click();
    // The panel's width eases; each check waits for the width it ends at.
    const focused = await settled(
      () =>
        page.evaluate(() => ({
          focus: document
            .querySelector(".ws-main")
            ?.classList.contains("focus-mode"),
          strip: Math.round(
            document.querySelector(".ws-right-panel").getBoundingClientRect()
              .width,
          ),
        })),
      (state) => state.focus && state.strip === 36,
    );
    await page
      .locator(".ws-right-strip")
      .getByRole("button", { name: "Tags" })
      .click();
    const opened = await settled(
      () =>
        page.evaluate(() => ({
          focus: document
            .querySelector(".ws-main")
            ?.classList.contains("focus-mode"),
          width: Math.round(
            document.querySelector(".ws-right-panel").getBoundingClientRect()
              .width,
          ),
          view: document
            .querySelector(".ws-right-header .active")
            ?.getAttribute("title"),
        })),
      (state) =>
        !state.focus && state.width === 280 && state.view !== undefined,
    );
    await page.locator('.ws-rail [aria-label="Show Sidebar"]').click();
    report.check(
      "both hidden centre the note; the strip opens the panel on tags",
      { focused, opened },
      {
        focused: { focus: true, strip: 36 },
        opened: { focus: false, width: 280, view: "Tags in this note" },
      },
    );
  });

  await step("rename in place", async () => {
    await page.getByTitle("New Folder").click();
    const input = page.getByLabel("Name");
    await input.waitFor();
    const entered = await settled(
      () =>
        page.evaluate(() => {
          const el = document.activeElement;
          return {
            focused: el?.getAttribute("aria-label"),
            value: el?.value,
            selected: el?.selectionEnd - el?.selectionStart,
          };
        }),
      (state) => state.focused === "Name" && state.selected > 0,
    );
    await input.fill("projects");
    const duplicate = await page.getByText("Name already exists").isVisible();
    await input.fill(".hidden");
    await input.press("Enter");
    const dotRefused = (await page.getByRole("alert").textContent()) ?? "";
    await input.fill("Renamed");
    await input.press("Enter");
    await waitUntil(() => onDisk("Renamed"), "the renamed folder on disk");
    // A new folder left with Escape is removed again, and the blur that follows commits nothing.
    await page.getByTitle("New Folder").click();
    await input.waitFor();
    await input.fill("Never");
    await input.press("Escape");
    await waitUntil(
      () => !onDisk("Untitled folder 1"),
      "the cancelled folder removed",
    );
    report.check(
      "editor, duplicate and dot refusals, commit and cancel",
      {
        entered,
        duplicate,
        dotRefused: dotRefused.includes("dot"),
        hidden: onDisk(".hidden"),
        never: onDisk("Never"),
      },
      {
        entered: {
          focused: "Name",
          value: "Untitled folder 1",
          selected: "Untitled folder 1".length,
        },
        duplicate: true,
        dotRefused: true,
        hidden: false,
        never: false,
      },
    );
  });

  await step("drag guards", async () => {
    const result = await page.evaluate(async () => {
      const fire = (target, type, dataTransfer) => {
        const event = new DragEvent(type, {
          bubbles: true,
          cancelable: true,
          dataTransfer,
        });
        target.dispatchEvent(event);
        return event;
      };
      const rowOf = (path) =>
        document.querySelector(`.ws-tree-row[data-path="${path}"]`);
      // A tree row's payload is of the page's own type, never plain text.
      const own = new DataTransfer();
      fire(rowOf("Beta.md"), "dragstart", own);
      const types = [...own.types];
      fire(rowOf("Beta.md"), "dragend", own);
      // Outside text that reads like a payload is refused by a folder row.
      const outside = new DataTransfer();
      outside.setData("text/plain", "folder:Projects");
      const over = fire(rowOf("Archive"), "dragover", outside);
      fire(rowOf("Archive"), "drop", outside);
      // A file from the desktop never reaches the browser's default (opening it).
      const files = new DataTransfer();
      files.items.add(new File(["x"], "evil.html", { type: "text/html" }));
      const fileOver = fire(
        document.querySelector(".ws-main"),
        "dragover",
        files,
      );
      const fileDrop = fire(document.querySelector(".ws-main"), "drop", files);
      // A real move: the tree's own payload onto a folder.
      const move = new DataTransfer();
      fire(rowOf("Beta.md"), "dragstart", move);
      fire(rowOf("Archive"), "dragover", move);
      fire(rowOf("Archive"), "drop", move);
      fire(rowOf("Beta.md"), "dragend", move);
      return {
        types,
        outsideAccepted: over.defaultPrevented,
        fileOverPrevented: fileOver.defaultPrevented,
        fileDropPrevented: fileDrop.defaultPrevented,
        dropEffect: fileOver.dataTransfer.dropEffect,
      };
    });
    await waitUntil(() => onDisk("Archive/Beta.md"), "Beta moved into Archive");
    report.check(
      "payload type, refused outside text, desktop files and a move",
      {
        ...result,
        projectsStays:
          onDisk("Projects/Plan.md") && !onDisk("Archive/Projects"),
        url: new URL(page.url()).pathname,
      },
      {
        types: ["application/x-tessary-tree-item"],
        outsideAccepted: false,
        fileOverPrevented: true,
        fileDropPrevented: true,
        dropEffect: "none",
        projectsStays: true,
        url: "/",
      },
    );
  });

  await step("status bar save state", async () => {
    await row("Alpha.md").click();
    await page.locator(".tab").filter({ hasText: "Alpha" }).first().waitFor();
    if ((await shownNoteView(page)) === "reading")
      await page.keyboard.press("Control+e");
    const editor = page.locator(".cm-content").first();
    await editor.waitFor();
    await editor.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" more");
    const right = page.locator(".ws-status-right");
    const dirty = (await right.textContent()).trim();
    await waitUntil(
      async () => (await right.textContent()).trim() === "Saved",
      "the auto-save",
      8000,
    );
    report.check(
      "unsaved while dirty, saved after the write",
      { dirty, onDisk: ws.read("Alpha.md").includes("more") },
      {
        dirty: "Unsaved changes",
        onDisk: true,
      },
    );
  });

  await step(
    "nothing of the previous vault shows after another opens",
    async () => {
      const other = join(ws.root, "other");
      mkdirSync(other);
      writeFileSync(join(other, "Gamma.md"), "# Gamma\n");
      const answer = async (dialog) => {
        if (dialog.type() === "prompt") await dialog.accept(other);
        else await dialog.accept();
      };
      page.on("dialog", answer);
      await page.getByTitle("Open different vault").click();
      await row("Gamma.md").waitFor();
      page.off("dialog", answer);
      await waitUntil(
        async () => (await page.locator(".tab").count()) === 0,
        "the old tabs closed",
      );
      await page.getByTitle("Document outline (headings)").click();
      await page.keyboard.press("Control+k");
      await page.keyboard.type("Alph");
      await page.getByText("No results found").waitFor();
      const seen = await page.evaluate(() => ({
        tree: [...document.querySelectorAll(".ws-tree-row")].map((r) =>
          r.getAttribute("data-path"),
        ),
        outline: document.querySelector(".ws-right-body")?.textContent,
        status: document.querySelector(".ws-status-vault-name")?.textContent,
        selected: document.querySelectorAll(".ws-tree-row.selected").length,
      }));
      await page.keyboard.press("Escape");
      report.check(
        "tree, outline, palette and status show only the new vault",
        seen,
        {
          tree: ["", "Gamma.md"],
          outline: "No note open",
          status: "other",
          selected: 0,
        },
      );
    },
  );

  report.check("no request left the bridge's origin", foreignRequests, []);
} catch (error) {
  report.fail("workspace", error);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
