import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { findFrontmatterBlock, findFrontmatterLines, noteBody, splitFrontmatter } from "./block";
import { frontmatterTags } from "./fields";
import { parseFrontmatterProperties } from "./properties";

const unixBreaks = (text: string) => text.replace(/\r\n/g, "\n");

// Each note with the text from its start to one past the closing fence, or null without a block.
describe("finding the block", () => {
  it.each<[string, string, string | null]>([
    ["LF", "---\na: 1\n---\nbody", "---\na: 1\n---"],
    ["CRLF", "---\r\na: 1\r\n---\r\nbody", "---\r\na: 1\r\n---"],
    ["blanks after the opening fence", "---  \t\na: 1\n---\n", "---  \t\na: 1\n---"],
    ["blanks after a CRLF opening fence", "--- \r\na: 1\r\n---\r\n", "--- \r\na: 1\r\n---"],
    ["blank lines before the YAML", "---\n\n\na: 1\n---", "---\n\n\na: 1\n---"],
    ["an empty block", "---\n\n---\nbody", "---\n\n---"],
    ["two fences in a row, an empty block", "---\n---\nbody", "---\n---"],
    [
      "a fence after blank lines, with a later one",
      "---\n\n---\na: 1\n---",
      "---\n\n---\na: 1\n---",
    ],
    ["a closing line that only starts with ---", "---\na: 1\n----\n", "---\na: 1\n---"],
    ["no closing line", "---\na: 1\nbody", null],
    ["no closing fence in a CRLF note", "---\r\ntags: [a]\r\ntitle: T\r\n#b", null],
    ["a blank before the opening fence", " ---\na: 1\n---", null],
    ["a fence that is not first", "\n---\na: 1\n---", null],
    ["a byte-order mark", "\ufeff---\na: 1\n---", null],
  ])("%s", (_, text, block) => {
    expect(findFrontmatterBlock(text)?.endIndex ?? 0).toBe(block?.length ?? 0);
    expect(parseFrontmatterProperties(text).endIndex).toBe(block?.length ?? 0);
    expect(splitFrontmatter(text).body).toBe(block === null ? text : text.slice(block.length));
    // The editor's document holds the same block by lines; a CRLF note also with its own line
    // separator.
    const crlf = text.includes("\r\n") ? [EditorState.lineSeparator.of("\r\n")] : [];
    for (const separator of [[], ...crlf]) {
      const doc = EditorState.create({ doc: text, extensions: separator }).doc;
      const lines = findFrontmatterLines(doc);
      const found = lines && unixBreaks(doc.sliceString(0, lines.end, "\n"));
      expect(found).toBe(block && unixBreaks(block));
    }
  });
});

describe("the note's body", () => {
  it.each([
    ["LF", "---\nk: v\n---\nbody", "\nbody", 2],
    ["CRLF", "---\r\nk: v\r\n---\r\nbody", "\r\nbody", 2],
    ["blanks after the opening fence", "---  \n\nk: v\n---\nbody", "\nbody", 3],
    ["a block that ends the note", "---\nk: v\n---", "", 2],
    ["no closing fence", "---\nk: v\nbody", "---\nk: v\nbody", 0],
    ["a fence not on the first line", "\n---\nk: v\n---", "\n---\nk: v\n---", 0],
  ])("%s", (_, text, body, startLine) => {
    expect(noteBody(text)).toEqual({ text: body, startLine });
  });
});

describe("the readers on each form of the block", () => {
  it.each([
    ["LF", "---\ntags: [a]\ntitle: T\n---\n#b"],
    ["CRLF", "---\r\ntags: [a]\r\ntitle: T\r\n---\r\n#b"],
    ["blanks after the opening fence", "---  \t\ntags: [a]\ntitle: T\n---\n#b"],
    ["blanks after a CRLF opening fence", "--- \r\ntags: [a]\r\ntitle: T\r\n---\r\n#b"],
  ])("%s", (_, text) => {
    const { block, body } = splitFrontmatter(text);
    expect(parseFrontmatterProperties(text).properties.map((p) => p.key)).toEqual([
      "tags",
      "title",
    ]);
    expect(frontmatterTags(block!)).toEqual(["a"]);
    expect(body.trim()).toBe("#b");
  });
});
