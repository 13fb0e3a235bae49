import { markdownLanguage } from "@codemirror/lang-markdown";
import type { MarkdownParser } from "@lezer/markdown";
import { describe, expect, it } from "vitest";
import { frontmatterSyntax } from "./frontmatterSyntax";

const parser = (markdownLanguage.parser as MarkdownParser).configure([frontmatterSyntax]);

// The document's top-level blocks as "Name from-to".
function blocks(doc: string): string[] {
  const out: string[] = [];
  const cursor = parser.parse(doc).cursor();
  if (!cursor.firstChild()) return out;
  do out.push(`${cursor.name} ${cursor.from}-${cursor.to}`);
  while (cursor.nextSibling());
  return out;
}

describe("frontmatterSyntax", () => {
  it.each<[string, string, string[]]>([
    [
      "a block read as a setext heading without it",
      "---\nstatus: draft\ntags: [a]\n---\n# Title",
      ["Frontmatter 0-31", "ATXHeading1 32-39"],
    ],
    ["a block that ends the note", "---\na: 1\n---", ["Frontmatter 0-12"]],
    ["an empty block", "---\n---\ntext", ["Frontmatter 0-7", "Paragraph 8-12"]],
    [
      "a closing line longer than the fence",
      "---\na: 1\n----\nx",
      ["Frontmatter 0-13", "Paragraph 14-15"],
    ],
    [
      "no closing fence: a rule and a paragraph",
      "---\na: 1\nb",
      ["HorizontalRule 0-3", "Paragraph 4-10"],
    ],
    [
      "a rule that does not open the note",
      "x\n\n---\na: 1\n---",
      ["Paragraph 0-1", "HorizontalRule 3-6", "SetextHeading2 7-15"],
    ],
  ])("%s", (_, doc, expected) => {
    expect(blocks(doc)).toEqual(expected);
  });

  it("finds a closing fence beyond the first read", () => {
    const yaml = Array.from({ length: 2000 }, (_, i) => `k${i}: ${i}`).join("\n");
    const doc = `---\n${yaml}\n---\nbody`;
    expect(blocks(doc)).toEqual([
      `Frontmatter 0-${doc.length - 5}`,
      `Paragraph ${doc.length - 4}-${doc.length}`,
    ]);
  });
});
