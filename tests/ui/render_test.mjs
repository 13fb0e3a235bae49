// Rendered notes in the real interface: reading view, long notes and their cache, hover
// previews, jumps to a line, math, diagrams and callouts, and hostile notes (nothing they hold
// runs, navigates the page, reaches outside the app's origin or changes a file).
//
// Run: node render_test.mjs BRIDGE DIST UI_DIR
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  createReporter,
  invokeBridge,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  settled,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";
import { cachedChunkCount, docCacheNames } from "./renderCache.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

// The renderer's version (read from ui/src/render/text.ts, which the interface was built from)
// and its fingerprint of a text (version, length and two 32-bit hashes), to plant a record in
// the rendered-note cache.
const RENDERER_VERSION = Number(
  /export const RENDERER_VERSION = (\d+);/.exec(
    readFileSync(join(uiDir, "src/render/text.ts"), "utf8"),
  )[1],
);
function fingerprint(text) {
  let h = 5381;
  let f = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h = (((h << 5) + h) | 0) ^ c;
    f = Math.imul(f ^ c, 0x01000193);
  }
  return `v${RENDERER_VERSION}:${text.length}:${h.toString(36)}:${(f >>> 0).toString(36)}`;
}

const PWN = "window.__pwned=(window.__pwned||0)+1";

const hostile = [
  `<script>${PWN}</script>`,
  `<img src=x onerror="${PWN}">`,
  `[click](javascript:${PWN})`,
  `[tab](java\tscript:${PWN})`,
  `<a href="javascript:${PWN}">raw link</a>`,
  `[[x" onmouseover="${PWN}]]`,
  `![[x.png" onerror="${PWN}]]`,
  `![[a.png|100" onerror="${PWN}]]`,
  `![a](javascript:${PWN})`,
  `$\\href{javascript:${PWN}}{x}$ and $\\url{javascript:${PWN}}$`,
  `$$\n\\htmlData{x=1}{y} \\includegraphics{https://evil.example/a.png}\n$$`,
  "```mermaid\ngraph TD; A-->B; click A call alert()\n```",
  '```mermaid\n%%{init: {"securityLevel":"loose"}}%%\ngraph TD; A["<img src=x onerror=window.__pwned=1>"]-->B\nclick B href "javascript:window.__pwned=1"\n```',
  `> [!note] <img src=x onerror="${PWN}">\n> body`,
  `- [<] custom <b>box</b>`,
  `#"><img src=x onerror="${PWN}">`,
  `[[a|<img src=x onerror="${PWN}">]]`,
  `Footnote[^1].\n\n[^1]: <script>${PWN}</script>`,
  "[go away](https://evil.example/page)",
  "[relative](../../etc/passwd) [page](other.html) [top](#)",
  "bare https://evil.example/x link",
  '<iframe src="https://evil.example/"></iframe>',
  '<meta http-equiv="refresh" content="0;url=https://evil.example/">',
  '<form action="https://evil.example/"><button>send</button></form><style>body{display:none}</style>',
  "`` ` `` __CODE_BLOCK_0__ MATHINLINEPLACEHOLDER0ENDMATHINLINE \uE000W0\uE001",
  `![svg](data:image/svg+xml;base64,${Buffer.from(`<svg xmlns="http://www.w3.org/2000/svg" onload="${PWN}"/>`).toString("base64")})`,
];

const longNote = Array.from({ length: 1200 }, (_, i) =>
  i % 50 === 0 ? `## Section ${i}` : `Line ${i} with [[Other]] and $x_{${i}}$`,
).join("\n");
const poisonedNote = Array.from(
  { length: 600 },
  (_, i) => `plain line ${i}`,
).join("\n");
const frontmatter = "---\r\ntitle: Front\r\ntags: [x]\r\n---\r\n";
const longFront =
  frontmatter +
  Array.from({ length: 700 }, (_, i) =>
    i % 100 === 0 ? `## Part ${i}` : `row ${i}`,
  ).join("\r\n");
const manyMath =
  Array.from({ length: 200 }, (_, i) =>
    i % 10 === 0 ? `$a_{${i}}$ formula` : `text ${i}`,
  ).join("\n\n") + "\n";

