// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderNoteHtml } from "./markdownCore";
import { createMarkdownRenderer, renderLine } from "./markdownRenderer";
import { RenderCache } from "./renderCache";
import { sanitizeHtml } from "./sanitize";
import { contentFingerprint, escapeHtml, hashText } from "./text";

const renderCache = new RenderCache();
const renderer = createMarkdownRenderer({
  cache: renderCache,
  convertFileSrc: (path) => `asset://localhost/${encodeURIComponent(path)}`,
  engine: renderNoteHtml,
});
const renderMarkdown = renderer.render;
const resolveImagePaths = renderer.resolveImagePaths;

function view(text: string, basePath?: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = sanitizeHtml(renderMarkdown(text, { noCache: true, basePath }));
  return div;
}

const attr = (root: Element, selector: string, name: string) =>
  root.querySelector(selector)?.getAttribute(name) ?? null;

describe("hashText and fingerprints", () => {
  it.each([
    ["", "45h"],
    ["abc", "375fut"],
  ])("hashes %j to %s", (text, hash) => expect(hashText(text)).toBe(hash));

  it("tells apart texts whose hashes collide", () => {
    expect(hashText("Total: 00r")).toBe(hashText("Total: 020"));
    expect(contentFingerprint("Total: 00r")).not.toBe(contentFingerprint("Total: 020"));
  });

  it("escapes the four characters, ampersand first", () => {
    expect(escapeHtml(`<a href="x">&amp;</a>`)).toBe(
      "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;",
    );
  });
});

describe("renderMarkdown: blocks and source lines", () => {
  it("marks blocks with their source lines and editable class", () => {
    const root = view("# Head\n\npara\nline two\n\n- a\n- b\n\n> quote\n\n| a |\n|---|\n| 1 |");
    expect(attr(root, "h1", "data-source-line")).toBe("0");
    expect(attr(root, "h1", "class")).toBe("editable-block");
    expect(attr(root, "p", "data-source-end")).toBe("4");
    expect(attr(root, "li", "data-source-line")).toBe("5");
    expect(root.querySelector("li")!.classList.contains("editable-block")).toBe(false);
    expect(root.querySelector("li > p")).toBeNull();
    expect(attr(root, "blockquote", "data-source-line")).toBe("8");
    expect(attr(root, "table", "data-source-line")).toBe("10");
  });

  it("lets every block take its direction from its own text", () => {
    const root = view("# Head\n\npara\n\n- a\n\n1. b\n\n> quote\n\n| a |\n|---|\n| 1 |");
    const blocks = [...root.querySelectorAll("h1, p, ul, ol, li, blockquote, table")];
    expect(blocks.map((block) => `${block.tagName} ${block.getAttribute("dir")}`)).toEqual(
      blocks.map((block) => `${block.tagName} auto`),
    );
    expect(blocks.length).toBeGreaterThanOrEqual(9);
  });

  it("counts the lines of the note as written across comments and formulas", () => {
    const root = view("%% one\ntwo\nthree %%\n\n$$\na\nb\n$$\n\nafter");
    const after = [...root.querySelectorAll("p")].find((p) => p.textContent === "after")!;
    expect(after.getAttribute("data-source-line")).toBe("9");
    expect(attr(root, ".math-block", "data-source-line")).toBe("4");
  });

  it("shows raw HTML as text", () => {
    const root = view('<script>alert(1)</script><img src=x onerror="alert(1)">');
    expect(root.querySelector("script, img")).toBeNull();
    expect(root.textContent).toContain("<script>");
  });
});

