// Typed text and vault state that must survive what other programs and failed steps do, as a
// user meets them against the real backend: a note changed on disk while its tab holds typed
// text (both choices of the question keep what they promise on disk, also after another reader
// took the new file in and when yet another version comes while the question is up), a note
// whose file is gone, a failed "Open different vault" that leaves the open vault usable, and
// "New Folder" in a folder longer than a screen.
import { appendFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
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

// Folders come first in the tree, and a vault's first level is shown expanded.
const files = {
  "A/agenda.md": "# Agenda\n\nFrom the start.\n",
  "v1..v2/plan.md": "# Plan\n\nFirst draft.\n",
  "gone.md": "# Gone\n\nSoon deleted.\n",
};
// More than a screenful of rows before the new folder's place in the tree.
for (let i = 0; i < 40; i++)
  files[`Folder ${String(i).padStart(2, "0")}/x.md`] = "x\n";
for (let i = 0; i < 200; i++)
  files[`note ${String(i).padStart(3, "0")}.md`] = "n\n";
const ws = makeWorkspace(files);
const aFile = join(ws.root, "not-a-folder.txt");
writeFileSync(aFile, "a file, not a folder\n");

const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  ws.profile,
  bridge.origin,
);

const modKey = "Control";
const explorer = page.locator(".ws-explorer");
const tabTitles = () => page.locator(".tab .tab-title").allTextContents();
const dialog = page.locator(".ws-dialog");

const { step } = report;

// Opens a note in editing, from the tree or else from the palette by its title, and puts the
// caret at the end of its text.
async function editNote(treeName, tabTitle, shownText) {
  if (treeName === null) {
    await page.keyboard.press(`${modKey}+o`);
    await page.locator(".ws-palette-input").fill(tabTitle);
    await page
      .locator(".ws-palette-item")
      .filter({ hasText: tabTitle })
      .first()
      .click();
  } else {
    await explorer.getByText(treeName, { exact: true }).first().click();
  }
  await page.locator(".tab").filter({ hasText: tabTitle }).first().waitFor();
  const editor = page.locator(".cm-content").filter({ hasText: shownText });
  const reading = page
    .locator(".reading-view-wrapper")
    .filter({ hasText: shownText });
  await waitUntil(
    async () => (await editor.count()) + (await reading.count()) > 0,
    `${tabTitle} shown`,
  );
  if ((await editor.count()) === 0) await page.keyboard.press(`${modKey}+e`);
  await editor.first().waitFor();
  await editor.first().click();
  await page.keyboard.press(`${modKey}+End`);
}

const editAgenda = (shownText) => editNote("agenda", "Agenda", shownText);

// Waits until the question's choices can be taken again after one was.
const choicesReady = () =>
  waitUntil(
    async () =>
      (await dialog.locator("button[data-choice]:disabled").count()) === 0,
    "the question's choices",
  );

const noteId = async (path) =>
  (await invokeBridge(bridge.address, "list_notes")).find(
    (n) => n.filePath === path,
  ).id;

// The copies of typed text kept beside agenda.md.
const copies = () =>
  readdirSync(join(ws.vault, "A"))
    .filter((name) => name.startsWith("agenda-conflict"))
    .sort();

