// One instance writes a vault: with a vault open in one tessary-bridge, the page of a second
// one is refused when it opens that vault, shows why, and keeps the vault it had open. A vault
// whose database was damaged opens from its files, and the page says once that its records
// were rebuilt. Screenshots of both boxes go to TESSARY_UI_SHOTS when it is set, in both
// themes.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  createReporter,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  startBridge,
  testArguments,
  waitForVault,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();
const SHOTS = process.env.TESSARY_UI_SHOTS ?? null;

const shared = makeWorkspace({
  "shared.md": "# Shared\n\nWritten by the first instance.\n",
});
const own = makeWorkspace({
  "own.md": "# Own\n\nOnly in the second instance.\n",
});

async function shots(page, name) {
  if (!SHOTS) return;
  for (const theme of ["dark", "light"]) {
    await page.evaluate(
      (t) => (document.documentElement.dataset.theme = t),
      theme,
    );
    await page.screenshot({ path: `${SHOTS}/instances-${name}-${theme}.png` });
  }
}

async function openFromPage(page, path) {
  // The handler answers one prompt and is gone: a second opening soon after must not find the
  // first one's handler still listening, which would answer its prompt twice.
  const answered = new Promise((resolve, reject) => {
    const answer = (dialog) => {
      if (dialog.type() !== "prompt") return;
      page.off("dialog", answer);
      dialog.accept(path).then(resolve, reject);
    };
    page.on("dialog", answer);
  });
  await page.getByRole("button", { name: "Open different vault" }).click();
  await answered;
}

const first = await startBridge(bridgePath, distDir);
const second = await startBridge(bridgePath, distDir);
let browser = null;
try {
  await invokeBridge(first.address, "open_vault", { path: shared.vault });
  browser = await launchBrowser(uiDir, own.profile, second.origin);
  const { page } = browser;
  await openVaultInApp(page, second.address, own.vault);

  await openFromPage(page, shared.vault);
  const box = page.locator(".ws-error-box");
  await box.waitFor();
  const shown = (await box.textContent()) ?? "";
  report.check(
    "the page says the vault is open in another instance",
    shown.startsWith(
      `Vault in use: ${shared.vault} is open in another Tessary instance`,
    ),
    true,
  );
  await shots(page, "refused");
  report.check(
    "the vault open before stays open",
    (await invokeBridge(second.address, "get_vault_info")).path,
    own.vault,
  );
  report.check(
    "its note is still listed",
    await page.locator(".ws-tree-name", { hasText: "own" }).count(),
    1,
  );
  report.check(
    "the first instance still writes its vault",
    (await invokeBridge(first.address, "create_note", { title: "From first" }))
      .title,
    "From first",
  );

  // The first instance ends; the vault's database is then damaged by hand.
  await first.stop();
  writeFileSync(
    join(shared.vault, ".corvel", "vault.db"),
    "this is not a database ".repeat(64),
  );
  await openFromPage(page, shared.vault);
  await waitForVault(page, second.address, shared.vault);
  const notice = page.locator(".ws-notice-box");
  await notice.waitFor();
  report.check(
    "the page says once that the records were rebuilt",
    ((await notice.textContent()) ?? "").includes(".corvel/vault.db.damaged-1"),
    true,
  );
  report.check(
    "the notes came back from the files",
    (await invokeBridge(second.address, "list_notes"))
      .map((n) => n.title)
      .sort(),
    ["From first", "Shared"],
  );
  await shots(page, "rebuilt");
  await notice.getByRole("button", { name: "Dismiss" }).click();
  report.check("the notice can be dismissed", await notice.count(), 0);
} catch (error) {
  report.fail("instances test", error);
} finally {
  await browser?.context.close();
  await first.stop();
  await second.stop();
  shared.remove();
  own.remove();
}
report.summary();
