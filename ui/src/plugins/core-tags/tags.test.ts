import { describe, expect, it } from "vitest";
import { extractTags, tagColour, tagTooltip } from "./tags";

const read = (text: string) => extractTags(text).map((t) => [t.tag, t.count, t.source]);

describe("extractTags", () => {
  it.each([
    [
      "body tags need a word start",
      "#a #b c#d",
      [
        ["a", 1, "content"],
        ["b", 1, "content"],
      ],
    ],
    ["a heading is no tag", "# Heading\n#real", [["real", 1, "content"]]],
    ["tag characters", "#x/y_z-1! #9no", [["x/y_z-1", 1, "content"]]],
    [
      "counts repeat, case kept apart",
      "#Tag #tag #tag",
      [
        ["tag", 2, "content"],
        ["Tag", 1, "content"],
      ],
    ],
    [
      "inline frontmatter list with quotes, counted again in the body",
      "---\ntags: [one, 'two']\n---\n#one",
      [
        ["one", 2, "frontmatter"],
        ["two", 1, "frontmatter"],
      ],
    ],
    [
      "inline comma list keeps quotes",
      '---\ntags: a, "b"\n---\n',
      [
        ['"b"', 1, "frontmatter"],
        ["a", 1, "frontmatter"],
      ],
    ],
    [
      "block list yields exactly its items",
      "---\ntags:\n  - alpha\n- beta\n  -   \ntitle: x\n- not-a-tag\n---\ntext",
      [
        ["alpha", 1, "frontmatter"],
        ["beta", 1, "frontmatter"],
      ],
    ],
    ["frontmatter must open the text", "\n---\ntags: [x]\n---\n", []],
    ["a fenced block that never closes is body", "---\ntags: [x]\n#y", [["y", 1, "content"]]],
    [
      "the frontmatter's own text is not body",
      "---\ntitle: #nope\n---\n#yes",
      [["yes", 1, "content"]],
    ],
  ])("%s", (_name, text, expected) => {
    expect(read(text)).toEqual(expected);
  });
});

describe("tag pills", () => {
  it("colours by the wrapped 31-hash of the code units", () => {
    // h("a") = 97 → 97 % 8 = 1; a long tag overflows 32 bits and still lands in range.
    expect(tagColour("a")).toBe("success");
    expect(tagColour("")).toBe("accent");
    expect(["accent", "success", "warning", "error", "purple", "pink", "cyan", "orange"]).toContain(
      tagColour("a-very-long-tag-name-that-overflows/the/hash"),
    );
  });

  it("writes the tooltip's singular and plural", () => {
    expect(tagTooltip({ tag: "x", count: 1, source: "content" })).toBe("x (1 occurrence)");
    expect(tagTooltip({ tag: "x", count: 3, source: "content" })).toBe("x (3 occurrences)");
  });
});
