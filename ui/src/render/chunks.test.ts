import { describe, expect, it } from "vitest";
import {
  CHUNK_CHARS,
  chunkMetaOf,
  extractDocMetadata,
  isLongNote,
  lineCount,
  PLACEHOLDER_LINE_CHARS,
  shownLines,
  splitIntoChunks,
  WHOLE_NOTE_CHAR_LIMIT,
  type Chunk,
} from "./chunks";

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

  it("cuts by size: a wide table goes on as a table under its header, each line kept whole", () => {
    const row = (r: number) =>
      `|${Array.from({ length: 250 }, (_, c) => ` ${r}.${c} `).join("|")}|`;
    const header = `|${Array.from({ length: 250 }, (_, c) => ` h${c} `).join("|")}|`;
    const delimiter = `|${Array.from({ length: 250 }, () => "---").join("|")}|`;
    const rows = Array.from({ length: 200 }, (_, r) => row(r));
    const text = ["# Wide", "", header, delimiter, ...rows, "", "after"].join("\n");
    expect(isLongNote(text)).toBe(true);
    const chunks = splitIntoChunks(text);
    expect(chunks.length).toBeGreaterThan(10);
    for (const chunk of chunks) {
      expect(chunk.content.length).toBeLessThanOrEqual(
        CHUNK_CHARS + header.length + delimiter.length + 2,
      );
    }
    expect(chunks[0].repeatedLines).toBeUndefined();
    // Every later chunk of the table begins with its header and delimiter, and its own rows
    // follow on the note's lines from its start line.
    const noteLines = text.split("\n");
    for (const chunk of chunks.slice(1)) {
      const own = chunk.content.split("\n");
      if (chunk.repeatedLines !== undefined) {
        expect(own.slice(0, 2)).toEqual([header, delimiter]);
        expect(chunk.repeatedLines).toBe(2);
      }
      own.slice(chunk.repeatedLines ?? 0).forEach((line, i) => {
        expect(line).toBe(noteLines[chunk.startLine + i]);
      });
      expect(shownLines(chunk)).toBe(chunk.lineCount);
    }
    expect(chunks.reduce((sum, c) => sum + c.lineCount, 0)).toBe(noteLines.length);
  });

  it("cuts a line longer than a chunk between wiki links, and the pieces make the line", () => {
    const line = Array.from({ length: 8000 }, (_, i) => `[[Note ${i}]]`).join(" ");
    const text = `first\n${line}\nlast`;
    const chunks = splitIntoChunks(text);
    const pieces = chunks.filter((c) => c.startLine === 1);
    expect(pieces.length).toBeGreaterThan(3);
    expect(pieces.slice(1).every((c) => c.continuesLine && c.content.startsWith("[["))).toBe(true);
    const joined = chunks.reduce(
      (out, c, i) => (i === 0 ? c.content : `${out}${c.continuesLine ? "" : "\n"}${c.content}`),
      "",
    );
    expect(joined).toBe(text);
    expect(chunks.reduce((sum, c) => sum + c.lineCount, 0)).toBe(3);
    expect(Math.max(...chunks.map((c) => c.content.length))).toBeLessThanOrEqual(CHUNK_CHARS);
  });

  it.each([
    ["a", false],
    ["x".repeat(WHOLE_NOTE_CHAR_LIMIT), false],
    ["x".repeat(WHOLE_NOTE_CHAR_LIMIT + 1), true],
    [lines(500), false],
    [lines(501), true],
  ])("shows a note of %#-th shape in chunks: %s", (text, long) => {
    expect(isLongNote(text)).toBe(long);
  });

  it("counts lines as pieces between newlines", () => {
    expect([lineCount(""), lineCount("a\n"), lineCount("a\nb")]).toEqual([1, 2, 2]);
  });
});

describe("shownLines", () => {
  const long = "x".repeat(PLACEHOLDER_LINE_CHARS * 2 + 1);
  it.each([
    ["", 0, 1],
    ["a\nb\n", 0, 3],
    [`${long}\nshort`, 0, 4],
    [`| ${long} |\n${long}|`, 0, 2],
    ["| h |\n|---|\n| 1 |\n| 2 |", 2, 2],
    [`a|b\n\n${long}`, 1, 4],
  ])("%j, %i repeated lines: %i", (content, repeatedLines, expected) => {
    const chunk: Chunk = { index: 0, content, startLine: 0, lineCount: 0, repeatedLines };
    expect(shownLines(chunk)).toBe(expected);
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