const files = {
  "Welcome.md": [
    "# Welcome",
    "",
    "See [[Other]] and #tag and $e^{i\\pi}+1=0$.",
    "",
    "> [!tip]- Folded tip",
    "> hidden body",
    "",
    "> [!warning] Careful",
    "> text",
    "",
    "- [ ] open",
    "- [x] done",
    "",
    "```mermaid",
    "graph TD; A-->B",
    "```",
    "",
    "```mermaid",
    "this is not a diagram <b>bold</b>",
    "```",
    "",
    "## Second heading",
    "",
    "$$",
    "\\int_0^1 x\\,dx",
    "$$",
    "",
    "Last paragraph.",
  ].join("\n"),
  "Other.md": "# Other\n\nBody of the other note.",
  "pics/Images.md": "# Images\n\n![[dot.png|40]]",
  "Long.md": longNote,
  "Poisoned.md": poisonedNote,
  "Math.md": manyMath,
  "Front.md": `${frontmatter}# Front heading\r\n\r\nFront body.`,
  "LongFront.md": longFront,
};
hostile.forEach((text, i) => {
  files[`Hostile ${String(i + 1).padStart(2, "0")}.md`] =
    `MARKER-${i + 1}\n\n${text}\n`;
});

const ws = makeWorkspace(files);
// A 1 x 1 PNG beside the note that embeds it.
ws.write(
  "pics/dot.png",
  Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
    "base64",
  ),
);
const bridge = await startBridge(bridgePath, distDir);
const { context, page, foreignRequests } = await launchBrowser(
  uiDir,
  ws.profile,
  bridge.origin,
);
const pageLog = [];
page.on("console", (message) => pageLog.push(message.text()));
let navigations = 0;
page.on("framenavigated", (frame) => {
  if (frame === page.mainFrame()) navigations += 1;
});

const view = page.locator(".reading-view").first();
// Opens the note of the tree row `title`; `tab` is the title its tab shows (the note's own,
// which its frontmatter or first heading can set), null when the caller waits for the text.
async function openNote(title, tab = title) {
  await page
    .locator(".ws-tree-row", { hasText: new RegExp(`^\\s*${title}\\s*$`) })
    .first()
    .click();
  if (tab !== null)
    await waitUntil(
      async () =>
        (
          await page.locator(".tab-bar .tab.active, .tab.active").innerText()
        ).includes(tab),
      `the tab of ${title}`,
    );
  await view.waitFor();
}

const { step } = report;