describe("renderMarkdown: note syntax", () => {
  it.each([
    ["wiki link", "[[Target]]", "a.wikilink", "data-target", "Target", "Target"],
    ["alias", "[[Target|shown]]", "a.wikilink", "data-target", "Target", "shown"],
    ["ampersand target", "[[Q&A]]", "a.wikilink", "data-target", "Q&A", "Q&A"],
    ["apostrophe kept straight", "[[Don't]]", "a.wikilink", "data-target", "Don't", "Don't"],
    ["dashes kept", "[[a--b]]", "a.wikilink", "data-target", "a--b", "a--b"],
    ["tag", "text #project/x", "span.tag", "data-tag", "project/x", "#project/x"],
    ["highlight", "==bright==", "mark", "class", null, "bright"],
    ["inline math", "cost $x^2$ here", ".math-inline", "data-math", "x%5E2", "$x^2$"],
    [
      "display math",
      "$$\n\\frac{a}{b}\n$$",
      ".math-block",
      "data-math",
      "%5Cfrac%7Ba%7D%7Bb%7D",
      "$$\\frac{a}{b}$$",
    ],
    [
      "diagram",
      "```mermaid\ngraph TD; A-->B\n```",
      ".mermaid-container",
      "data-mermaid",
      "graph%20TD%3B%20A--%3EB%0A",
      "graph TD; A-->B\n",
    ],
    ["note embed", "![[Other]]", ".embed-note", "data-embed", "Other", "Other"],
    [
      "section embed",
      "![[Other#Part]]",
      ".embed-note-title",
      "class",
      "embed-note-title",
      'Unable to find "Part" in Other',
    ],
  ])("%s", (_name, text, selector, name, value, shown) => {
    const el = view(text).querySelector(selector);
    expect(el).not.toBeNull();
    expect(el!.getAttribute(name)).toBe(value);
    expect(el!.textContent).toBe(shown);
  });

  it.each([
    ["fenced code", "```\n$a$ %%c%% [[x]] #tag ==h==\n```"],
    ["code span", "`$a$ %%c%% [[x]] #tag ==h==`"],
  ])("leaves %s literal", (_name, text) => {
    const root = view(text);
    expect(root.querySelector("code")!.textContent).toContain("$a$ %%c%% [[x]] #tag ==h==");
    expect(root.querySelector(".math-inline, .wikilink, .tag, mark")).toBeNull();
  });

  it("leaves formulas alone", () => {
    const root = view("$$\na==b==c #x\n$$\n\ntext $p==q==r #y$");
    expect(root.querySelector(".math-block")!.textContent).toBe("$$a==b==c #x$$");
    expect(root.querySelector(".math-inline")!.textContent).toBe("$p==q==r #y$");
    expect(root.querySelector("mark, .tag")).toBeNull();
  });

  it("removes comments, also across lines", () => {
    expect(view("a %%secret\nstill%% b").textContent).not.toContain("secret");
  });

  it("keeps link addresses intact whatever they contain", () => {
    const root = view("[t](https://x.example/a==b==c) [u](https://x.example/#tag)");
    const links = root.querySelectorAll("a");
    expect(links[0].getAttribute("href")).toBe("https://x.example/a==b==c");
    expect(links[1].getAttribute("href")).toBe("https://x.example/#tag");
    expect(root.querySelector("mark, .tag")).toBeNull();
  });

  it("embeds images with sizes, resolved against the note's folder", () => {
    const img = view("![[pics/cat.png|300]]", "notes").querySelector("img.embed-image")!;
    expect(img.getAttribute("width")).toBe("300");
    expect(img.getAttribute("alt")).toBe("pics/cat.png");
    expect(img.getAttribute("src")).toBe("asset://localhost/notes%2Fpics%2Fcat.png");
    expect(img.hasAttribute("data-needs-path-resolution")).toBe(false);
    const web = view("![[https://x.example/a.png]]", "notes").querySelector("img")!;
    expect(web.getAttribute("src")).toBe("https://x.example/a.png");
  });

  it("keeps image names raw in stored HTML and resolves them when shown", () => {
    const raw = renderMarkdown("![[a b.png]]", { noCache: true, keepImageNames: true });
    expect(raw).toContain('data-needs-path-resolution="true" src="a b.png"');
    expect(resolveImagePaths(raw, "moved/here")).toContain(
      'src="asset://localhost/moved%2Fhere%2Fa%20b.png"',
    );
  });

  it.each([
    [
      "watch page",
      "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1",
      "Clip|640x360",
      "max-width: 640px; aspect-ratio: 640 / 360",
    ],
    [
      "watch page whose first query value is not v",
      "https://www.youtube.com/watch?feature=share&list=PL1&v=dQw4w9WgXcQ",
      "Clip",
      null,
    ],
    ["short link", "https://youtu.be/dQw4w9WgXcQ", "Clip|480", "max-width: 480px"],
    ["embed path", "youtube.com/embed/dQw4w9WgXcQ", "Clip", null],
  ])("turns a %s into a safe video frame", (_name, url, alt, style) => {
    const root = view(`![${alt}](${url})`);
    const frame = root.querySelector(".embed-video iframe")!;
    expect(frame.getAttribute("src")).toBe("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ");
    expect(frame.getAttribute("title")).toBe("Clip");
    expect(frame.getAttribute("sandbox")).not.toMatch(/top-navigation|popups/);
    expect(frame.getAttribute("referrerpolicy")).toBe("strict-origin-when-cross-origin");
    expect(frame.getAttribute("loading")).toBe("lazy");
    expect(attr(root, ".embed-video", "style")).toBe(style);
  });

  it("sizes markdown images from their alt text", () => {
    const img = view("![cat|100x50](cat.png)").querySelector("img")!;
    expect([
      img.getAttribute("alt"),
      img.getAttribute("width"),
      img.getAttribute("height"),
    ]).toEqual(["cat", "100", "50"]);
  });
});

