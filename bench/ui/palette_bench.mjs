#!/usr/bin/env node
// Workspace figures in the headless browser against tessary-bridge, on generated vaults:
//   - quick open, keystroke to painted hits minus the 150 ms pause (median, p95), beside the
//     bare "quick_open" round trip from the same page;
//   - the file tree: "get_file_tree" answer to painted rows at opening; after a change (a new
//     folder), from the change's last answer (its command's, or a reload's) and from the click
//     to painted rows; and the script and layout time of one scroll step over the tree;
//   - the status bar's word count per keystroke in a 5,000-line and a 10 MB note.
// Kept out of the test suite. Usage (from the repository):
//   node bench/ui/palette_bench.mjs BRIDGE DIST [--sizes=10000,50000] [--cache=DIR]
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import {
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  startBridge,
  waitUntil,
} from "../../tests/ui/harness.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const UI_DIR = resolve(HERE, "../../ui");
const args = process.argv.slice(2);
const [bridgePath, distDir] = args.filter((a) => !a.startsWith("--"));
if (!bridgePath || !distDir) {
  console.error(
    "usage: node bench/ui/palette_bench.mjs BRIDGE DIST [--sizes=N,N] [--cache=DIR]",
  );
  process.exit(2);
}
const option = (name, fallback) =>
  args.find((a) => a.startsWith(`--${name}=`))?.split("=")[1] ?? fallback;
const sizes = option("sizes", "10000,50000").split(",").map(Number);
const cache = option("cache", join(tmpdir(), "tessary-bench", "ui-vaults"));
const PAUSE_MS = 150;

const WORDS = [
  "alpha",
  "binary",
  "cobalt",
  "delta",
  "ember",
  "fjord",
  "garnet",
  "harbor",
  "indigo",
  "juniper",
  "kelvin",
  "lumen",
  "meadow",
  "nimbus",
  "onyx",
  "prism",
];

