// The page-wide services in headless Chromium against tessary-bridge: stored settings and
// plugin state of every bad shape never stop start-up, the accent variables follow the stored
// colour, and what is stored survives a restart of the bridge on the same port.
import { createServer } from "node:net";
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
const workspace = makeWorkspace({ "note.md": "# Note\n" });

// A free port, fixed for both runs of the bridge: storage is kept per origin.
const port = await new Promise((resolve) => {
  const server = createServer();
  server.listen(0, "127.0.0.1", () => {
    const { port: free } = server.address();
    server.close(() => resolve(free));
  });
});

const rootVar = (page, name) =>
  page.evaluate(
    (n) => document.documentElement.style.getPropertyValue(n),
    name,
  );
const stored = (page, key) =>
  page.evaluate((k) => window.localStorage.getItem(k), key);
const started = (page) =>
  waitUntil(
    () => page.getByRole("button", { name: "Open Vault" }).isVisible(),
    "the workspace to draw the file explorer",
  );

let bridge = await startBridge(bridgePath, distDir, { port });
let browser = null;
try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page, foreignRequests } = browser;
  await page.goto(bridge.address, { waitUntil: "domcontentloaded" });
  await started(page);
  report.check("default accent", await rootVar(page, "--accent"), "#8b5cf6");
  report.check(
    "enabled plugins stored after start-up",
    JSON.parse(await stored(page, "tessary:enabled-plugins")).length,
    10,
  );

  // Every stored key broken at once: unreadable JSON, wrong shapes, wrong types.
  const broken = [
    [
      "tessary:app-settings",
      JSON.stringify({
        accentColor: "#ffffff",
        vimMode: "yes",
        hotkeyOverrides: [1],
        keptExtra: 5,
      }),
    ],
    ["tessary:plugin-settings", "{not json"],
    ["tessary:plugin-storage", JSON.stringify({ "core-files": 7 })],
    ["tessary:enabled-plugins", JSON.stringify({ not: "a list" })],
  ];
  await page.evaluate((entries) => {
    for (const [k, v] of entries) window.localStorage.setItem(k, v);
  }, broken);
  await page.reload({ waitUntil: "domcontentloaded" });
  await started(page);
  report.check(
    "a stored colour that fits is applied",
    [
      await rootVar(page, "--accent-hover"),
      await rootVar(page, "--accent-glow"),
    ],
    ["#ffffff", "rgba(255, 255, 255, 0.3)"],
  );
  report.check(
    "the enabled list is written anew as a list",
    Array.isArray(JSON.parse(await stored(page, "tessary:enabled-plugins"))),
    true,
  );
  report.check(
    "the stored settings text is left as it was until a change",
    JSON.parse(await stored(page, "tessary:app-settings")).keptExtra,
    5,
  );

  await page.evaluate(() =>
    window.localStorage.setItem(
      "tessary:app-settings",
      JSON.stringify({ accentColor: "#3b82f6" }),
    ),
  );
  await browser.context.close();
  browser = null;
  await bridge.stop();

  bridge = await startBridge(bridgePath, distDir, { port });
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  await browser.page.goto(bridge.address, { waitUntil: "domcontentloaded" });
  await started(browser.page);
  report.check(
    "settings survive a restart of the bridge",
    await rootVar(browser.page, "--accent"),
    "#3b82f6",
  );
  report.check(
    "no request left the bridge's origin",
    [...foreignRequests, ...browser.foreignRequests],
    [],
  );
} catch (error) {
  report.fail("core services in the browser", error);
} finally {
  await browser?.context.close();
  await bridge.stop();
  workspace.remove();
}
report.summary();
