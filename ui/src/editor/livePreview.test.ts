// @vitest-environment jsdom
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it, vi } from "vitest";
import { noteLineBreak, outsideChange } from "./editorCore";
import {
  RENDERED_LINE_LIMIT,
  RenderedLineWidget,
  cursorLineField,
  livePreviewDecorations,
} from "./livePreview";

function widgets(doc: string, cursor: number) {
  const state = EditorState.create({
    doc,
    selection: { anchor: cursor },
    extensions: [markdown({ base: markdownLanguage }), cursorLineField],
  });
  const tree = ensureSyntaxTree(state, state.doc.length, 5000)!;
  const found: { line: number; html: string }[] = [];
  livePreviewDecorations(state, [{ from: 0, to: state.doc.length }], undefined, tree).between(
    0,
    state.doc.length,
    (from, to, deco) => {
      const widget = deco.spec.widget as RenderedLineWidget;
      expect([from, to]).toEqual([state.doc.lineAt(from).from, state.doc.lineAt(from).to]);
      found.push({ line: widget.line, html: widget.html });
    },
  );
  return found;
}

describe("which lines get widgets", () => {
  const doc = [
    "---", //  1
    "title: **not bold**", //  2
    "---", //  3
    "A **bold** word", //  4
    "", //  5
    "   ", //  6
    "plain text", //  7
    "**cursor** line", //  8
    "```js", //  9
    "const a = **b**;", // 10
    "```", // 11
    "# Heading", // 12
    "    indented **code**", // 13
  ].join("\n");
  const cursorAtLine8 = doc.indexOf("**cursor**") + 2;

  it("renders lines that change, but not the cursor's, blank ones, code or frontmatter", () => {
    const found = widgets(doc, cursorAtLine8);
    expect(found.map((w) => w.line)).toEqual([4, 12]);
    expect(found[0].html).toContain("<strong>bold</strong>");
    expect(found[1].html).toContain('class="heading-1"');
  });

  it("follows the cursor", () => {
    expect(widgets(doc, doc.indexOf("A **bold**")).map((w) => w.line)).toEqual([8, 12]);
  });

  it("leaves a line too long for one widget as source", () => {
    const line = (length: number) => `**b** ${"w".repeat(length - 6)}`;
    const doc = `${line(RENDERED_LINE_LIMIT + 1)}\n${line(RENDERED_LINE_LIMIT)}\nend`;
    expect(widgets(doc, doc.length).map((w) => w.line)).toEqual([2]);
  });
});

describe("rendered-line widget", () => {
  it("keeps links from navigating, opens a web link beside the page, stops a wiki link's click", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const widget = new RenderedLineWidget(
      '<a class="wikilink" href="#" data-target="X">X</a> <a class="external-link" href="https://example.com">e</a>',
      1,
    );
    const dom = widget.toDOM();
    expect(dom.className).toBe("cm-rendered-line");
    const outer: string[] = [];
    const host = document.createElement("div");
    host.append(dom);
    host.addEventListener("click", (e) => outer.push((e.target as Element).className));
    const click = (el: Element) => {
      const event = new MouseEvent("click", { bubbles: true, cancelable: true });
      el.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const [wiki, external] = dom.querySelectorAll("a");
    expect([click(wiki), click(external)]).toEqual([true, true]);
    expect(outer).toEqual(["external-link"]);
    expect(open.mock.calls.map(([address]) => address)).toEqual(["https://example.com"]);
    open.mockRestore();
    expect(widget.eq(new RenderedLineWidget(widget.html, 1))).toBe(true);
    expect(widget.eq(new RenderedLineWidget(widget.html, 2))).toBe(false);
  });

  it("shows the renderer's HTML only through the sanitiser", () => {
    const dom = new RenderedLineWidget('<img src="x" onerror="alert(1)"><b>ok</b>', 1).toDOM();
    expect(dom.innerHTML).not.toContain("onerror");
  });
});

describe("taking over text", () => {
  const apply = (doc: string, next: string) => {
    const state = EditorState.create({ doc });
    const change = outsideChange(state.doc, next);
    if (change === null) return null;
    const after = state.update({ changes: change });
    const touched: number[] = [];
    after.changes.iterChangedRanges((fromA, toA) => touched.push(fromA, toA));
    return { text: after.state.sliceDoc(), touched };
  };

  it("replaces only the range that differs, and nothing when the text is the same", () => {
    expect(apply("---\na: 1\n---\nbody text", "---\na: 22\n---\nbody text")).toEqual({
      text: "---\na: 22\n---\nbody text",
      touched: [7, 8],
    });
    expect(apply("a\nb", "a\r\nb")).toBeNull();
    expect(apply("a\nb", "a\r\nb!\r\nc")).toEqual({ text: "a\nb!\nc", touched: [3, 3] });
  });

  // Where one text repeats the other's tail, the common start and end overlap: the end may
  // claim only what the start left over.
  it.each([
    ["ab", "abab", [2, 2]],
    ["abab", "ab", [2, 4]],
    ["x\n", "x\nx\n", [2, 2]],
    ["x\nx\n", "x\n", [2, 4]],
    ["aba", "a", [1, 3]],
    ["a", "aba", [1, 1]],
    ["ba", "aba", [0, 0]],
    ["abc", "", [0, 3]],
    ["", "abc", [0, 0]],
  ])("takes %j over as %j, replacing the old range %j", (doc, next, touched) => {
    expect(apply(doc, next)).toEqual({ text: next, touched });
  });

  it("keeps CRLF only for notes that use it throughout", () => {
    expect([noteLineBreak("a\r\nb"), noteLineBreak("a\r\nb\n"), noteLineBreak("ab")]).toEqual([
      "\r\n",
      "\n",
      "\n",
    ]);
  });
});
