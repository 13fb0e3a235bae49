// How the page looks on real notes: a link property's suggestions over the rows, the frontmatter
// in both editors, formulas and note text in a right-to-left interface, the graph's labels
// (dimmed with their nodes, never covering each other), the minimum window in both themes, and
// a diagram whose labels carry script. Screenshots of both themes go beside the workspace as
// tessary-looks-*.png.
import {
  createReporter,
  graphLayoutSettled,
  launchBrowser,
  makeWorkspace,
  openVaultInApp,
  settled,
  sleep,
  startBridge,
  testArguments,
  waitUntil,
} from "./harness.mjs";

const { bridgePath, distDir, uiDir } = testArguments();
const report = createReporter();

const LEAVES = Array.from(
  { length: 24 },
  (_, i) => `Leaf ${String(i + 1).padStart(2, "0")}`,
);
const files = {
  "Props.md": [
    "---",
    "status: draft",
    "aliases: [p, q]",
    "list: [a, b]",
    "created: 2024-01-02",
    'related: "[[Other]]"',
    "---",
    "# Props",
    "",
    "Body text.",
    "",
  ].join("\n"),
  "Other.md": "# Other\n\nBody.\n",
  "Other two.md": "# Other two\n\n[[Props]]\n",
  "Math.md": [
    "# Math",
    "",
    "A Latin sentence, with its full stop.",
    "",
    "جملة عربية قصيرة.",
    "",
    "$$E=mc^2$$",
    "",
    "Inline $a+b$ here.",
    "",
  ].join("\n"),
  "Flow.md": [
    "# Flow",
    "",
    "```mermaid",
    "flowchart TD",
    `  A["<img src=x onerror=alert('mm')>"] --> B["<b>bold</b> fine"]`,
    `  click A "javascript:alert('c')"`,
    "```",
    "",
  ].join("\n"),
  // A hub whose leaves the layout packs close together: their labels would overlap.
  "Hub.md": `# Hub\n\n${LEAVES.map((leaf) => `[[${leaf}]]`).join(" ")}\n`,
};
for (const leaf of LEAVES) files[`${leaf}.md`] = `# ${leaf}\n`;
const workspace = makeWorkspace(files);
const SHOWN_MARKER =
  ".cm-gutterElement:not([style*='hidden']) .cm-frontmatter-fold-marker";
const bridge = await startBridge(bridgePath, distDir);
let browser = null;

const { step } = report;

// "#rrggbb", "rgb(r, g, b)" or "rgba(r, g, b, a)" as [r, g, b, a].
const channels = (color) => {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (hex) return [...hex.slice(1).map((part) => parseInt(part, 16)), 1];
  const parts = color.match(/[\d.]+/g)?.map(Number) ?? [];
  return [...parts.slice(0, 3), parts.length > 3 ? parts[3] : 1];
};

const luminance = ([r, g, b]) => {
  const linear = (c) => {
    const v = c / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
};
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

// Whether any two boxes { left, top, width, height } overlap.
const overlapping = (boxes) => {
  const pairs = [];
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, b] = [boxes[i], boxes[j]];
      if (
        a.left < b.left + b.width &&
        b.left < a.left + a.width &&
        a.top < b.top + b.height &&
        b.top < a.top + a.height
      )
        pairs.push([a.id, b.id]);
    }
  return pairs;
};

