// Settings, themes, translations, the tab bar and the navigation trail in headless Chromium
// against tessary-bridge: theme, language and trail mode survive a reload; the context menu
// opened at the window's corner stays inside it; a title with markup shows as text; a tab
// closed with the middle button keeps its typed text; opening another vault leaves nothing of
// the old one in the tab bar or the trail; nothing is fetched from another origin.
import { createServer } from "node:net";
import {
  createReporter,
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
const MARKUP = `<img src=x onerror="window.__pwned=1"> & <b>bold<b>`;
const workspace = makeWorkspace({
  "Alpha.md": "# Alpha\n\nSee [[Beta]].\n",
  "Beta.md": "# Beta\n\nBack to [[Alpha]].\n",
  [`${MARKUP}.md`]: "Plain text.\n",
});
const other = makeWorkspace({ "Other.md": "# Other\n" });

const port = await new Promise((resolve) => {
  const server = createServer();
  server.listen(0, "127.0.0.1", () => {
    const { port: free } = server.address();
    server.close(() => resolve(free));
  });
});

const treeRow = (page, name) =>
  page
    .locator(".file-tree, [class*=tree]")
    .getByText(name, { exact: true })
    .first();
const trail = (page) =>
  page
    .locator(".breadcrumb-bar .breadcrumb-item")
    .evaluateAll((items) =>
      items.map((item) => item.textContent.replace(/^[←→]/, "")),
    );
const rootState = (page) =>
  page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    mode: localStorage.getItem("breadcrumb:mode"),
  }));

async function openFromTree(page, name) {
  await treeRow(page, name).click();
  await waitUntil(
    async () =>
      (await page
        .locator(".tab.active .tab-title")
        .textContent()
        .catch(() => "")) === name,
    `a tab for ${name}`,
  );
}

async function openSettings(page, section) {
  await page.keyboard.press("Control+,");
  await page.locator(`.settings-nav-item[data-section="${section}"]`).click();
}