// A deterministic vault: a fifth of the notes at the root, the rest in two levels of folders.
function vaultOf(count) {
  const folder = join(cache, `vault-${count}`);
  const stamp = join(folder, ".generated");
  if (existsSync(stamp)) return folder;
  mkdirSync(folder, { recursive: true });
  for (let i = 0; i < count; i++) {
    const word = WORDS[i % WORDS.length];
    const title = `${word[0].toUpperCase()}${word.slice(1)} note ${i}`;
    const dir = i % 5 === 0 ? "" : `area-${i % 20}/topic-${i % 7}`;
    const path = join(folder, dir, `${title}.md`);
    mkdirSync(dirname(path), { recursive: true });
    const link = WORDS[(i * 7) % WORDS.length];
    writeFileSync(
      path,
      `# ${title}\n\nAbout ${word} and [[${link[0].toUpperCase()}${link.slice(1)} note ${(i * 13) % count}]].\n`,
    );
  }
  writeFileSync(stamp, "");
  return folder;
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (n) => `${n.toFixed(1)} ms`;
const rows = [];
const row = (figure, ours, peer) => {
  rows.push({
    figure,
    ours,
    peer,
    ratio: peer ? `${(ours / peer).toFixed(2)}x` : "",
  });
  console.error(`${figure}: ${ms(ours)}${peer ? ` (peer ${ms(peer)})` : ""}`);
};

async function benchVault(count) {
  const vault = vaultOf(count);
  const ws = makeWorkspace();
  const bridge = await startBridge(bridgePath, distDir);
  const { context, page } = await launchBrowser(
    UI_DIR,
    ws.profile,
    bridge.origin,
  );
  page.removeAllListeners("console");
  try {
    // Watch for the tree's answer and its first painted rows from the page's first script on.
    await page.addInitScript(() => {
      window.__treeBench = { answered: 0, painted: 0, seen: 0 };
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          // The tree is drawn once both the note list and the tree have come back.
          if (
            /\/invoke\/(get_file_tree|list_notes)/.test(entry.name) &&
            window.__treeBench.seen < 2
          ) {
            window.__treeBench.seen += 1;
            window.__treeBench.answered = Math.max(
              window.__treeBench.answered,
              entry.responseEnd,
            );
          }
        }
      }).observe({ type: "resource", buffered: true });
      const watch = new MutationObserver(() => {
        if (
          !window.__treeBench.painted &&
          document.querySelector(".ws-tree-row")
        ) {
          requestAnimationFrame(
            () => (window.__treeBench.painted = performance.now()),
          );
          watch.disconnect();
        }
      });
      document.addEventListener("DOMContentLoaded", () =>
        watch.observe(document.body, { childList: true, subtree: true }),
      );
    });
    // Opened as a user does; a large vault's indexing may take minutes on a busy machine.
    page.on("dialog", (dialog) => dialog.accept(vault));
    await page.goto(bridge.address, { waitUntil: "domcontentloaded" });
    await page.getByRole("button", { name: "Open Vault" }).click();
    await waitUntil(
      () =>
        invokeBridge(bridge.address, "quick_open", { query: "zz" }).then(
          () => true,
          () => false,
        ),
      "the vault's indexing to complete",
      600_000,
    );
    await page.locator(".ws-tree-row").first().waitFor();
    const tree = await page.evaluate(async () => {
      while (!window.__treeBench.painted)
        await new Promise((r) => setTimeout(r, 20));
      const box = document.querySelector(".ws-tree");
      const steps = [];
      for (let i = 0; i < 150; i++) {
        const t0 = performance.now();
        box.scrollTop += 120;
        box.dispatchEvent(new Event("scroll"));
        void box
          .querySelector(".ws-tree-row:last-child")
          ?.getBoundingClientRect();
        steps.push(performance.now() - t0);
        await new Promise((r) => requestAnimationFrame(r));
      }
      return {
        paint: window.__treeBench.painted - window.__treeBench.answered,
        rows: box.querySelector(".ws-tree-canvas").offsetHeight / 28,
        drawn: box.querySelectorAll(".ws-tree-row").length,
        steps,
      };
    });
    row(
      `tree: answers (notes, tree) to painted rows, ${count} notes (${Math.round(tree.rows)} rows, ${tree.drawn} drawn)`,
      tree.paint,
    );
    row(`tree: scroll step p95, ${count} notes`, quantile(tree.steps, 0.95));

    // The tree after a change: a new folder, from the last of the change's answers (the
    // command's, and any reload's of the tree or the note list) to its row painted, and from the
    // click; Escape then takes the folder away again.
    const changes = [];
    const clicks = [];
    for (let i = 0; i < 5; i++) {
      const since = await page.evaluate(() => {
        window.__changePainted = 0;
        performance.clearResourceTimings();
        const watch = new MutationObserver(() => {
          if (!document.querySelector(".ws-rename-input")) return;
          watch.disconnect();
          requestAnimationFrame(
            () => (window.__changePainted = performance.now()),
          );
        });
        watch.observe(document.body, { childList: true, subtree: true });
        return performance.now();
      });
      await page
        .locator('.ws-explorer-toolbar [aria-label="New Folder"]')
        .click();
      const input = page.locator(".ws-rename-input");
      await input.waitFor();
      const timing = await page.evaluate(async (from) => {
        while (!window.__changePainted)
          await new Promise((r) => setTimeout(r, 5));
        const answers = performance
          .getEntriesByType("resource")
          .filter(
            (e) =>
              e.startTime >= from &&
              e.responseEnd <= window.__changePainted &&
              /\/invoke\/(create_folder|get_file_tree|list_notes|get_vault_info)/.test(
                e.name,
              ),
          )
          .map((e) => e.responseEnd);
        return {
          answered: window.__changePainted - Math.max(...answers),
          clicked: window.__changePainted - from,
        };
      }, since);
      changes.push(timing.answered);
      clicks.push(timing.clicked);
      await input.press("Escape");
      await waitUntil(
        () => page.evaluate(() => !document.querySelector(".ws-rename-input")),
        "the new folder taken away",
      );
      await page.waitForTimeout(300);
    }
    row(
      `tree: answers (notes, tree) to painted rows after a change, median, ${count} notes`,
      quantile(changes, 0.5),
    );
    row(
      `tree: click to painted rows after a change, median, ${count} notes`,
      quantile(clicks, 0.5),
    );

    await page.keyboard.press("Control+k");
    await page.locator(".ws-palette-input").waitFor();
    const queries = [];
    for (let i = 0; i < 40; i++)
      queries.push(
        `${WORDS[i % WORDS.length]} note ${(i * 37) % 10}`.slice(
          0,
          4 + (i % 8),
        ),
      );
    const result = await page.evaluate(
      async ({ queries, pause }) => {
        const input = document.querySelector(".ws-palette-input");
        const token = new URL(location.href).searchParams.get("token");
        const set = (value) => {
          input.value = value;
          input.dispatchEvent(new Event("input", { bubbles: true }));
        };
        const painted = () =>
          new Promise((resolve) => {
            const started = performance.now();
            const check = () => {
              if (
                document.querySelector(".ws-palette-item") ||
                performance.now() - started > 3000
              )
                requestAnimationFrame(() => resolve(performance.now()));
              else setTimeout(check, 1);
            };
            check();
          });
        const ours = [];
        const peer = [];
        for (const q of queries) {
          set("");
          await new Promise((r) => requestAnimationFrame(r));
          const t0 = performance.now();
          set(q);
          const t1 = await painted();
          ours.push(t1 - t0 - pause);
          const p0 = performance.now();
          await fetch(`/invoke/quick_open`, {
            method: "POST",
            headers: {
              Authorization: `Bearer ${token}`,
              "Content-Type": "application/json",
            },
            body: JSON.stringify({ query: q }),
          }).then((r) => r.json());
          peer.push(performance.now() - p0);
        }
        return { ours, peer };
      },
      { queries, pause: PAUSE_MS },
    );
    row(
      `quick open: keystroke to painted hits − pause, median, ${count} notes`,
      quantile(result.ours, 0.5),
      quantile(result.peer, 0.5),
    );
    row(
      `quick open: keystroke to painted hits − pause, p95, ${count} notes`,
      quantile(result.ours, 0.95),
      quantile(result.peer, 0.95),
    );
  } finally {
    await context.close();
    await bridge.stop();
    ws.remove();
  }
}