try {
  browser = await launchBrowser(uiDir, workspace.profile, bridge.origin);
  const { page } = browser;
  await page.addInitScript(() => {
    window.policyRefusals = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      window.policyRefusals.push(event.violatedDirective),
    );
  });
  const shot = (name) =>
    page.screenshot({ path: `${workspace.root}/../tessary-looks-${name}.png` });
  const bothThemes = async (name) => {
    for (const theme of ["dark", "light"]) {
      await page.evaluate(
        (t) => document.documentElement.setAttribute("data-theme", t),
        theme,
      );
      await sleep(300);
      await shot(`${name}-${theme}`);
    }
    await page.evaluate(() =>
      document.documentElement.setAttribute("data-theme", "dark"),
    );
  };
  const setTheme = (theme) =>
    page.evaluate(
      (t) => document.documentElement.setAttribute("data-theme", t),
      theme,
    );

  await openVaultInApp(page, bridge.address, workspace.vault);
  // From its tab when it has one (a small window shows only some of the tree's rows).
  const openNote = async (title) => {
    const name = new RegExp(`^\\s*${title}\\s*$`);
    const tab = page.locator(".tab", {
      has: page.locator(".tab-title", { hasText: name }),
    });
    if ((await tab.count()) > 0) await tab.first().click();
    else await page.locator(".ws-tree-row", { hasText: name }).first().click();
    await waitUntil(
      async () =>
        (
          await page
            .locator(".tab.active .tab-title")
            .textContent()
            .catch(() => "")
        ).includes(title),
      `the tab of ${title}`,
    );
  };
  // The tab's own editing mode comes back with editing: live preview at first.
  const toEditing = async () => {
    await page.locator('[title^="Switch to editing mode"]').click();
    await page.locator(".ws-main .cm-editor").waitFor();
  };
  const toSource = async () => {
    if ((await page.locator(".source-editor .cm-editor").count()) > 0) return;
    await page.getByTitle("More options").click();
    await page.locator(".view-menu-item").filter({ hasText: "Source" }).click();
    await page.locator(".source-editor .cm-editor").waitFor();
  };
  const toReading = async () => {
    await page.locator('[title^="Switch to reading mode"]').click();
    await page.locator(".reading-view").first().waitFor();
  };

  await step("a link property's suggestions show over the rows", async () => {
    await openNote("Props");
    await toEditing();
    const field = page.locator(".props-link input");
    await field.click();
    await page.locator(".props-suggestion").first().waitFor();
    const shown = await page.evaluate(() =>
      [...document.querySelectorAll(".props-suggestion")].map((item) => {
        const r = item.getBoundingClientRect();
        const top = document.elementFromPoint(
          r.x + r.width / 2,
          r.y + r.height / 2,
        );
        return [item.textContent, top?.closest(".props-suggestion") === item];
      }),
    );
    report.check(
      "every suggestion is the topmost element where it stands",
      shown,
      [
        ["Other", true],
        ["Other two", true],
      ],
    );
    await shot("suggestions");
    const box = await page
      .locator(".props-suggestion", { hasText: "Other two" })
      .boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await waitUntil(
      () => workspace.read("Props.md").includes('related: "[[Other two]]"'),
      "the chosen link on disk",
    );
    report.check(
      "the chosen title is written",
      workspace.read("Props.md").split("\n")[5],
      'related: "[[Other two]]"',
    );
  });

  await step(
    "live preview draws the frontmatter as the source editor does",
    async () => {
      const look = (scope) =>
        page.evaluate(
          ([editor, SHOWN_MARKER]) => {
            const lines = [
              ...document.querySelectorAll(`${editor} .cm-line`),
            ].slice(0, 6);
            const delimiter = document.querySelector(
              `${editor} .cm-frontmatter-delimiter`,
            );
            const innermost = (el) =>
              el.firstElementChild ? innermost(el.firstElementChild) : el;
            const text = delimiter && getComputedStyle(innermost(delimiter));
            return {
              headers: lines.filter((line) => line.querySelector(".cm-header"))
                .length,
              frontmatterLines: lines.filter((line) =>
                line.classList.contains("cm-frontmatter"),
              ).length,
              keys: lines.map(
                (line) =>
                  line.querySelector(".cm-yaml-key")?.textContent ?? null,
              ),
              rules: document.querySelectorAll(
                `${editor} .cm-frontmatter-delimiter .cm-hr`,
              ).length,
              delimiter: text && [text.color, text.fontWeight],
              // The fold gutter also holds a hidden copy of its marker, for its width.
              marker: document.querySelector(`${editor} ${SHOWN_MARKER}`)
                ?.textContent,
            };
          },
          [scope, SHOWN_MARKER],
        );
      const expected = {
        headers: 0,
        frontmatterLines: 5,
        keys: [null, "status", "aliases", "list", "created", "related"],
        rules: 0,
        delimiter: ["rgb(86, 156, 214)", "700"],
        marker: "▼",
      };
      report.check(
        "live preview",
        await look(".live-preview-editor"),
        expected,
      );
      await page.locator(`.live-preview-editor ${SHOWN_MARKER}`).click();
      const folded = await settled(
        () => look(".live-preview-editor"),
        (now) => now.marker === "▶",
      );
      report.check(
        "live preview folds the block from its first line",
        folded.marker,
        "▶",
      );
      await page.locator(`.live-preview-editor ${SHOWN_MARKER}`).click();
      await shot("live-preview-frontmatter");
      await toSource();
      report.check("source editor", await look(".source-editor"), expected);
      await shot("source-frontmatter");
      await toReading();
    },
  );

  await step("a diagram's hostile label creates no handler", async () => {
    await openNote("Flow");
    const view = page.locator(".reading-view").first();
    await view.locator(".mermaid-rendered svg").waitFor();
    const drawn = await view.locator(".mermaid-rendered").evaluate((el) => ({
      live: el.querySelectorAll("img, script, [onerror], [onclick]").length,
      text: el.textContent.includes("onerror"),
    }));
    report.check("the markup shows as text", drawn, { live: 0, text: true });
    report.check(
      "the page reports no refusal by its content-security policy",
      await page.evaluate(() => window.policyRefusals),
      [],
    );
  });

  await step(
    "graph: labels dimmed with their nodes, never covering each other",
    async () => {
      await openNote("Hub");
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor();
      await graphLayoutSettled(page);
      await page.getByTitle("Fit to view").click();
      const looks = () =>
        page.evaluate(() => window.tessaryProbes.graph.labelLooks());
      const all = await settled(looks, (now) => now.length > 0);
      report.check("no two drawn labels overlap", overlapping(all), []);
      await bothThemes("graph");

      await page.getByTitle("Search nodes").click();
      await page.getByPlaceholder("Filter nodes...").fill("leaf 1");
      await page.getByText(/of \d+ nodes match/).waitFor();
      const filtered = await settled(looks, (now) =>
        now.some((label) => channels(label.color)[3] < 1),
      );
      const alpha = (label) => Math.round(channels(label.color)[3] * 100) / 100;
      const matches = (label) => label.label.toLowerCase().includes("leaf 1");
      report.check(
        "a match's label is drawn bright, every other label at its node's 0.15",
        filtered.filter(
          (label) => alpha(label) !== (matches(label) ? 1 : 0.15),
        ),
        [],
      );
      report.check(
        "both kinds are drawn",
        [filtered.some(matches), filtered.some((label) => !matches(label))],
        [true, true],
      );
      report.check(
        "no two labels overlap while filtering",
        overlapping(filtered),
        [],
      );
      await bothThemes("graph-filtered");
      await page.getByPlaceholder("Filter nodes...").fill("");

      // Zoomed in, the labels that had no room at the fitted zoom find it.
      const box = await page.locator(".graph-canvas").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      for (let i = 0; i < 6; i++) {
        await page.mouse.wheel(0, -240);
        await sleep(150);
      }
      const zoomed = await settled(looks, (now) => now.length > 0);
      report.check(
        "zoomed in, labels still never overlap",
        overlapping(zoomed),
        [],
      );
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor({ state: "detached" });
    },
  );

  await step(
    "the minimum window, both side panels open, both themes",
    async () => {
      await page.setViewportSize({ width: 800, height: 600 });
      await openNote("Props");
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor();
      await graphLayoutSettled(page);
      const reachable = await page.evaluate(() => {
        const main = document.querySelector(".ws-main").getBoundingClientRect();
        return ["Focus on current note", "Fit to view", "Refresh graph"].map(
          (title) => {
            const button = document.querySelector(
              `.graph-toolbar [title="${title}"]`,
            );
            const r = button.getBoundingClientRect();
            const top = document.elementFromPoint(
              r.x + r.width / 2,
              r.y + r.height / 2,
            );
            return [title, r.right <= main.right && button.contains(top)];
          },
        );
      });
      report.check("the graph toolbar's last buttons are in view", reachable, [
        ["Focus on current note", true],
        ["Fit to view", true],
        ["Refresh graph", true],
      ]);
      // The small view holds fewer labels than nodes, and none covering another.
      const labels = await page.evaluate(() =>
        window.tessaryProbes.graph.labelLooks(),
      );
      const nodes = await page.evaluate(() =>
        window.tessaryProbes.graph.drawnNodeCount(),
      );
      report.check(
        "the small view gives labels the room it has",
        { some: labels.length > 0, fewer: labels.length < nodes },
        { some: true, fewer: true },
      );
      report.check("none covers another", overlapping(labels), []);
      await bothThemes("minimum-graph");
      await page.getByRole("button", { name: "Graph View" }).click();
      await page.locator(".graph-view").waitFor({ state: "detached" });

      await page.locator(".reading-view").first().waitFor();
      await setTheme("light");
      const readOnly = await page.evaluate(() => {
        const chip = getComputedStyle(
          document.querySelector(".props-chip:not(.props-chip-muted)"),
        ).backgroundColor;
        const icon = getComputedStyle(
          document.querySelector(".props-date-text .props-icon"),
        ).color;
        return { chip, icon };
      });
      const [r, g, b, a] = channels(readOnly.chip);
      report.check(
        "a light read-only chip has a dark tint",
        Math.max(r, g, b) < 128 && a >= 0.06,
        true,
      );
      report.check(
        "the light date icon stands out from the page (3:1 or more)",
        contrast(channels(readOnly.icon), [255, 255, 255]) >= 3,
        true,
      );
      await bothThemes("minimum-properties");
      await toEditing();
      await setTheme("light");
      report.check(
        "a light date field draws its own controls in light colours",
        await page
          .locator(".props-date")
          .evaluate((el) => getComputedStyle(el).colorScheme),
        "light",
      );
      await setTheme("dark");
      await toReading();
      await page.setViewportSize({ width: 1400, height: 900 });
    },
  );

  await step(
    "focus mode keeps the line numbers beside the centred text",
    async () => {
      await toEditing();
      await toSource();
      await page.locator('[aria-label="Hide Sidebar"]').click();
      await page.getByTitle("Hide panel").click();
      await page.locator(".ws-main.focus-mode").waitFor();
      const column = () =>
        page.evaluate(() => {
          const main = document
            .querySelector(".ws-main")
            .getBoundingClientRect();
          const gutters = document
            .querySelector(".source-editor .cm-gutters")
            .getBoundingClientRect();
          const content = document
            .querySelector(".source-editor .cm-content")
            .getBoundingClientRect();
          return {
            gap: Math.round(content.left - gutters.right),
            centred:
              Math.abs(
                (gutters.left + content.right) / 2 -
                  (main.left + main.right) / 2,
              ) < 12,
          };
        });
      const shown = await settled(
        column,
        (now) => now.gap <= 4 && now.centred,
        5000,
      );
      report.check(
        "the gutters sit against the text, the column centred",
        shown,
        {
          gap: shown.gap <= 4 ? shown.gap : "more than 4",
          centred: true,
        },
      );
      await bothThemes("focus-source");
      await page.locator('[aria-label="Show Sidebar"]').click();
      await page.getByTitle("Expand panel").click();
      await toReading();
    },
  );

  await step(
    "right to left: formulas stay left to right, notes take their own direction",
    async () => {
      await page.evaluate(() => localStorage.setItem("tessary:locale", "ar"));
      await openVaultInApp(page, bridge.address, workspace.vault);
      report.check(
        "the interface reads right to left",
        await page.evaluate(() => document.documentElement.dir),
        "rtl",
      );
      await openNote("Math");
      const view = page.locator(".reading-view").first();
      await view.locator(".math-rendered").nth(1).waitFor();
      const directions = await view.evaluate((root) => {
        const dir = (el) => getComputedStyle(el).direction;
        const paragraph = (text) =>
          [...root.querySelectorAll("p")].find((p) =>
            p.textContent.includes(text),
          );
        const latin = paragraph("Latin sentence");
        return {
          latin: dir(latin),
          latinAlign: getComputedStyle(latin).textAlign,
          arabic: dir(paragraph("عربية")),
          block: dir(root.querySelector(".math-block .katex")),
          inline: dir(root.querySelector(".math-inline .katex")),
        };
      });
      report.check("directions", directions, {
        latin: "ltr",
        latinAlign: "start",
        arabic: "rtl",
        block: "ltr",
        inline: "ltr",
      });
      await bothThemes("rtl-math");
      await page.evaluate(() => localStorage.setItem("tessary:locale", "en"));
    },
  );
} catch (error) {
  report.fail("looks journey", error);
} finally {
  await browser?.context.close().catch(() => {});
  await bridge.stop();
  workspace.remove();
}
report.summary();