const bridge = await startBridge(bridgePath, distDir, { port });
let browser = null;
try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page, foreignRequests } = browser;
  await openVaultInApp(page, bridge.address, workspace.vault);
  report.check(
    "starts dark, in English, on the file path",
    await rootState(page),
    {
      theme: "dark",
      lang: "en",
      dir: "ltr",
      mode: "filepath",
    },
  );

  // A trail: Alpha opened from the tree, then its link to Beta followed.
  await openFromTree(page, "Alpha");
  await page
    .locator(".wikilink", { hasText: "Beta" })
    .first()
    .evaluate((link) => link.click());
  await waitUntil(
    async () =>
      (await page.locator(".tab.active .tab-title").textContent()) === "Beta",
    "the followed link to open Beta",
  );
  await page.getByTitle("Switch to navigation trail").click();
  report.check("the trail of the followed link", await trail(page), [
    "Alpha",
    "Beta",
  ]);

  // Light theme and French from the settings dialog.
  await openSettings(page, "appearance");
  await page.locator(".settings-content select").first().selectOption("light");
  await page.locator('.settings-nav-item[data-section="general"]').click();
  await page.locator(".settings-content select").first().selectOption("fr");
  report.check(
    "the section list in French, the files rows in English",
    [
      await page
        .locator('.settings-nav-item[data-section="files"]')
        .textContent(),
      await page
        .locator('.settings-nav-item[data-section="files"]')
        .click()
        .then(() =>
          page
            .locator(".settings-content .setting-title")
            .first()
            .textContent(),
        ),
    ],
    ["Fichiers et liens", "Automatically update internal links"],
  );
  // A hotkey recorded for "Save Current Note"; the recorder takes the keys first.
  await page.locator('.settings-nav-item[data-section="hotkeys"]').click();
  const saveRow = page
    .locator(".hotkey-row", { hasText: "Save Current Note" })
    .first();
  await saveRow.locator(".hotkey-recorder").click();
  await page.keyboard.press("Control+j");
  report.check(
    "a recorded hotkey is shown and marked",
    [
      await saveRow.locator(".hotkey-recorder").textContent(),
      await saveRow.locator(".badge").count(),
    ],
    ["Ctrl+J", 1],
  );
  await page.keyboard.press("Escape");
  report.check(
    "the dialog closes on Escape",
    await page.locator(".settings-dialog").count(),
    0,
  );

  await page.reload({ waitUntil: "domcontentloaded" });
  await waitUntil(
    () => page.getByRole("button", { name: "Open Vault" }).isVisible(),
    "start-up",
  );
  report.check(
    "theme, language and trail mode kept across a reload",
    await rootState(page),
    {
      theme: "light",
      lang: "fr",
      dir: "ltr",
      mode: "navigation",
    },
  );
  await openVaultInApp(page, bridge.address, workspace.vault);
  await openFromTree(page, "Alpha");
  report.check(
    "the trail mode survives the plugin's start-up",
    await page.locator(".breadcrumb-bar button").first().getAttribute("title"),
    "Switch to file path",
  );
  report.check("a direct open starts a new trail", await trail(page), [
    "Alpha",
  ]);
  await page.keyboard.press("Control+k");
  await page.locator(".ws-palette-input").fill(">Save Current");
  report.check(
    "the recorded hotkey survives the reload in the command list",
    await page
      .locator(".ws-palette-item", { hasText: "Save Current Note" })
      .first()
      .locator("kbd")
      .textContent(),
    "Ctrl+J",
  );
  await page.keyboard.press("Escape");

  // The context menu asked for at the window's bottom right corner.
  const size = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
  await treeRow(page, "Beta").evaluate((row, at) => {
    const init = {
      bubbles: true,
      cancelable: true,
      button: 2,
      clientX: at.w - 2,
      clientY: at.h - 2,
    };
    row.dispatchEvent(new MouseEvent("contextmenu", init));
  }, size);
  const menu = await page.locator(".context-menu").boundingBox();
  report.check(
    "the context menu stays 8 px inside the window, near the corner",
    menu !== null && [
      menu.x >= 8,
      menu.y >= 8,
      menu.x + menu.width <= size.w - 8,
      menu.y + menu.height <= size.h - 8,
      size.w - (menu.x + menu.width) < 20,
      size.h - (menu.y + menu.height) < 20,
    ],
    [true, true, true, true, true, true],
  );
  await page.keyboard.press("Escape");
  report.check(
    "Escape hides the context menu",
    await page.locator(".context-menu").count(),
    0,
  );

  // A title with markup is text in the tab, the tooltip and the trail.
  await openFromTree(page, MARKUP);
  report.check(
    "a title with markup shows literally",
    await page.evaluate(() => ({
      images: document.querySelectorAll(
        ".tab-bar-container img, .tab-bar-container b",
      ).length,
      pwned: window.__pwned ?? null,
      tooltip: document.querySelector(".tab.active").getAttribute("title"),
      trail: document
        .querySelector(".breadcrumb-item-last")
        .textContent.replace(/^[←→]/, ""),
    })),
    { images: 0, pwned: null, tooltip: MARKUP, trail: MARKUP },
  );

  // Typing in Alpha, then closing its tab with the middle button: the text reaches the file.
  await page.locator(".tab", { hasText: "Alpha" }).click();
  await page.getByTitle(/Switch to editing mode/).click();
  await page.locator(".cm-content").first().click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" Typed before closing.");
  await page.locator(".tab", { hasText: "Alpha" }).click({ button: "middle" });
  await waitUntil(
    async () =>
      (await page.locator(".tab", { hasText: "Alpha" }).count()) === 0,
    "the middle button to close the tab",
  );
  report.check(
    "a tab closed with the middle button keeps its text",
    workspace.read("Alpha.md").includes("Typed before closing."),
    true,
  );

  // Another vault: the old tabs and the old trail are gone.
  const answer = (dialog) =>
    dialog.type() === "prompt" && dialog.accept(other.vault);
  page.on("dialog", answer);
  await page.getByTitle("Open different vault").click();
  await waitUntil(
    () => treeRow(page, "Other").isVisible(),
    "the other vault's tree",
  );
  page.off("dialog", answer);
  report.check(
    "no tab of the old vault is left",
    await page.locator(".tab").count(),
    0,
  );
  await openFromTree(page, "Other");
  report.check("the trail holds only the new vault's note", await trail(page), [
    "Other",
  ]);

  // The bundled face is used when chosen; nothing comes from another origin.
  await page.evaluate(() =>
    document.documentElement.style.setProperty(
      "--font-interface",
      '"Inter", sans-serif',
    ),
  );
  await page.evaluate(() => document.fonts.load('500 13px "Inter"'));
  report.check(
    "the bundled interface face loads",
    await page.evaluate(() => document.fonts.check('500 13px "Inter"')),
    true,
  );
  await sleep(100);
  report.check("no request to another origin", foreignRequests, []);
} catch (error) {
  report.fail("settings and tabs in the browser", error);
} finally {
  await browser?.context.close();
  await bridge.stop();
  workspace.remove();
  other.remove();
}
report.summary();
