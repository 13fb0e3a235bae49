import { describe, expect, it } from "vitest";
import { parseFrontmatterProperties } from "../../core/frontmatter";
import { extractProperties, formatDate } from "./properties";

const fm = (...lines: string[]) => `---\n${lines.join("\n")}\n---\nbody`;

// The panel reads with the properties editor's reader: both give every property the same type.
describe("extractProperties", () => {
  it.each([
    [
      "a quoted wiki link is a link, as in the properties editor",
      fm('x: "[[A]]"'),
      [["x", "link", "A"]],
    ],
    ["quoted true stays a string", fm('flag: "true"'), [["flag", "string", "true"]]],
    [
      "booleans",
      fm("a: true", "b: false", "c: True"),
      [
        ["a", "boolean", true],
        ["b", "boolean", false],
        ["c", "string", "True"],
      ],
    ],
    [
      "numbers",
      fm("n: 3.5", "m: -2", "o: 1e3", "p: .5"),
      [
        ["n", "number", 3.5],
        ["m", "number", -2],
        ["o", "string", "1e3"],
        ["p", "string", ".5"],
      ],
    ],
    [
      "dates stay text",
      fm("d: 2024-01-02", "t: 2024-01-02T10:30", "s: 2024-01-02 10:30:15", "x: 2024-1-2"),
      [
        ["d", "date", "2024-01-02"],
        ["t", "date", "2024-01-02T10:30"],
        ["s", "date", "2024-01-02 10:30:15"],
        ["x", "string", "2024-1-2"],
      ],
    ],
    [
      "quoted strings are read as YAML quotes them",
      fm("s: 'it''s'", 'q: "a \\"b\\""', 'r: ""x""'),
      [
        ["s", "string", "it's"],
        ["q", "string", 'a "b"'],
        ["r", "string", '""x""'],
      ],
    ],
    ["bracketed arrays", fm("tags: [a, 'b', \"c\", , ]"), [["tags", "array", ["a", "b", "c"]]]],
    [
      "indented dash list",
      fm("aliases:", "  - one", "  -   two  ", "title: T"),
      [
        ["aliases", "array", ["one", "two"]],
        ["title", "string", "T"],
      ],
    ],
    ["dash items at the line start", fm("tags:", "- a", "- b"), [["tags", "array", ["a", "b"]]]],
    [
      "pending list closed at the end",
      fm("k: v", "items:"),
      [
        ["k", "string", "v"],
        ["items", "array", []],
      ],
    ],
    [
      "other lines ignored",
      fm("# comment", "bad key: 1", "ok_key-2: yes"),
      [["ok_key-2", "string", "yes"]],
    ],
    ["no frontmatter", "title: x", []],
    ["must open the text", "\n" + fm("a: 1"), []],
  ])("%s", (_name, text, expected) => {
    expect(extractProperties(text).map((p) => [p.key, p.type, p.value])).toEqual(expected);
    expect(parseFrontmatterProperties(text).properties.map((p) => [p.key, p.value.type])).toEqual(
      expected.map(([key, type]) => [key, type]),
    );
  });
});

describe("formatDate", () => {
  it("shows a plain day on that day in any time zone and keeps unreadable text", () => {
    expect(formatDate("2024-01-02", "en-US")).toBe("Jan 2, 2024");
    expect(formatDate("2024-13-45", "en-US")).toBe("2024-13-45");
  });
});
