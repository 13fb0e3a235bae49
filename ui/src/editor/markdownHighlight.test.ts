import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { highlightTree } from "@lezer/highlight";
import { describe, expect, it } from "vitest";
import { markdownBlockTags, markdownHighlightStyle } from "./markdownHighlight";

const parser = markdown({ base: markdownLanguage, extensions: [markdownBlockTags] }).language
  .parser;

// The classes the editors give the text between `from` and `to` of `doc`.
function classesAt(doc: string, text: string): string[] {
  const from = doc.indexOf(text);
  const found = new Set<string>();
  highlightTree(
    parser.parse(doc),
    markdownHighlightStyle,
    (start, end, classes) => {
      if (start <= from && end >= from + text.length)
        classes.split(" ").forEach((c) => found.add(c));
    },
    from,
    from + text.length,
  );
  return [...found].sort();
}

describe("markdown colours", () => {
  it.each([
    ["# Title", "Title", ["cm-header", "cm-header-1"]],
    ["## Sub", "Sub", ["cm-header", "cm-header-2"]],
    ["### Third", "Third", ["cm-header", "cm-header-3"]],
    ["#### Fourth", "Fourth", ["cm-header"]],
    ["a **bold** b", "bold", ["cm-strong"]],
    ["a *it* b", "it", ["cm-emphasis"]],
    ["a ~~gone~~ b", "gone", ["cm-strikethrough"]],
    ["[text](https://x.example)", "text", ["cm-link"]],
    ["[text](https://x.example)", "x.example", ["cm-link", "cm-url"]],
    ["![pic](a.png)", "pic", ["cm-image"]],
    ["> said", "said", ["cm-quote"]],
    ["- item", "item", ["cm-list"]],
    ["a\n\n---\n", "---", ["cm-hr"]],
    ["```\ncode here\n```", "code here", ["cm-codeblock"]],
    ["    indented code", "indented code", ["cm-codeblock"]],
    ["plain `span` text", "plain", []],
  ])("%j: %s", (doc, text, expected) => {
    expect(classesAt(doc, text)).toEqual(expected);
  });
});
