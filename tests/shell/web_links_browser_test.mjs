// node web_links_browser_test.mjs BRIDGE DIST UI_DIR: web links of a note, in the built
// interface in headless Chromium against tessary-bridge. A plain, a Ctrl and a middle click on
// an https or mailto link in the reading view and in the live preview each open a new tab with
// that address, and the application page stays where it is. Exit 77 without Chromium.
import {
  createReporter,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  startBridge,
  testArguments,
  waitUntil,
} from "../ui/harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

const SITE = "https://example.org/page";
const MAIL = "mailto:someone@example.org";
const workspace = makeWorkspace({
  "web.md": `# Web\n\nSee [site](${SITE}) and [mail](${MAIL}).\n\nThe end.\n`,
});

const bridge = await startBridge(bridgePath, distDir);
let browser = null;
try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { context, page, foreignRequests, openedTabRequests } = browser;
  await openVaultInApp(page, bridge.address, workspace.vault);
  const appAddress = page.url();

  // Clicks `link` as given and answers whether a new tab opened with its address. The harness
  // refuses and records a new tab's request outside the bridge, so a web address shows as the
  // new tab's refused request; a mail address makes no request, its tab is the proof.
  const opensTab = async (link, options, address) => {
    const before = openedTabRequests.filter((url) => url === address).length;
    const tab = context.waitForEvent("page");
    await link.click(options);
    const popup = await tab;
    if (address.startsWith("https:")) {
      await waitUntil(
        () =>
          openedTabRequests.filter((url) => url === address).length > before,
        `the new tab's request for ${address}`,
      );
    }
    await popup.close();
    return true;
  };
  const clicks = [
    ["plain", {}],
    ["Ctrl", { modifiers: ["Control"] }],
    ["middle", { button: "middle" }],
  ];

  await page
    .locator(".ws-explorer")
    .getByText("web", { exact: true })
    .first()
    .click();
  const reading = page.locator(".reading-view-wrapper");
  await reading.locator(`a[href="${SITE}"]`).waitFor();
  for (const [name, options] of clicks) {
    for (const address of [SITE, MAIL]) {
      report.check(
        `reading view: a ${name} click on ${address} opens it in a new tab`,
        await opensTab(
          reading.locator(`a[href="${address}"]`),
          options,
          address,
        ),
        true,
      );
    }
  }
  report.check(
    "reading view: the application page stays",
    page.url(),
    appAddress,
  );

  await page.keyboard.press("Control+e");
  const preview = page.locator(".live-preview-editor .cm-rendered-line");
  await preview.locator(`a[href="${SITE}"]`).waitFor();
  for (const [name, options] of clicks) {
    report.check(
      `live preview: a ${name} click on ${SITE} opens it in a new tab`,
      await opensTab(preview.locator(`a[href="${SITE}"]`), options, SITE),
      true,
    );
  }
  report.check(
    "live preview: the application page stays",
    page.url(),
    appAddress,
  );
  report.check(
    "live preview: the note's text is unchanged",
    workspace.read("web.md"),
    `# Web\n\nSee [site](${SITE}) and [mail](${MAIL}).\n\nThe end.\n`,
  );
  report.check(
    "the application page itself asked nothing outside",
    foreignRequests,
    [],
  );
} catch (error) {
  report.fail("web links", error);
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
report.summary();
