// A generated vault of hostile notes: names with markup and bidi controls, a 10,000-character
// title, links with quotes and "../", script tried through every syntax the renderer knows,
// huge notes and lines, deep nesting, broken frontmatter, thousands of tags, wiki-link openings
// that never close (one line of them, and one per line), a self-link and a hub with many
// backlinks. Every payload that runs sets `window.__pwned` to its own number, so a
// test names the one that got through.
//
// writeHostileVault(folder, sizes) writes it; `SUITE_SIZES` keep a test fast, `FULL_SIZES` are
// the benchmark's. Answers { files: { "path.md": text }, names } where `names` holds the titles
// a test looks for in the interface.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

export const FULL_SIZES = {
  bigNoteBytes: 10 * 1024 * 1024,
  longLineBytes: 1024 * 1024,
  linksOnOneLine: 5000,
  tags: 10000,
  backlinks: 5000,
  unclosedLinkBytes: 240 * 1024,
};

export const SUITE_SIZES = {
  bigNoteBytes: 2 * 1024 * 1024,
  longLineBytes: 128 * 1024,
  linksOnOneLine: 2000,
  tags: 2000,
  backlinks: 200,
  // Full size here too: scanning that costs quadratic time in it hangs the page.
  unclosedLinkBytes: 240 * 1024,
};

const pwn = (n) => `window.__pwned=${n}`;

// Names a file may carry on every platform the backend runs on (no "/" and no NUL).
export const MARKUP_NAME = `<img src=x onerror=${pwn(1)}>`;
export const BIDI_NAME = "\u202Etxt.exe\u202C \u2066isolated\u2069 \u200Fright";
export const LONG_TITLE = `<b onmouseover=${pwn(2)}>long</b> ${"T".repeat(10_000 - 40)}`;
export const QUOTE_NAME = `Quote " ' \` & ; name`;
// The vault folder's own name shows in the status bar.
export const VAULT_FOLDER_NAME = `vault <svg onload=${pwn(3)}> \u202Eevil`;