// The status bar's word count, run as the page runs it, over a note and that note plus one
// keystroke; above its immediate limit the count waits for a pause in typing.
async function benchCounting() {
  const ts = createRequire(join(UI_DIR, "package.json"))("typescript");
  const source = readFileSync(join(UI_DIR, "src/shared/textStats.ts"), "utf8");
  const js = ts.transpileModule(source, {
    compilerOptions: {
      module: ts.ModuleKind.ESNext,
      target: ts.ScriptTarget.ES2022,
    },
  }).outputText;
  const { countWords, countWordsInSlices } = await import(
    `data:text/javascript,${encodeURIComponent(js)}`
  );
  const statusSource = readFileSync(
    join(UI_DIR, "src/workspace/StatusBar.tsx"),
    "utf8",
  );
  const limit = Number(
    /IMMEDIATE_COUNT_LIMIT = ([\d_]+)/.exec(statusSource)[1].replace(/_/g, ""),
  );
  const line =
    "Some words of a line in a long note, with #tags and [[links]] here.\n";
  const notes = {
    "5,000-line note": line.repeat(5000),
    "10 MB note": line.repeat(Math.ceil(10_000_000 / line.length)),
  };
  countWords(notes["5,000-line note"]);
  for (const [name, text] of Object.entries(notes)) {
    const times = [];
    let current = text;
    for (let i = 0; i < 30; i++) {
      current = `${current}x`;
      const t0 = performance.now();
      if (current.length <= limit) countWords(current);
      times.push(performance.now() - t0);
    }
    row(
      `status bar: count work per keystroke, max, ${name}`,
      Math.max(...times),
    );
    // Above the limit the count runs after the pause, one slice per task: the longest task.
    if (current.length > limit) {
      const slices = [];
      await new Promise((resolve) => {
        const plain = globalThis.setTimeout;
        globalThis.setTimeout = (fn, delay) =>
          plain(() => {
            const t0 = performance.now();
            fn();
            slices.push(performance.now() - t0);
          }, delay);
        countWordsInSlices(current, () => {
          globalThis.setTimeout = plain;
          resolve();
        });
      });
      row(
        `status bar: counting task after the pause, median, ${name} (${slices.length} tasks)`,
        quantile(slices, 0.5),
      );
      row(
        `status bar: counting task after the pause, max, ${name}`,
        Math.max(...slices),
      );
    }
  }
}

await benchCounting();
for (const count of sizes) await benchVault(count);

const width = Math.max(...rows.map((r) => r.figure.length));
console.log(
  `${"figure".padEnd(width)}  ${"ours".padStart(10)}  ${"peer".padStart(10)}  ratio`,
);
for (const r of rows)
  console.log(
    `${r.figure.padEnd(width)}  ${ms(r.ours).padStart(10)}  ${(r.peer ? ms(r.peer) : "").padStart(10)}  ${r.ratio}`,
  );