describe("renderMarkdown: footnotes", () => {
  it("lists definitions after the body, in reference order, with links both ways", () => {
    const root = view("A[^b] and B[^a].\n\n[^a]: First def.\n[^b]: Second def.\n\nTail.");
    const items = [...root.querySelectorAll("section.footnotes li.footnote-item")];
    expect(items.map((li) => li.textContent!.replace("↩︎", "").trim())).toEqual([
      "Second def.",
      "First def.",
    ]);
    expect(root.querySelector("sup.footnote-ref a")!.getAttribute("href")).toBe("#fn1");
    expect(items[0].querySelector("a.footnote-backref")!.getAttribute("href")).toBe("#fnref1");
    expect(root.lastElementChild!.matches("section.footnotes")).toBe(true);
    expect(root.textContent).toContain("Tail.");
  });
});

describe("renderMarkdown: callouts", () => {
  it("builds a folded warning with its title and content", () => {
    const root = view("> [!warning]- Mind the gap & more\n> second line");
    const callout = root.querySelector(".callout")!;
    expect(callout.className).toBe("callout callout-warning callout-folded");
    expect(callout.getAttribute("data-callout")).toBe("warning");
    expect(root.querySelector(".callout-title-text")!.textContent).toBe("Mind the gap & more");
    expect(root.querySelector(".callout-content")!.textContent!.trim()).toBe("second line");
    expect(root.querySelector(".callout-fold-icon svg")).not.toBeNull();
  });

  it("titles an untitled two-word type and gives it the note icon", () => {
    const root = view("> [!sticky-ai]\n> body");
    expect(root.querySelector(".callout-title-text")!.textContent).toBe("Sticky Ai");
    expect(root.querySelector(".callout-fold-icon")).toBeNull();
    const noteIcon = view("> [!note] x").querySelector(".callout-icon")!.innerHTML;
    expect(root.querySelector(".callout-icon")!.innerHTML).toBe(noteIcon);
  });

  it("nests callouts and plain quotes inside a callout", () => {
    const root = view(
      "> [!tip]+ Outer\n> text\n> > [!bug] Inner\n> > deep\n\n> [!info] B\n> > plain",
    );
    expect(root.querySelector(".callout-tip.callout-foldable .callout-bug")).not.toBeNull();
    expect(root.querySelector(".callout-info .callout-nested")!.textContent).toContain("plain");
    expect(root.querySelector("blockquote")).toBeNull();
  });

  it("leaves ordinary quotes alone", () => {
    expect(view("> just a quote").querySelector("blockquote")).not.toBeNull();
  });
});

describe("renderMarkdown: task markers", () => {
  it("numbers open tasks first, then done ones", () => {
    const items = view("- [ ] a\n- [x] b\n- [ ] c").querySelectorAll("li");
    expect([...items].map((li) => li.getAttribute("data-task-index"))).toEqual(["0", "2", "1"]);
    expect(items[1].className).toBe("task-item task-done");
    expect((items[1].querySelector("input.task-checkbox") as HTMLInputElement).checked).toBe(true);
    expect(items[0].querySelector(".task-text")!.textContent).toBe("a");
  });

  it.each([
    ["[/]", "task-item task-partial", ".task-checkbox-partial", "partial"],
    ["[-]", "task-item task-cancelled", ".task-checkbox-cancelled", "cancelled"],
    ["[?]", "task-item task-custom", ".task-checkbox-custom", "custom"],
    ["[X]", "task-item task-done", ".task-checkbox", "checked"],
  ])("marks %s", (marker, classes, box, state) => {
    const li = view(`- ${marker} thing`).querySelector("li")!;
    expect(li.className).toBe(classes);
    expect(li.querySelector(box)!.getAttribute("data-task-state")).toBe(state);
    expect(li.querySelector(".task-text")!.textContent).toBe("thing");
  });

  it("keeps the custom character and closes the text before a nested list", () => {
    const li = view("- [?] parent\n  - child").querySelector("li")!;
    expect(li.getAttribute("data-task-char")).toBe("?");
    expect(li.querySelector(".task-text")!.textContent).toBe("parent");
    expect(li.querySelector("ul li")!.textContent).toBe("child");
  });
});

