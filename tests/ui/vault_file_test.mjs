// A vault file opened as a page of its own in headless Chromium, at the address the interface
// builds for it: an SVG that holds a script runs nothing, so it can neither read the bridge's
// token from its address nor call a command with it. The same SVG without the bridge's
// headers runs its script, which shows that the script itself works.
import {
  createReporter,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  startBridge,
  testArguments,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

// Marks the document at once, then uses the token of its own address to create a note.
const evil = `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
<script>
document.title = "ran";
const token = new URL(location.href).searchParams.get("token");
fetch("/invoke/create_note", {
  method: "POST",
  headers: { Authorization: "Bearer " + token, "Content-Type": "application/json" },
  body: JSON.stringify({ title: "Planted" }),
});
</script>
<rect width="10" height="10" fill="red"/>
</svg>`;
const workspace = makeWorkspace({ "note.md": "# Note\n", "evil.svg": evil });

const bridge = await startBridge(bridgePath, distDir);
let browser = null;
try {
  await invokeBridge(bridge.address, "open_vault", { path: workspace.vault });
  const token = new URL(bridge.address).searchParams.get("token");
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page } = browser;

  // The control: the same bytes on the bridge's origin without its headers (the page fetched
  // has no token, so its command is refused).
  await page.route(`${bridge.origin}/control.svg`, (route) =>
    route.fulfill({ body: evil, contentType: "image/svg+xml" }),
  );
  await page.goto(`${bridge.origin}/control.svg`, { waitUntil: "load" });
  report.check(
    "the SVG's script runs without the policy",
    await page.title(),
    "ran",
  );

  // The script sets the title before anything else, during parsing: by the load event it
  // has run, or it never will.
  const served = await page.goto(
    `${bridge.origin}/vault-file/evil.svg?token=${token}`,
    { waitUntil: "load" },
  );
  report.check("the vault file is served", served.status(), 200);
  report.check(
    "served under the sandboxing policy",
    served.headers()["content-security-policy"],
    "default-src 'none'; style-src 'unsafe-inline'; sandbox",
  );
  report.check("its script did not run", await page.title(), "");
  const titles = (await invokeBridge(bridge.address, "list_notes")).map(
    (note) => note.title,
  );
  report.check("no command was called with the token", titles, ["Note"]);
  report.check(
    "no note file was planted",
    workspace.exists("planted.md"),
    false,
  );
} catch (error) {
  report.fail("vault file test", error);
} finally {
  await browser?.context.close();
  await bridge.stop();
  workspace.remove();
}
report.summary();
