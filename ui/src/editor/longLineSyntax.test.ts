import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { describe, expect, it } from "vitest";
import { LONGEST_WRAPPED_LINE } from "./lineWrapping";
import { longLineSyntax } from "./longLineSyntax";
import { wikiLinkSyntax } from "./wikiLinkSyntax";

const parser = markdown({
  base: markdownLanguage,
  extensions: [wikiLinkSyntax, longLineSyntax],
}).language.parser;

// The tree's nodes below the document, as "Name" or "Name>Child" paths, in order.
function nodes(text: string): string[] {
  const found: string[] = [];
  const path: string[] = [];
  parser.parse(text).iterate({
    enter: (node) => {
      if (node.name === "Document") return;
      path.push(node.name);
      found.push(path.join(">"));
    },
    leave: (node) => {
      if (node.name !== "Document") path.pop();
    },
  });
  return found;
}

const long = "word **b** [[Hub]] `c` ".repeat(Math.ceil(LONGEST_WRAPPED_LINE / 20));

describe("longLineSyntax", () => {
  it("keeps a line too long to wrap as one plain node", () => {
    expect(nodes(`# Title\n\n${long}\n\nAfter **bold**.\n`)).toEqual([
      "ATXHeading1",
      "ATXHeading1>HeaderMark",
      "LongLine",
      "Paragraph",
      "Paragraph>StrongEmphasis",
      "Paragraph>StrongEmphasis>EmphasisMark",
      "Paragraph>StrongEmphasis>EmphasisMark",
    ]);
  });

  it("ends the paragraph before it and leaves the next line to its own block", () => {
    const tree = nodes(`Short **one**\n${long}\nnext line`);
    expect(tree.filter((name) => !name.includes(">"))).toEqual([
      "Paragraph",
      "LongLine",
      "Paragraph",
    ]);
  });

  it("leaves list items and quotes their structure", () => {
    expect(nodes(`- ${long}`)).toEqual([
      "BulletList",
      "BulletList>ListItem",
      "BulletList>ListItem>ListMark",
      "BulletList>ListItem>LongLine",
    ]);
    expect(nodes(`> ${long}`)).toEqual([
      "Blockquote",
      "Blockquote>QuoteMark",
      "Blockquote>LongLine",
    ]);
  });

  it("parses a line at the limit as ever", () => {
    const atLimit = `**b** ${"x".repeat(LONGEST_WRAPPED_LINE - 6)}`;
    expect(nodes(atLimit)).toContain("Paragraph>StrongEmphasis");
  });
});