// Script through every syntax the renderer knows (raw HTML is off, but must stay text).
function scriptNote() {
  return [
    "---",
    `title: "Script <img src=x onerror=${pwn(10)}>"`,
    `tags: ["<svg onload=${pwn(11)}>", "plain"]`,
    `website: "javascript:${pwn(12)}"`,
    `related: "[[<img src=x onerror=${pwn(13)}>]]"`,
    `aliases: ["<iframe src=javascript:${pwn(14)}>"]`,
    "---",
    `# Heading <script>${pwn(15)}</script>`,
    "",
    `<script>${pwn(16)}</script>`,
    `<img src=x onerror="${pwn(17)}">`,
    `<svg><script>${pwn(18)}</script></svg> <svg onload=${pwn(18)}></svg>`,
    `<iframe src="javascript:${pwn(19)}"></iframe>`,
    `<iframe srcdoc="<script>parent.${pwn(19)}</script>"></iframe>`,
    `<math><mtext><table><mglyph><style><img src=x onerror=${pwn(20)}>`,
    `<details open ontoggle=${pwn(21)}>x</details>`,
    `<object data="javascript:${pwn(22)}"></object><embed src="javascript:${pwn(22)}">`,
    `<base href="http://evil.example/"><meta http-equiv="refresh" content="0;url=javascript:${pwn(23)}">`,
    `<form action="javascript:${pwn(24)}"><input autofocus onfocus=${pwn(24)}></form>`,
    `<style>@import url(http://evil.example/x.css); body{background:url(http://evil.example/b)}</style>`,
    `<span id="__pwned">clobber</span> <a id="tessaryProbes" name="__pwned">clobber</a>`,
    "",
    `[plain](javascript:${pwn(30)})`,
    `[upper](JaVaScRiPt:${pwn(31)})`,
    `[tab](java\tscript:${pwn(32)})`,
    `[leading tab](\tjavascript:${pwn(33)})`,
    `[control](\u0001javascript:${pwn(34)})`,
    `[entity](&#106;avascript:${pwn(35)})`,
    `[newline](<java\nscript:${pwn(36)}>)`,
    `[vb](vbscript:msgbox)`,
    `[data](data:text/html;base64,PHNjcmlwdD5wYXJlbnQuX19wd25lZD0zNzwvc2NyaXB0Pg==)`,
    `[file](file:///etc/passwd)`,
    `<javascript:${pwn(38)}>`,
    `[ref link][r]`,
    "",
    `[r]: javascript:${pwn(39)}`,
    "",
    `![svg](data:image/svg+xml,<svg xmlns="http://www.w3.org/2000/svg" onload="${pwn(40)}"/>)`,
    `![html data](data:text/html,<script>${pwn(41)}</script>)`,
    `![remote](http://evil.example/pixel.png)`,
    `![quote" onerror="${pwn(42)}](x.png" onerror="${pwn(42)})`,
    "",
    `[[<img src=x onerror=${pwn(50)}>]] [[Target|<b onmouseover=${pwn(51)}>alias</b>]]`,
    `[[#<script>${pwn(52)}</script>]] [[Note" onmouseover="${pwn(53)}]]`,
    `[[javascript:${pwn(54)}]] [[Target#<img src=x onerror=${pwn(55)}>]]`,
    "",
    `![[<img src=x onerror=${pwn(60)}>]]`,
    `![[javascript:${pwn(61)}.png]]`,
    `![[x.png" onerror="${pwn(62)}]]`,
    `![[pic.png|100" onload="${pwn(63)}]]`,
    `![[Script]]`,
    "",
    `#tag<img/src=x/onerror=${pwn(70)}> #ok"onmouseover="${pwn(71)} #<svg>`,
    "",
    `Footnote[^<img src=x onerror=${pwn(80)}>] and [^q"u]`,
    "",
    `[^<img src=x onerror=${pwn(80)}>]: <script>${pwn(81)}</script>`,
    `[^q"u]: [x](javascript:${pwn(82)})`,
    "",
    `> [!<img src=x onerror=${pwn(90)}>] Title <svg onload=${pwn(91)}>`,
    `> body <script>${pwn(92)}</script>`,
    "",
    `> [!note" onclick="${pwn(93)}]- folded <b>x</b>`,
    "> inside",
    "",
    `$\\href{javascript:${pwn(100)}}{click}$ $\\url{javascript:${pwn(101)}}$`,
    `$\\htmlData{onclick=${pwn(102)}}{x}$ $<img src=x onerror=${pwn(103)}>$`,
    "",
    "$$",
    `\\includegraphics{javascript:${pwn(104)}} \\htmlStyle{background:url(http://evil.example/)}{x}`,
    "$$",
    "",
    `\`\`\`"><img src=x onerror=${pwn(120)}>`,
    "code",
    "```",
    "",
    `==<img src=x onerror=${pwn(121)}>== %%<script>${pwn(122)}</script>%%`,
    "",
    `| <img src=x onerror=${pwn(123)}> | b |`,
    "|:--|--:|",
    `| [x](javascript:${pwn(124)}) | <svg onload=${pwn(125)}> |`,
    "",
    `- [ ] task <img src=x onerror=${pwn(126)}>`,
    "",
  ].join("\n");
}

function nested(depth) {
  const list = Array.from(
    { length: depth },
    (_, i) => `${"  ".repeat(i)}- level ${i}`,
  );
  const quote = Array.from(
    { length: depth },
    (_, i) => `${"> ".repeat(i + 1)}quote ${i}`,
  );
  const mixed = Array.from(
    { length: depth },
    (_, i) => `${"> ".repeat(i)}- mixed ${i}`,
  );
  return ["# Nested", "", ...list, "", ...quote, "", ...mixed, ""].join("\n");
}

function bigNote(bytes) {
  const lines = ["# Big", ""];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const line =
      i % 20 === 0
        ? `## Part ${i}`
        : `Line ${i} of the big note links [[Hub]] with **bold** and #big${i % 50} words ${"lorem ipsum ".repeat(4)}`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join("\n");
}

function longLine(bytes) {
  const unit = "word <b>x</b> [[Hub]] **b** `c` $x$ ";
  return `# Long line\n\n${unit.repeat(Math.ceil(bytes / unit.length))}\n`;
}

