// The vault and editor stores as a user meets them, against the real backend: opening a vault,
// new notes on disk, the auto-save delay, and typed text surviving a closed tab, a reload and
// a switch to another vault.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  createReporter,
  launchBrowser,
  makeWorkspace,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const ws = makeWorkspace({ "alpha.md": "# Alpha\n\nFirst line.\n" });
const otherVault = join(ws.root, "other");
mkdirSync(otherVault);
writeFileSync(join(otherVault, "beta.md"), "# Beta\n");

const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(uiDir, ws.profile, bridge.origin);

// The browser stands in for the native folder dialog with a prompt: answer it with the folder
// the test wants next. Leaving the page while a save is pending asks first: leave.
let nextFolder = ws.vault;
const dialogs = [];
page.on("dialog", async (dialog) => {
  dialogs.push(dialog.type());
  if (dialog.type() === "prompt") await dialog.accept(nextFolder);
  else await dialog.accept();
});

const modKey = "Control";
const tabTitles = () => page.locator(".tab .tab-title").allTextContents();

async function openFolder(folder, button) {
  nextFolder = folder;
  await page.getByRole("button", { name: button }).first().click();
}

// Opens alpha from the tree, switches its tab to editing and puts the caret at the end.
async function editAlpha() {
  await page.locator(".ws-explorer").getByText("alpha", { exact: true }).first().click();
  await page.locator(".tab").filter({ hasText: "Alpha" }).first().waitFor();
  // A new tab opens in reading mode; Mod+E switches it to editing.
  const editor = page.locator(".cm-content").filter({ hasText: "First line." });
  const reading = page.locator(".reading-view-wrapper").filter({ hasText: "First line." });
  await waitUntil(async () => (await editor.count()) + (await reading.count()) > 0, "alpha shown");
  if ((await editor.count()) === 0) await page.keyboard.press(`${modKey}+e`);
  await editor.first().waitFor();
  await editor.first().click();
  await page.keyboard.press(`${modKey}+End`);
}

const { step } = report;

// The auto-save delay of the editor store.
const AUTO_SAVE_DELAY_MS = 2000;

try {
  // The page's timers run on a clock the test can stop: it runs with real time until a step
  // pauses it.
  await page.clock.install();
  await page.goto(bridge.address);

  await step("opening a vault shows its notes", async () => {
    await openFolder(ws.vault, "Open Vault");
    await page.locator(".ws-explorer").getByText("alpha", { exact: true }).first().waitFor();
    report.check("the tree lists alpha", true, true);
  });

  await step("two new notes are empty files named untitled and untitled-1", async () => {
    const newNote = page.locator(".ws-explorer").getByRole("button", { name: "New Note" }).first();
    await newNote.click();
    await waitUntil(() => ws.exists("untitled.md"), "untitled.md");
    await newNote.click();
    await waitUntil(() => ws.exists("untitled-1.md"), "untitled-1.md");
    report.check("files", [ws.read("untitled.md"), ws.read("untitled-1.md")], ["", ""]);
    // Each new note opens in a tab of its own.
    await waitUntil(async () => (await tabTitles()).includes("untitled-1"), "the new notes' tabs");
  });

  await step("an edit reaches the file after the auto-save delay and not before", async () => {
    await editAlpha();
    // With the page's clock standing still, no time passes for the page while it takes the
    // keys, however long a busy machine takes to deliver them.
    // The pause lands a second ahead, so that a busy machine cannot have passed it already.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    try {
      await page.keyboard.type(" Typed once.");
      await page.clock.runFor(AUTO_SAVE_DELAY_MS - 100);
      const dirty = await page.locator(".tab .tab-dirty-dot").count();
      report.check(
        "unchanged and unsaved just before the delay",
        [ws.read("alpha.md").includes("Typed once."), dirty > 0],
        [false, true],
      );
      await page.clock.runFor(1000);
      await waitUntil(() => ws.read("alpha.md").includes("Typed once."), "the auto-save");
    } finally {
      await page.clock.resume();
    }
  });

  await step("closing a tab right after typing keeps the text", async () => {
    await editAlpha();
    await page.keyboard.type(" Closed at once.");
    await page.locator(".tab").filter({ hasText: "Alpha" }).locator(".tab-close-button").click();
    await waitUntil(() => ws.read("alpha.md").includes("Closed at once."), "the closing save");
    await waitUntil(async () => !(await tabTitles()).includes("Alpha"), "the tab to close");
    report.check("the tab is gone", (await tabTitles()).includes("Alpha"), false);
  });

  await step("reloading right after typing keeps the text", async () => {
    await editAlpha();
    await page.keyboard.type(" Reloaded at once.");
    await page.reload();
    await waitUntil(() => ws.read("alpha.md").includes("Reloaded at once."), "the save on leaving");
    report.check("the page asked before leaving", dialogs.includes("beforeunload"), true);
    await openFolder(ws.vault, "Open Vault");
    await page.locator(".ws-explorer").getByText("alpha", { exact: true }).first().waitFor();
  });

  await step("switching vault right after typing keeps the text and closes the tabs", async () => {
    await editAlpha();
    await page.keyboard.type(" Switched at once.");
    await openFolder(otherVault, "Open different vault");
    await page.locator(".ws-explorer").getByText("beta", { exact: true }).first().waitFor();
    report.check("written", ws.read("alpha.md").includes("Switched at once."), true);
    report.check("old tabs closed", await tabTitles(), []);
    report.check(
      "every edit is on disk, in order",
      ws.read("alpha.md"),
      "# Alpha\n\nFirst line.\n Typed once. Closed at once. Reloaded at once. Switched at once.",
    );
  });

  report.check("no request left the bridge", foreignRequests, []);
} catch (error) {
  report.fail("stores", error);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
