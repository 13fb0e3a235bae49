// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { linksInText } from "../plugins/core-wikilinks/wikiLinkEditor";
import { extractDocMetadata } from "./chunks";
import { renderNoteHtml } from "./markdownCore";
import { renderLine } from "./markdownRenderer";

// The links of a rendered note: [data-target, shown text] of each wiki link, and the names of
// its embeds.
function renderedLinks(text: string): { links: string[][]; embeds: string[] } {
  const div = document.createElement("div");
  div.innerHTML = renderNoteHtml(text);
  return {
    links: [...div.querySelectorAll("a.wikilink:not(.embed-note-link)")].map((a) => [
      a.getAttribute("data-target") ?? "",
      a.textContent ?? "",
    ]),
    embeds: [...div.querySelectorAll("[data-embed], img.embed-image")].map(
      (e) => e.getAttribute("data-embed") ?? e.getAttribute("src") ?? "",
    ),
  };
}

// Text, then the targets the line scanners (editor marks, outline metadata) find in it; the
// backend's parser reads the same.
const SCANNED: [string, string, string[]][] = [
  ["plain", "see [[Note]] here", ["Note"]],
  ["alias", "[[Note|shown]]", ["Note"]],
  ["second bar in the alias", "[[a|b|c]]", ["a"]],
  ["heading", "[[Note#Part two]]", ["Note#Part two"]],
  ["block", "[[Note#^abc123]]", ["Note#^abc123"]],
  ["embed", "![[Pic.png]] and ![[Other]]", ["Pic.png", "Other"]],
  ["two in a line", "[[a]] [[b|B]]", ["a", "b"]],
  ["single bracket inside", "[[a[1]]]", ["a[1"]],
  ["lone opening before", "[[a and [[b]]", ["b"]],
  ["opening inside an alias", "[[a|x [[b]]", ["b"]],
  ["line end inside", "[[a\nb]]", []],
  ["empty target", "[[]] [[|x]]", []],
  ["empty alias", "[[a|]]", []],
  ["never closed", "[[a ![[a [[a", []],
];

describe("wiki-link scanners", () => {
  it.each(SCANNED)(
    "%s: the editors and the outline find the same links",
    (_name, text, targets) => {
      expect(linksInText(text).map((span) => span.target)).toEqual(targets);
      expect(extractDocMetadata(text).links.map((link) => link.target)).toEqual(
        targets.map((t) => t.trim()),
      );
    },
  );

  it.each([
    ["alias shown", "[[Note|shown]]", [["Note", "shown"]], []],
    ["heading kept in the target", "[[Note#Part]]", [["Note#Part", "Note#Part"]], []],
    [
      "embeds apart from links",
      "![[Pic.png]] ![[Card]] [[Link]]",
      [["Link", "Link"]],
      ["Pic.png", "Card"],
    ],
    ["embed with a section", "![[Card#Part|alt]]", [], ["Card"]],
    ["code spans and blocks left literal", "`[[a]]`\n\n```\n[[b]]\n```\n", [], []],
    ["escaped opening still a link", "\\[[a]]", [["a", "a"]], []],
    ["no link across a line end", "[[a\nb]]", [], []],
    ["lone opening before a link", "[[a [[b]]", [["b", "b"]], []],
  ])("%s: the renderer", (_name, text, links, embeds) => {
    expect(renderedLinks(text)).toEqual({ links, embeds });
  });

  it("renders a live-preview line's link and leaves an unclosed one as text", () => {
    expect(renderLine("[[a|A]] and [[b")).toContain('data-target="a"');
    expect(renderLine("[[a [[b]]")).toContain('data-target="b"');
  });

  // A note of openings that never close, as one line and as one opening per line: every
  // scanner reads it in one pass. A scanner that runs on from each opening to the text's end
  // takes quadratic time, and at this size it does not end within the time-out given.
  const SIZE = 960_000;
  const oneLine = "[[a ![[a ".repeat(SIZE / 9);
  const manyLines = "[[a\n![[a\n".repeat(SIZE / 9);

  it.each([
    ["one line", oneLine],
    ["many lines", manyLines],
  ])("reads a note of unclosed openings (%s) in one pass", { timeout: 60_000 }, (_name, text) => {
    expect(linksInText(text)).toEqual([]);
    expect(extractDocMetadata(text).links).toEqual([]);
    expect(renderNoteHtml(text)).not.toContain("wikilink");
    expect(renderLine(text)).not.toContain("wikilink");
  });
});