try {
  await openVaultInApp(page, bridge.address, ws.vault);

  await step(
    "a note changed on disk: loading the disk version keeps both texts",
    async () => {
      await editAgenda("From the start.");
      appendFileSync(join(ws.vault, "A", "agenda.md"), "Appended outside.\n");
      await page.keyboard.type("Typed here.");
      await dialog.waitFor();
      report.check(
        "the question names the note",
        (await dialog.textContent()).includes("A/agenda.md"),
        true,
      );
      report.check(
        "the outside text is still on disk",
        ws.read("A/agenda.md"),
        "# Agenda\n\nFrom the start.\nAppended outside.\n",
      );
      await dialog.locator('[data-choice="disk"]').click();
      await dialog.waitFor({ state: "detached" });
      report.check("the typed text is kept beside it", copies(), [
        "agenda-conflict.md",
      ]);
      report.check(
        "the copy holds the typed text",
        ws.read("A/agenda-conflict.md"),
        "# Agenda (conflict)\n\nFrom the start.\nTyped here.",
      );
      report.check(
        "the file keeps the outside text",
        ws.read("A/agenda.md"),
        "# Agenda\n\nFrom the start.\nAppended outside.\n",
      );
      await page
        .locator(".cm-content")
        .filter({ hasText: "Appended outside." })
        .first()
        .waitFor();
      await explorer
        .getByText("agenda-conflict", { exact: true })
        .first()
        .waitFor();
    },
  );

  await step(
    "a note changed on disk: keeping mine writes the typed text",
    async () => {
      await editAgenda("Appended outside.");
      appendFileSync(
        join(ws.vault, "A", "agenda.md"),
        "Second outside line.\n",
      );
      await page.keyboard.type("Mine wins.");
      await dialog.waitFor();
      await dialog.locator('[data-choice="mine"]').click();
      await dialog.waitFor({ state: "detached" });
      await waitUntil(
        () => ws.read("A/agenda.md").endsWith("Mine wins."),
        "the overwriting save",
      );
      report.check(
        "the file holds the typed text",
        ws.read("A/agenda.md"),
        "# Agenda\n\nFrom the start.\nAppended outside.\nMine wins.",
      );
      report.check("no further copy", copies(), ["agenda-conflict.md"]);
      await waitUntil(
        async () =>
          (await page.locator(".tab.dirty, .tab .tab-dirty").count()) === 0,
        "the tab to be clean",
      );
    },
  );

  await step(
    "a save of text the file no longer holds is asked about after another read",
    async () => {
      await editNote(null, "Plan", "First draft.");
      ws.write("v1..v2/plan.md", "# Plan\n\nRewritten outside.\n");
      // Another reader (a link preview, say) takes the new file into the records.
      const read = await invokeBridge(bridge.address, "get_note", {
        id: await noteId("v1..v2/plan.md"),
      });
      report.check(
        "the other reader sees the new file",
        read.content,
        ws.read("v1..v2/plan.md"),
      );
      await page.keyboard.type("Typed on the old text.");
      await dialog.waitFor();
      report.check(
        "the other program's version is still on disk",
        ws.read("v1..v2/plan.md"),
        "# Plan\n\nRewritten outside.\n",
      );
      // A third version while the question is up: "Keep mine" does not replace it unseen.
      ws.write("v1..v2/plan.md", "# Plan\n\nA third version.\n");
      await dialog.locator('[data-choice="mine"]').click();
      await choicesReady();
      report.check("the question is asked again", await dialog.count(), 1);
      report.check(
        "the third version stays",
        ws.read("v1..v2/plan.md"),
        "# Plan\n\nA third version.\n",
      );
      // Loading it keeps the typed text beside the note, under a title of its own.
      await dialog.locator('[data-choice="disk"]').click();
      await dialog.waitFor({ state: "detached" });
      report.check(
        "the copy is made beside the note",
        ws.read("v1..v2/plan-conflict.md"),
        "# Plan (conflict)\n\nFirst draft.\nTyped on the old text.",
      );
      const titles = (await invokeBridge(bridge.address, "list_notes"))
        .filter((n) => n.filePath.startsWith("v1..v2/"))
        .map((n) => n.title)
        .sort();
      report.check("the copy has a title of its own", titles, [
        "Plan",
        "Plan (conflict)",
      ]);
      await page
        .locator(".cm-content")
        .filter({ hasText: "A third version." })
        .first()
        .waitFor();
    },
  );

  await step(
    "a note whose file is gone keeps the typed text as a new note",
    async () => {
      await editNote(null, "Gone", "Soon deleted.");
      rmSync(join(ws.vault, "gone.md"));
      await page.keyboard.type("Typed after.");
      await dialog.waitFor();
      report.check(
        "nothing to load is offered",
        await dialog.locator('[data-choice="disk"]').count(),
        0,
      );
      report.check(
        "the question says the file is gone",
        (await dialog.textContent()).includes("Note file is gone: gone.md"),
        true,
      );
      await dialog.locator('[data-choice="copy"]').click();
      await dialog.waitFor({ state: "detached" });
      report.check(
        "the typed text is a new note",
        ws.read("gone-conflict.md"),
        "# Gone (conflict)\n\nSoon deleted.\nTyped after.",
      );
      report.check(
        "the deleted file stays deleted",
        ws.exists("gone.md"),
        false,
      );
      await page
        .locator(".cm-content")
        .filter({ hasText: "Typed after." })
        .first()
        .waitFor();
      await page
        .locator(".tab")
        .filter({ hasText: "Gone (conflict)" })
        .first()
        .waitFor();
    },
  );

  await step(
    "a failed Open different vault leaves the open vault usable",
    async () => {
      const answer = async (prompt) => {
        if (prompt.type() === "prompt") await prompt.accept(aFile);
      };
      page.on("dialog", answer);
      try {
        await page
          .getByRole("button", { name: "Open different vault" })
          .click();
        await page.locator(".ws-error-box").waitFor();
      } finally {
        page.off("dialog", answer);
      }
      report.check(
        "the backend still holds the vault",
        (await invokeBridge(bridge.address, "get_vault_info")).path.replace(
          /\/+$/,
          "",
        ),
        ws.vault,
      );
      report.check(
        "the tab stays",
        (await tabTitles()).includes("Agenda"),
        true,
      );
      await editAgenda("Mine wins.");
      await page.keyboard.type(" Still saved.");
      await waitUntil(
        () => ws.read("A/agenda.md").endsWith("Mine wins. Still saved."),
        "a save into the kept vault",
      );
      await explorer.getByRole("button", { name: "New Note" }).first().click();
      await waitUntil(
        () => ws.exists("untitled.md"),
        "a new note in the kept vault",
      );
      report.check("the kept vault takes edits and new notes", true, true);
    },
  );

  await step(
    "New Folder below a screenful of rows keeps its name editor",
    async () => {
      await explorer
        .getByRole("button", { name: "New Folder" })
        .first()
        .click();
      const input = explorer.getByLabel("Name");
      await input.waitFor();
      // The tree scrolls the new row into view; the editor must outlast that and any redrawing.
      const tree = explorer.locator(".ws-tree");
      let last = -1;
      await waitUntil(async () => {
        const top = await tree.evaluate((el) => el.scrollTop);
        const settled = top > 0 && top === last;
        last = top;
        return settled;
      }, "the tree to scroll to the new folder").catch(async (error) => {
        await page.screenshot({
          path: join(ws.root, "..", "noloss-new-folder.png"),
        });
        throw error;
      });
      report.check(
        "the editor still has the focus",
        await input.evaluate((el) => document.activeElement === el),
        true,
      );
      await page.keyboard.type("Named by hand");
      await page.keyboard.press("Enter");
      await waitUntil(() => ws.exists("Named by hand"), "the renamed folder");
      report.check(
        "no unnamed folder is left",
        ws.exists("Untitled folder 1"),
        false,
      );
    },
  );

  report.check("no request left the bridge", foreignRequests, []);
} catch (error) {
  report.fail("noloss", error);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
  report.summary();
}
