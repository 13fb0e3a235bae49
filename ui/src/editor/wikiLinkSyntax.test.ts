import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { describe, expect, it } from "vitest";
import { wikiLinkSyntax } from "./wikiLinkSyntax";

const parser = markdown({ base: markdownLanguage, extensions: [wikiLinkSyntax] }).language.parser;

function names(text: string): string[] {
  const found: string[] = [];
  parser.parse(text).iterate({
    enter: (node) => {
      if (node.name === "WikiLink" || node.name === "Link" || node.name === "Image")
        found.push(`${node.name}:${text.slice(node.from, node.to)}`);
    },
  });
  return found;
}

describe("wikiLinkSyntax", () => {
  it.each([
    ["[[Note]] and ![[Pic.png]]", ["WikiLink:[[Note]]", "WikiLink:![[Pic.png]]"]],
    ["[[Note|alias]] [[A#h]]", ["WikiLink:[[Note|alias]]", "WikiLink:[[A#h]]"]],
    ["[text](url) stays a link", ["Link:[text](url)"]],
    ["![alt](pic.png) stays an image", ["Image:![alt](pic.png)"]],
  ])("%j", (text, expected) => {
    expect(names(text)).toEqual(expected);
  });

  it.each(["[[]] empty", "[[open without end", "[[a\nb]] across lines"])(
    "%j is no wiki link",
    (text) => {
      expect(names(text).filter((name) => name.startsWith("WikiLink"))).toEqual([]);
    },
  );

  // A long line with other inline syntax between its links: none of them is lost.
  it("finds every link of a line of many wiki links", () => {
    const count = 2000;
    const line = Array.from({ length: count }, (_, i) => `[[Target ${i}]] **b** $x$`).join(" ");
    const links = names(line).filter((name) => name.startsWith("WikiLink"));
    expect(links.length).toBe(count);
    expect(links[count - 1]).toBe(`WikiLink:[[Target ${count - 1}]]`);
  }, 30_000);
});
