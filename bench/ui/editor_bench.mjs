// Keystroke-to-paint latency while typing into a 5,000-line note: in the live preview, in the
// source editor and in a property value of the properties panel, in headless Chromium through
// tessary-bridge. Each key's latency runs from the key event's time stamp to the first moment
// after the next animation frame (the frame that shows the key), by the page's performance
// clock. Prints median, p99 and maximum for each, against the 16 ms target for p99, and the
// script time per key from a sampling profile (what the page's own code costs, apart from the
// browser's layout, painting and waiting). A first row types into a bare input on the same
// page: the floor that the machine and the headless browser set.
//
// Usage: node bench/ui/editor_bench.mjs BRIDGE DIST UI_DIR [--keys=N]
// (DIST is a built interface: cd ui && npx vite build --outDir DIST)
import {
  launchBrowser,
  makeWorkspace,
  sleep,
  startBridge,
  testArguments,
} from "../../tests/ui/harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const keys = Number(
  process.argv.find((a) => a.startsWith("--keys="))?.slice(7) ?? 200,
);
const TARGET_P99_MS = 16;
const LINES = 5000;

// A note of ordinary markdown: headings, paragraphs with emphasis, links and code spans, lists,
// tasks, quotes and now and then a fenced code block.
function bigNote() {
  const out = [
    "---",
    "title: Big note",
    "status: draft",
    "count: 3",
    "tags: [bench, big]",
    "---",
  ];
  let n = 0;
  while (out.length < LINES) {
    n += 1;
    const section = [
      `## Section ${n}`,
      "",
      `Paragraph ${n} with **bold**, *italic*, a [[Linked note ${n % 40}]] and \`code ${n}\`.`,
      `A second line with a [link](https://example.com/${n}) and a #tag${n % 9}.`,
      "",
      `- item one of ${n}`,
      `- [ ] open task ${n}`,
      `- [x] done task ${n}`,
      "",
      `> quoted line ${n}`,
      "",
      ...(n % 5 === 0 ? ["```js", `const value${n} = ${n};`, "```", ""] : []),
      `Plain closing line ${n}.`,
      "",
    ];
    out.push(...section);
  }
  return out.slice(0, LINES).join("\n") + "\n";
}

const ws = makeWorkspace({ "big.md": bigNote() });
const bridge = await startBridge(bridgePath, distDir);
const { context, page } = await launchBrowser(uiDir, ws.profile, bridge.origin);
const cdp = await context.newCDPSession(page);
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
page.on("dialog", (dialog) =>
  dialog.type() === "prompt" ? dialog.accept(ws.vault) : dialog.accept(),
);

// Records, for every keydown in the page, the time from the event to just after its frame.
async function installProbe() {
  await page.evaluate(() => {
    window.__latencies = [];
    window.addEventListener(
      "keydown",
      (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => {
          setTimeout(
            () => window.__latencies.push(performance.now() - start),
            0,
          );
        });
      },
      true,
    );
  });
}

// Milliseconds of script (garbage collection included) in a CPU profile.
function scriptMs(profile) {
  const nodes = new Map(
    profile.nodes.map((n) => [n.id, n.callFrame.functionName]),
  );
  const native = new Set(["(idle)", "(program)", "(root)"]);
  let busy = 0;
  profile.samples.forEach((id, i) => {
    if (!native.has(nodes.get(id))) busy += profile.timeDeltas[i] ?? 0;
  });
  return busy / 1000;
}

async function measure(label) {
  await page.evaluate(() => (window.__latencies = []));
  await cdp.send("Profiler.start");
  for (let i = 0; i < keys; i++) {
    await page.keyboard.type(i % 40 === 39 ? " " : "abcdefghij"[i % 10]);
    await sleep(25);
  }
  await sleep(300);
  const { profile } = await cdp.send("Profiler.stop");
  const values = (await page.evaluate(() => window.__latencies)).sort(
    (a, b) => a - b,
  );
  const at = (q) =>
    values[Math.min(values.length - 1, Math.floor(q * values.length))];
  const row = {
    label,
    keys: values.length,
    median: at(0.5),
    p99: at(0.99),
    max: values.at(-1),
    script: scriptMs(profile) / values.length,
  };
  const ms = (v) => `${v.toFixed(1).padStart(6)} ms`;
  console.log(
    `${label.padEnd(36)} keys ${String(row.keys).padStart(4)}` +
      `  median ${ms(row.median)}  p99 ${ms(row.p99)}  max ${ms(row.max)}` +
      `  script/key ${ms(row.script)}` +
      `  ${row.p99 < TARGET_P99_MS ? "meets" : "misses"} p99 < ${TARGET_P99_MS} ms`,
  );
  return row;
}

async function editorMode(label) {
  await page.getByTitle("More options").click();
  await page.locator(".view-menu-item").filter({ hasText: label }).click();
}

// Puts the caret in the middle of the note, on a paragraph line, in view.
async function caretInMiddle() {
  await page.evaluate(() => {
    const line = [...document.querySelectorAll(".cm-content .cm-line")].at(-1);
    line?.scrollIntoView();
  });
  await page.locator(".cm-content").click();
  await page.keyboard.press("Control+Home");
  for (let i = 0; i < 20; i++) await page.keyboard.press("PageDown");
  await page.keyboard.press("End");
}

try {
  await page.goto(bridge.address);
  await page.getByRole("button", { name: "Open Vault" }).first().click();
  await page
    .locator(".ws-explorer")
    .getByText("big", { exact: true })
    .first()
    .click();
  await page.locator(".editor-content").waitFor();
  await page.keyboard.press("Control+e");
  await page.locator(".live-preview-editor .cm-editor").waitFor();
  await installProbe();
  console.log(`note of ${LINES} lines, ${keys} keys each, 25 ms apart`);

  await page.evaluate(() => {
    const input = document.createElement("input");
    input.id = "bench-baseline";
    input.style.cssText = "position: fixed; top: 0; left: 0; z-index: 99999";
    document.body.append(input);
  });
  await page.locator("#bench-baseline").click();
  await measure("floor: a bare input on the page");
  await page.evaluate(() =>
    document.getElementById("bench-baseline")?.remove(),
  );

  await caretInMiddle();
  await measure("live preview");

  await editorMode("Source");
  await page.locator(".source-editor .cm-editor").waitFor();
  await caretInMiddle();
  await measure("source");

  await editorMode("Live Preview");
  await page.locator(".live-preview-editor .cm-editor").waitFor();
  await page
    .locator(".props-row")
    .filter({ hasText: "status" })
    .locator("input")
    .click();
  await page.keyboard.press("End");
  await measure("property value (live preview below)");
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
