import { describe, expect, it } from "vitest";
import { addPropertyLine, extractProperties } from "./properties";
import { extractTags } from "./tags";

// One note in each form the backend takes as frontmatter, and two it does not.
describe("the panels' frontmatter block", () => {
  it.each([
    ["LF", "---\ntags: [a]\ntitle: T\n---\n#b", true],
    ["CRLF", "---\r\ntags: [a]\r\ntitle: T\r\n---\r\n#b", true],
    ["blanks after the opening fence", "---  \t\ntags: [a]\ntitle: T\n---\n#b", true],
    ["blanks after a CRLF opening fence", "--- \r\ntags: [a]\r\ntitle: T\r\n---\r\n#b", true],
    ["a blank before the opening fence", " ---\ntags: [a]\ntitle: T\n---\n#b", false],
    ["no closing fence", "---\r\ntags: [a]\r\ntitle: T\r\n#b", false],
  ])("%s", (_, text, found) => {
    expect(extractProperties(text).map((p) => [p.key, p.value])).toEqual(
      found
        ? [
            ["tags", ["a"]],
            ["title", "T"],
          ]
        : [],
    );
    expect(extractTags(text).map((t) => [t.tag, t.source])).toEqual(
      found
        ? [
            ["a", "frontmatter"],
            ["b", "content"],
          ]
        : [["b", "content"]],
    );
  });

  it.each([
    ["LF", "---\ntitle: T\n---\nbody", "---\ntitle: T\nn: 1\n---\nbody"],
    ["CRLF", "---\r\ntitle: T\r\n---\r\nbody", "---\r\ntitle: T\r\nn: 1\r\n---\r\nbody"],
    ["blanks after the fence", "---  \ntitle: T\n---\n", "---  \ntitle: T\nn: 1\n---\n"],
    ["new CRLF", "a\r\nb", "---\r\nn: 1\r\n---\r\na\r\nb"],
  ])("adds a property inside a %s block", (_, text, expected) => {
    expect(addPropertyLine(text, "n", "1")).toEqual({ text: expected });
  });
});