// Diagrams: markup in labels (the diagram library sanitises it), and its link directives.
const DIAGRAM_LABELS = [
  "# Diagram labels",
  "",
  "```mermaid",
  "graph TD",
  `  A["<img src=x onerror=${pwn(110)}>"] --> B["<script>${pwn(111)}</script>"]`,
  "```",
  "",
  "```mermaid",
  "sequenceDiagram",
  `  Alice->>Bob: <img src=x onerror=${pwn(114)}>`,
  "```",
  "",
].join("\n");
const DIAGRAM_LINKS = [
  "# Diagram links",
  "",
  "```mermaid",
  `%%{init: {"securityLevel": "loose", "startOnLoad": true}}%%`,
  "graph TD",
  "  A --> B",
  `  click A "javascript:${pwn(112)}"`,
  `  click B call eval("${pwn(113)}")`,
  "```",
  "",
  "```mermaid",
  "sequenceDiagram",
  "  Alice->>Bob: hello",
  `  link Alice: Evil @ javascript:${pwn(115)}`,
  "```",
  "",
].join("\n");

// The files of the vault, by path.
export function hostileFiles(sizes = SUITE_SIZES) {
  const files = {
    [`${MARKUP_NAME}.md`]: `Markup in the file name. Links [[Hub]] and [[${BIDI_NAME}]].\n`,
    [`${BIDI_NAME}.md`]: `Bidi controls in the name. [[${MARKUP_NAME}]]\n`,
    "Long title.md": `# ${LONG_TITLE}\n\nA note whose title is 10,000 characters. [[Hub]]\n`,
    [`${QUOTE_NAME}.md`]: `Quotes in the name. [[${MARKUP_NAME}]]\n`,
    "Links.md": [
      "# Links",
      "",
      `[[${QUOTE_NAME}]] [[Note "quoted" 'single']] [[a" onmouseover="${pwn(200)}]]`,
      `[[../Outside]] [[../../etc/passwd]] [[folder/../../escape]]`,
      `[up](../Outside.md) [deep](../../../../etc/passwd) [rel](./Hub.md)`,
      `![[../outside.png]] ![[../../../../etc/hostname.png]]`,
      `[[${MARKUP_NAME}]] [[${BIDI_NAME}]] [[Long title]]`,
      "",
    ].join("\n"),
    "Script.md": scriptNote(),
    "Diagram labels.md": DIAGRAM_LABELS,
    "Diagram links.md": DIAGRAM_LINKS,
    "Self.md":
      "# Self\n\nLinks to itself: [[Self]] and embeds itself: ![[Self]]\n",
    "Nested.md": nested(100),
    "Broken YAML.md": [
      "---",
      "tags: [unclosed, <img src=x onerror=window.__pwned=210>",
      "  - : : :",
      '\tbad: "unterminated',
      "title: *alias",
      "&anchor key: [[x]]",
      "---",
      "# Broken YAML",
      "",
      "---",
      "second: frontmatter",
      "",
    ].join("\n"),
    "Unclosed YAML.md":
      "---\ntitle: never closed\ntags: [a, b]\n\nBody that looks like frontmatter.\n",
    "Tags.md": [
      "---",
      "tags:",
      ...Array.from({ length: sizes.tags / 2 }, (_, i) => `  - front${i}`),
      "---",
      "# Tags",
      "",
      Array.from({ length: sizes.tags / 2 }, (_, i) => `#inline${i}`).join(" "),
      "",
    ].join("\n"),
    "Many links.md": `# Many links\n\n${Array.from(
      { length: sizes.linksOnOneLine },
      (_, i) => `[[Link target ${i}]]`,
    ).join(" ")}\n`,
    "Big.md": bigNote(sizes.bigNoteBytes),
    "Long line.md": longLine(sizes.longLineBytes),
    "Hub.md": "# Hub\n\nEverything links here.\n",
    "Unclosed links.md": `# Unclosed links\n\n${"[[a ![[a ".repeat(sizes.unclosedLinkBytes / 9)}\n`,
    "Unclosed link lines.md": `# Unclosed link lines\n\n${"[[a\n![[a\n".repeat(sizes.unclosedLinkBytes / 9)}`,
  };
  for (let i = 0; i < sizes.backlinks; i++)
    files[`spokes/Spoke ${i}.md`] = `# Spoke ${i}\n\nTo the [[Hub]].\n`;
  return files;
}

// Writes the vault into `folder` (made if missing); answers its files by path.
export function writeHostileVault(folder, sizes = SUITE_SIZES) {
  const files = hostileFiles(sizes);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  return files;
}
