import { describe, expect, it } from "vitest";
import { chunkMetaOf, extractDocMetadata, lineCount, splitIntoChunks } from "./chunks";

const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join("\n");

describe("splitIntoChunks", () => {
  it.each([
    [500, [100, 100, 100, 100, 100]],
    [501, [100, 100, 100, 100, 100, 1]],
    [1, [1]],
  ])("cuts %i lines into %j", (n, sizes) => {
    const chunks = splitIntoChunks(lines(n));
    expect(chunks.map((c) => c.lineCount)).toEqual(sizes);
    expect(chunks.map((c) => c.startLine)).toEqual(sizes.map((_, i) => i * 100));
    expect(chunks.map((c) => c.content).join("\n")).toBe(lines(n));
  });

  it("attaches cached HTML by index", () => {
    const chunks = splitIntoChunks(lines(150), ["<p>a</p>", "<p>b</p>"]);
    expect(chunks.map((c) => c.cachedHtml)).toEqual(["<p>a</p>", "<p>b</p>"]);
    expect(chunkMetaOf(chunks)).toEqual([
      { startLine: 0, lineCount: 100 },
      { startLine: 100, lineCount: 50 },
    ]);
  });

  it("leaves the frontmatter out and keeps the note's line numbers", () => {
    const text = `---\r\nk: v\r\n---\r\n${lines(150)}`;
    const chunks = splitIntoChunks(text);
    expect(chunks.map((c) => [c.startLine, c.lineCount])).toEqual([
      [2, 100],
      [102, 51],
    ]);
    // A chunk's line i is (the end of) the note's line startLine + i.
    const noteLines = text.split("\n");
    for (const chunk of chunks) {
      chunk.content.split("\n").forEach((line, i) => {
        expect(noteLines[chunk.startLine + i].endsWith(line)).toBe(true);
      });
    }
    expect(chunks[0].content).not.toContain("k: v");
  });

  it("counts lines as pieces between newlines", () => {
    expect([lineCount(""), lineCount("a\n"), lineCount("a\nb")]).toEqual([1, 2, 2]);
  });
});

describe("extractDocMetadata", () => {
  it("reads headings, links, tags and frontmatter with 1-based lines", () => {
    const meta = extractDocMetadata(
      "---\ntitle: A: B\n:skip\n---\n# Head #one\ntext [[T|Shown]] [[U]] #two #one\n```\n## in code\n```",
    );
    expect(meta.frontmatter).toEqual({ title: "A: B" });
    expect(meta.headings).toEqual([
      { level: 1, text: "Head #one", line: 5 },
      { level: 2, text: "in code", line: 8 },
    ]);
    expect(meta.links).toEqual([
      { target: "T", line: 6, display: "Shown" },
      { target: "U", line: 6 },
    ]);
    expect(meta.tags).toEqual(["one", "two"]);
  });

  it("reads a CRLF frontmatter block", () => {
    expect(extractDocMetadata("---  \r\ntitle: T\r\n---\r\nx").frontmatter).toEqual({ title: "T" });
  });

  it.each([["---\n---\nx"], ["---\nkey: v"], ["text\n---\na: b\n---"]])(
    "finds no frontmatter in %j",
    (text) => expect(extractDocMetadata(text).frontmatter).toBeNull(),
  );
});