try {
  await openVaultInApp(page, bridge.address, ws.vault);
  const startUrl = page.url();
  navigations = 0;

  await step("welcome note", async () => {
    await openNote("Welcome");
    await waitUntil(
      () =>
        view
          .locator(".mermaid-rendered svg, .mermaid-error")
          .count()
          .then((n) => n >= 2),
      "diagrams",
    );
    report.check(
      "math is typeset",
      await view.locator(".math-rendered .katex").count(),
      2,
    );
    report.check(
      "the diagram is drawn",
      await view.locator(".mermaid-rendered svg").count(),
      1,
    );
    const card = view.locator(".mermaid-error");
    report.check(
      "a broken diagram shows the error card with its source as text",
      [
        await card.locator(".mermaid-error-message").innerText(),
        (await card.locator("pre").innerText()).trim(),
        await card.locator("b").count(),
      ],
      ["Failed to render diagram", "this is not a diagram <b>bold</b>", 0],
    );
    const content = view.locator(".callout-tip .callout-content");
    report.check(
      "a folded callout starts hidden",
      await content.isVisible(),
      false,
    );
    await view.locator(".callout-tip .callout-title").click();
    report.check(
      "a click on its title opens it",
      await content.isVisible(),
      true,
    );
    await view.locator(".callout-tip .callout-title").click();
    report.check(
      "a second click folds it again",
      await content.isVisible(),
      false,
    );
    await page.screenshot({ path: "/tmp/tessary-render-welcome.png" });
  });

  await step("hover preview", async () => {
    const link = view.locator(".wikilink", { hasText: "Other" }).first();
    // Times taken in the page: on a loaded machine the hover itself can return late.
    await link.evaluate((element) => {
      const times = (window.__preview = {});
      element.addEventListener("mouseenter", () => {
        times.entered ??= performance.now();
      });
      new MutationObserver((_, observer) => {
        if (!document.querySelector(".link-preview-popup")) return;
        times.shown = performance.now();
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });
    });
    await link.hover();
    await page.locator(".link-preview-markdown h1").waitFor();
    const { entered, shown } = await page.evaluate(() => window.__preview);
    report.check("no preview before 300 ms", shown - entered >= 295, true);
    report.check(
      "the preview shows the note rendered",
      await page.locator(".link-preview-markdown h1").innerText(),
      "Other",
    );
    const box = await page.locator(".link-preview-popup").boundingBox();
    const linkBox = await link.boundingBox();
    report.check(
      "the preview opens 20 px below the link's bottom edge, at its left edge",
      [Math.round(box.x), Math.round(box.y)],
      [Math.round(linkBox.x), Math.round(linkBox.y + linkBox.height + 20)],
    );
    await page.mouse.move(box.x + 50, box.y + 50);
    await sleep(200);
    report.check(
      "moving into the popup keeps it open",
      await page.locator(".link-preview-popup").count(),
      1,
    );
    await page.mouse.move(5, 850);
    await page
      .locator(".link-preview-popup")
      .waitFor({ state: "detached" })
      .catch(() => {});
    report.check(
      "leaving the popup closes it",
      await page.locator(".link-preview-popup").count(),
      0,
    );
  });

  await step("jump to line", async () => {
    await page.evaluate(() =>
      window.tessaryProbes.bus.emit("outline:scroll-to-line", { line: 28 }),
    );
    const highlighted = view.locator(".outline-highlight");
    report.check(
      "the block at the line is highlighted",
      await settled(
        async () =>
          (await highlighted.count()) > 0 ? highlighted.innerText() : "",
        (text) => text !== "",
      ),
      "Last paragraph.",
    );
    // When it goes is the unit tests' to check, with their own clock; here, that it goes.
    report.check(
      "the highlight goes",
      await settled(
        () => highlighted.count(),
        (count) => count === 0,
      ),
      0,
    );
  });

  await step("frontmatter", async () => {
    await openNote("Front");
    await view.locator("h1").waitFor();
    report.check(
      "the frontmatter block is left out of the reading view",
      [
        await view.locator("hr, h2").count(),
        (await view.innerText()).includes("title: Front"),
      ],
      [0, false],
    );
    report.check(
      "source lines count the whole note",
      await view.locator("h1").getAttribute("data-source-line"),
      "4",
    );
    await openNote("LongFront", "Front");
    const chunks = view.locator(".reading-chunk");
    await waitUntil(() => chunks.count().then((n) => n === 8), "8 chunks");
    report.check(
      "a long note's chunks start below its frontmatter",
      await chunks.first().getAttribute("data-start-line"),
      "3",
    );
    await page.evaluate(() =>
      window.tessaryProbes.bus.emit("outline:scroll-to-line", { line: 605 }),
    );
    await waitUntil(
      () => view.locator(".outline-highlight").count(),
      "the highlight below the frontmatter",
    );
    report.check(
      "a jump to a heading's line lands on it",
      await view.locator(".outline-highlight").innerText(),
      "Part 600",
    );
  });

  await step("embedded vault image", async () => {
    if (
      (await page.locator(".ws-tree-row", { hasText: "Images" }).count()) === 0
    ) {
      await page.locator(".ws-tree-row", { hasText: "pics" }).first().click();
    }
    await openNote("Images");
    const image = view.locator("img.embed-image");
    await waitUntil(
      () => image.evaluate((img) => img.complete),
      "the image to load",
    );
    // A bridge built before it served vault files answers with its page: then only the address
    // is checked.
    const src = await image.getAttribute("src");
    report.check(
      "the image's address names the file relative to the vault",
      new URL(src).pathname,
      "/vault-file/pics%2Fdot.png",
    );
    const served = await fetch(src);
    if (!(served.headers.get("content-type") ?? "").startsWith("image/")) {
      console.log(
        "SKIPPED: image loading (this tessary-bridge serves no vault files)",
      );
      return;
    }
    report.check(
      "an embedded image of the vault loads, resolved against the note's folder",
      await image.evaluate((img) => [
        img.naturalWidth,
        img.getAttribute("width"),
      ]),
      [1, "40"],
    );
  });

  await step("lazy math in a long whole note", async () => {
    await openNote("Math");
    const [total, done] = await settled(
      () =>
        Promise.all([
          view.locator(".math-inline").count(),
          view.locator(".math-rendered").count(),
        ]),
      ([formulas, typeset]) => formulas === 20 && typeset > 0,
    );
    report.check(
      "only formulas near the viewport are typeset",
      [total, done > 0 && done < total],
      [20, true],
    );
  });

  await step("long note: chunks, worker fill and cache hit", async () => {
    await openNote("Long");
    const chunks = view.locator(".reading-chunk");
    await waitUntil(() => chunks.count().then((n) => n === 12), "12 chunks");
    report.check(
      "far chunks wait as placeholders",
      await chunks.nth(11).innerHTML(),
      "",
    );
    const id = (await invokeBridge(bridge.address, "list_notes")).find(
      (n) => n.title === "Long",
    ).id;
    await waitUntil(
      async () => ((await cachedChunkCount(page, uiDir, id)) ?? 0) > 0,
      "the worker's cache record",
    );
    await page.evaluate(() =>
      window.tessaryProbes.bus.emit("outline:scroll-to-line", { line: 1001 }),
    );
    await waitUntil(
      () => view.locator(".outline-highlight").count(),
      "the highlight in chunk 10",
    );
    report.check(
      "a jump into an unrendered chunk renders it and highlights the heading",
      await view.locator(".outline-highlight").innerText(),
      "Section 1000",
    );
    await openNote("Other");
    pageLog.length = 0;
    await openNote("Long");
    await waitUntil(
      () => pageLog.some((line) => line.includes("Cache HIT")),
      "a cache hit",
    );
    report.check("reopening the same text hits the cache", true, true);
    report.check(
      "the built interface leaves the cache's console handle out",
      await page.evaluate(() => typeof window.docCacheDebug),
      "undefined",
    );
    await page.evaluate(() => {
      window.__visible = [];
      window.tessaryProbes.bus.on("outline:heading-visible", (payload) =>
        window.__visible.push(payload.line),
      );
    });
    // The note's tab opens where it was left, at the jump: back to its top.
    await page.evaluate(() => {
      document.querySelector(".editor-content").scrollTop = 0;
    });
    const heading = view.locator("h2", { hasText: /^Section 50$/ });
    await heading.waitFor();
    await heading.evaluate((h) => {
      const container = h.closest(".editor-content");
      container.scrollTop +=
        h.getBoundingClientRect().top -
        container.getBoundingClientRect().top -
        10;
    });
    // Opening the note may report its first heading before the scroll is seen: the last
    // report is the one that must name the heading now at the top.
    report.check(
      "scrolling tells the outline the heading at the top",
      await settled(
        () => page.evaluate(() => window.__visible.at(-1)),
        (line) => line === 51,
      ),
      51,
    );
    await page.screenshot({ path: "/tmp/tessary-render-long.png" });
  });

  await step("poisoned cache record", async () => {
    const id = (await invokeBridge(bridge.address, "list_notes")).find(
      (n) => n.title === "Poisoned",
    ).id;
    await page.evaluate(
      ({ names, noteId, contentHash, rendererVersion, pwn }) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open(names.name, names.version);
          open.onsuccess = () => {
            const tx = open.result.transaction(names.docs, "readwrite");
            const now = Date.now();
            tx.objectStore(names.docs).put({
              noteId,
              contentHash,
              rendererVersion,
              htmlChunks: Array.from({ length: 6 }, (_, i) =>
                i === 0
                  ? `<p>POISON <img src="https://evil.example/x.png" onerror="${pwn}"><script>${pwn}</script><a href="javascript:${pwn}">j</a><iframe src="https://evil.example/"></iframe></p>`
                  : `<p>chunk ${i}</p>`,
              ),
              chunkMeta: [],
              metadata: {
                headings: [],
                links: [],
                tags: [],
                frontmatter: null,
              },
              createdAt: now,
              accessedAt: now,
              size: 1000,
            });
            tx.oncomplete = () => resolve(true);
            tx.onerror = () => reject(tx.error);
          };
          open.onerror = () => reject(open.error);
        }),
      {
        names: await docCacheNames(uiDir),
        noteId: id,
        contentHash: fingerprint(poisonedNote),
        rendererVersion: RENDERER_VERSION,
        pwn: PWN,
      },
    );
    await openNote("Poisoned");
    await view.getByText("POISON").waitFor();
    await sleep(300);
    report.check(
      "the record's HTML is shown sanitised",
      await view
        .locator("script, [onerror], a[href^='javascript'], iframe")
        .count(),
      0,
    );
  });

  const changed = [];
  for (let i = 0; i < hostile.length; i++) {
    const title = `Hostile ${String(i + 1).padStart(2, "0")}`;
    await step(title, async () => {
      await openNote(title, null);
      await view.getByText(`MARKER-${i + 1}`).waitFor();
      await sleep(300);
      const anchors = view.locator("a:not(.wikilink)");
      for (let k = 0; k < (await anchors.count()); k++) {
        await anchors
          .nth(k)
          .click({ force: true, timeout: 2000 })
          .catch(() => {});
        await anchors
          .nth(k)
          .click({ force: true, button: "middle", timeout: 2000 })
          .catch(() => {});
      }
      if ((await view.locator("img").count()) > 0)
        await view
          .locator("img")
          .first()
          .hover({ force: true, timeout: 1000 })
          .catch(() => {});
      if (ws.read(`${title}.md`) !== files[`${title}.md`]) changed.push(title);
    });
  }
  await sleep(500);
  report.check(
    "no hostile note ran script",
    await page.evaluate(() => window.__pwned ?? 0),
    0,
  );
  report.check(
    "the page never navigated",
    [navigations, page.url()],
    [0, startUrl],
  );
  report.check("no hostile note's file changed", changed, []);
  report.check("no request left the app's origin", foreignRequests, []);
} catch (error) {
  report.fail("render test", error);
} finally {
  await context.close();
  await bridge.stop();
  ws.remove();
}
report.summary();