describe("RenderCache", () => {
  afterEach(() => renderCache.clear());

  it("serves the same text and options, not another base path", () => {
    const first = renderMarkdown("# cached", { basePath: "a" });
    const spy = vi.spyOn(renderCache, "set");
    expect(renderMarkdown("# cached", { basePath: "a" })).toBe(first);
    expect(spy).not.toHaveBeenCalled();
    renderMarkdown("# cached", { basePath: "b" });
    expect(spy).toHaveBeenCalledTimes(1);
  });

  it("expires entries after five minutes", () => {
    let now = 0;
    const cache = new RenderCache(() => now);
    cache.set("k", "t", "<p>t</p>");
    now = 300_000;
    expect(cache.get("k", "t")).toBe("<p>t</p>");
    now = 300_001;
    expect(cache.get("k", "t")).toBeNull();
    expect(cache.size).toBe(0);
  });

  it("evicts the oldest inserted entry at the 51st, even when just read", () => {
    const cache = new RenderCache();
    for (let i = 0; i < 50; i++) cache.set(`k${i}`, `t${i}`, `h${i}`);
    expect(cache.get("k0", "t0")).toBe("h0");
    cache.set("k0", "t0", "again");
    cache.set("k50", "t50", "h50");
    expect(cache.get("k0", "t0")).toBeNull();
    expect(cache.get("k1", "t1")).toBe("h1");
    expect(cache.size).toBe(50);
  });

  it("never serves one text's HTML for another with the same key", () => {
    const a = renderMarkdown("Total: 00r");
    const b = renderMarkdown("Total: 020");
    expect(a).toContain("00r");
    expect(b).toContain("020");
  });
});

describe("renderLine", () => {
  const line = (text: string) => {
    const div = document.createElement("div");
    div.innerHTML = renderLine(text);
    return div;
  };

  it.each([[""], ["   "], ["---"], ["```js"], ["%% note"], ["<!-- c -->"]])(
    "shows %j as source",
    (text) => expect(renderLine(text)).toBe(""),
  );

  it.each([
    ["### Third", "span.heading-3", "Third"],
    ["***", "hr.inline-hr", ""],
    ["- item", "span.list-bullet", "•"],
    ["12. item", "span.list-number", "12."],
    ["> quoted", "span.blockquote-line", "quoted"],
    ["a **b** *c* ~~d~~ ==e== `f`", "strong", "b"],
    ["a *c*", "em", "c"],
    ["a ~~d~~", "del", "d"],
    ["a ==e==", "mark.highlight", "e"],
    ["see [[Q&A|answers]]", "a.wikilink", "answers"],
    ["tagged #work", "span.tag", "#work"],
  ])("renders %j", (text, selector, shown) => {
    expect(line(text).querySelector(selector)?.textContent).toBe(shown);
  });

  it("renders task lines with a disabled box", () => {
    const box = line("- [x] done").querySelector("input.task-checkbox-inline") as HTMLInputElement;
    expect([box.checked, box.disabled]).toEqual([true, true]);
    expect((line("- [/] half").querySelector("input") as HTMLInputElement).checked).toBe(false);
  });

  it("keeps wiki-link targets as written", () => {
    expect(attr(line("[[Q&A]]"), "a", "data-target")).toBe("Q&A");
  });

  it.each([
    ["https://example.com/a==b", "https://example.com/a==b"],
    ["mailto:me@example.com", "mailto:me@example.com"],
    ["#section", "#section"],
  ])("links to %s", (target, href) => {
    expect(attr(line(`[t](${target})`), "a.external-link", "href")).toBe(href);
  });

  it.each([
    ["javascript:alert(1)"],
    ["java\tscript:alert(1)"],
    ["\u0001javascript:alert(1)"],
    [" JavaScript:alert(1)"],
    ["vbscript:x"],
    ["file:///etc/passwd"],
    ["data:text/html,x"],
    ["data:image/png;base64,AAAA"],
    ["relative/page.html"],
  ])("makes no link of %j", (target) => {
    const root = line(`[t](${target})`);
    expect(root.querySelector("a")).toBeNull();
    expect(root.textContent).toContain("[t](");
  });

  it("leaves code spans unformatted", () => {
    const code = line("`**x** [[y]]`").querySelector("code")!;
    expect(code.innerHTML).toBe("**x** [[y]]");
  });
});
