import { describe, expect, it } from "vitest";
import {
  addProperty,
  addPropertyLine,
  buildFrontmatter,
  createFrontmatter,
  formatYamlValue,
  initialValue,
  parseFrontmatterProperties,
  removeProperty,
  renameProperty,
  setPropertyValue,
  type Property,
  type PropertyValue,
} from "./index";

const str = (value: string): PropertyValue => ({ type: "string", value });
const list = (...items: string[]): PropertyValue => ({ type: "array", value: items.map(str) });
const read = (text: string) => parseFrontmatterProperties(text).properties;
const readOnlyKeys = (text: string) =>
  read(text)
    .filter((p) => p.readOnly)
    .map((p) => p.key);

describe("the block's text", () => {
  it("gives the YAML between the fences as raw", () => {
    expect(parseFrontmatterProperties("---\r\na: 1\r\n---\r\n").raw).toBe("a: 1\r");
    expect(parseFrontmatterProperties("body").raw).toBe("");
  });
});

describe("reading", () => {
  it("types flat properties, with LF and CRLF alike", () => {
    const yaml = [
      "title: Hello world",
      "count: 3",
      "ratio: -0.5",
      "done: true",
      "when: 2024-01-02",
      "at: 2024-01-02T10:30",
      'rel: "[[Other note]]"',
      "tags: [a, 'b c', \"d, e\"]",
      "aliases:",
      "  - first",
      '  - "second: two"',
      "  - 'it''s'",
      "empty:",
      "none: []",
      "note: kept # a comment",
      'escaped: "tab\\there \\"q\\" back\\\\slash"',
    ];
    const expected: Property[] = [
      { key: "title", value: str("Hello world") },
      { key: "count", value: { type: "number", value: 3 } },
      { key: "ratio", value: { type: "number", value: -0.5 } },
      { key: "done", value: { type: "boolean", value: true } },
      { key: "when", value: { type: "date", value: "2024-01-02" } },
      { key: "at", value: { type: "date", value: "2024-01-02T10:30" } },
      { key: "rel", value: { type: "link", value: "Other note" } },
      { key: "tags", value: list("a", "b c", "d, e") },
      { key: "aliases", value: list("first", "second: two", "it's") },
      { key: "empty", value: list() },
      { key: "none", value: list() },
      { key: "note", value: str("kept") },
      { key: "escaped", value: str('tab\there "q" back\\slash') },
    ];
    for (const eol of ["\n", "\r\n"]) {
      const text = ["---", ...yaml, "---", "body"].join(eol);
      expect(read(text)).toEqual(expected);
    }
  });

  it("reads a list written without indentation", () => {
    expect(read("---\ntags:\n- a\n- b\nnext: 1\n---\n")).toEqual([
      { key: "tags", value: list("a", "b") },
      { key: "next", value: { type: "number", value: 1 } },
    ]);
  });

  it("makes what it cannot represent read-only and passes over what is no flat key", () => {
    const text = [
      "---",
      "# a comment line",
      "nested:",
      "  inner: 1",
      "block: |",
      "  line one",
      "  line two",
      "folded: >-",
      "  text",
      "map: {a: 1}",
      "anchor: &x value",
      "alias: *x",
      "deep: [a, [b]]",
      "listed:",
      "  - a",
      "  # between items",
      "  - b",
      "maps:",
      "  - name: x",
      "wrapped: first",
      "  second",
      "my key: skipped",
      '"quoted": skipped',
      "nospace:skipped",
      "plain: ok",
      "---",
    ].join("\n");
    expect(read(text).map((p) => p.key)).toEqual([
      "nested",
      "block",
      "folded",
      "map",
      "anchor",
      "alias",
      "deep",
      "listed",
      "maps",
      "wrapped",
      "plain",
    ]);
    expect(readOnlyKeys(text)).toEqual(
      read(text)
        .map((p) => p.key)
        .slice(0, -1),
    );
    const block = read(text).find((p) => p.key === "block")!;
    expect(block.value).toEqual(str("|\nline one\nline two"));
  });

  it("keeps duplicate keys as separate rows", () => {
    expect(read("---\na: 1\na: 2\n---").map((p) => p.value)).toEqual([
      { type: "number", value: 1 },
      { type: "number", value: 2 },
    ]);
  });
});

describe("writing", () => {
  it.each<[string, PropertyValue, string]>([
    ["a short list inline", list("a", "b", "c"), "[a, b, c]"],
    ["a fourth item as lines", list("a", "b", "c", "d"), "\n  - a\n  - b\n  - c\n  - d"],
    ["a long item as lines", list("x".repeat(20)), `\n  - ${"x".repeat(20)}`],
    ["an empty list", list(), "[]"],
    ["a colon in quotes", str("a: b"), '"a: b"'],
    ["a backslash doubled", str("C:\\dir"), '"C:\\\\dir"'],
    ["a link in quotes", { type: "link", value: "Note" }, '"[[Note]]"'],
    ["a plain text bare", str("Hello world"), "Hello world"],
    ["a large number in decimal", { type: "number", value: 1e21 }, "1000000000000000000000"],
    ["a small number in decimal", { type: "number", value: 1.5e-7 }, "0.00000015"],
  ])("%s", (_, value, written) => {
    expect(formatYamlValue(value, 0)).toBe(written);
  });

  it("builds a block from a list", () => {
    expect(buildFrontmatter([])).toBe("");
    expect(
      buildFrontmatter([
        { key: "a", value: str("x") },
        { key: "t", value: list("a", "b", "c", "d") },
      ]),
    ).toBe("---\na: x\nt:\n  - a\n  - b\n  - c\n  - d\n---");
  });

  // Every value read back from what was written, in a block and in a list.
  it.each<[string, PropertyValue]>([
    ...[
      "true",
      "false",
      "True",
      "42",
      "02134",
      "-7",
      "1e5",
      ".5",
      ".inf",
      "0x1F",
      "2024-01-02",
      "2024-01-02T10:00",
      "",
      "null",
      "~",
      "- x",
      "-x",
      "@x",
      "`x`",
      "%x",
      ",x",
      "a, b",
      "#x",
      "a #b",
      "'quoted'",
      '"double"',
      "it's",
      'say "hi"',
      "C:\\dir",
      "back\\slash",
      "line\nbreak",
      "tab\there",
      "  padded  ",
      "caf\u00e9 \u{1f600}",
      "nul\u0000bell\u0007del\u007f\u2028",
      "[not a list]",
      "{not: map}",
      "a: b",
      "? q",
      "| pipe",
      "> fold",
      "&anchor",
      "*alias",
      "!tag",
    ].map((s): [string, PropertyValue] => [JSON.stringify(s), str(s)]),
    ["a number", { type: "number", value: -3.25 }],
    ["zero", { type: "number", value: 0 }],
    ["a boolean", { type: "boolean", value: false }],
    ["a date", { type: "date", value: "2024-02-29" }],
    ["a link", { type: "link", value: "Some note|alias" }],
    ["an empty link", { type: "link", value: "" }],
    ["items with commas and quotes", list("a, b", '"q"', "it's")],
    ["items that look typed", list("true", "42", "")],
    ["long items", list("a: b", "x".repeat(25), "- y", "'z'")],
  ])("round trip of %s", (_, value) => {
    const added = addProperty("---\nother: 1\n---\n", "k", value);
    expect(added.ok && read(added.text)[1]).toEqual({ key: "k", value });
    if (value.type === "string") {
      const inList = addProperty("---\n---\n", "k", { type: "array", value: [value, str("x")] });
      const items = inList.ok && read(inList.text)[0].value;
      expect(items).toEqual({ type: "array", value: [value, str("x")] });
    }
  });

  it("writes what it read back the same way, so quotes never pile up", () => {
    const text = '---\ntags:\n  - "a: b"\n  - \'c\'\n  - d\n  - e\nx: "say \\"hi\\""\n---\n';
    let next = text;
    for (let round = 0; round < 3; round++) {
      for (const p of read(next)) next = setPropertyValue(next, p.key, p.value);
    }
    expect(read(next)).toEqual(read(text));
    expect(next).toBe('---\ntags:\n  - "a: b"\n  - c\n  - d\n  - e\nx: "say \\"hi\\""\n---\n');
  });
});

describe("edits change only their property's lines", () => {
  const fixture = [
    "---",
    "# comment at the top",
    "title: Old",
    "nested:",
    "  deep: [1, 2]",
    "status: draft # trailing comment",
    "",
    "tags:",
    "- one",
    "- two",
    "notes: |",
    "  kept as is",
    "weird key: stays",
    "base: &b {x: 1}",
    "---",
    "# Body",
    "",
  ];
  const lf = fixture.join("\n");
  const crlf = fixture.join("\r\n");

  it.each([
    ["LF", lf, "\n"],
    ["CRLF", crlf, "\r\n"],
  ])("%s", (_, text, eol) => {
    const replaced = (from: string, to: string[]) =>
      fixture.flatMap((line) => (line === from ? to : [line])).join(eol);
    expect(setPropertyValue(text, "status", str("done"))).toBe(
      replaced("status: draft # trailing comment", ["status: done"]),
    );
    const tags = setPropertyValue(text, "tags", list("one", "two", "three"));
    expect(tags).toBe(
      fixture
        .filter((l) => l !== "- one" && l !== "- two")
        .map((l) => (l === "tags:" ? "tags: [one, two, three]" : l))
        .join(eol),
    );
    expect(removeProperty(text, "title")).toBe(fixture.filter((l) => l !== "title: Old").join(eol));
    const renamed = renameProperty(text, "nested", "inner");
    expect(renamed.ok && renamed.text).toBe(replaced("nested:", ["inner:"]));
    const added = addProperty(text, "extra", { type: "number", value: 5 });
    expect(added.ok && added.text).toBe(
      replaced("base: &b {x: 1}", ["base: &b {x: 1}", "extra: 5"]),
    );
  });

  it("changes and removes every entry of a repeated key", () => {
    expect(setPropertyValue("---\na: 1\nb: 2\na: 3\n---", "a", str("x"))).toBe(
      "---\na: x\nb: 2\na: x\n---",
    );
    expect(removeProperty("---\na: 1\nb: 2\na: 3\n---", "a")).toBe("---\nb: 2\n---");
  });

  it("removes the block with the last property only when nothing else is in it", () => {
    expect(removeProperty("---\na: 1\n---\n\nbody", "a")).toBe("\nbody");
    expect(removeProperty("---\r\na: 1\r\n---\r\nbody", "a")).toBe("body");
    expect(removeProperty("---\n# keep me\na: 1\n---\nbody", "a")).toBe(
      "---\n# keep me\n---\nbody",
    );
    expect(removeProperty("---\na: 1\nmy key: 2\n---\nbody", "a")).toBe(
      "---\nmy key: 2\n---\nbody",
    );
  });
});

describe("create, add and rename", () => {
  it("creates an empty block, then fills it", () => {
    const created = createFrontmatter("Body text");
    expect(created).toBe("---\n---\n\nBody text");
    expect(parseFrontmatterProperties(created)).toEqual({ raw: "", properties: [], endIndex: 7 });
    const added = addProperty(created, "count", initialValue("number"));
    expect(added.ok && added.text).toBe("---\ncount: 0\n---\n\nBody text");
  });

  it("does not put a second block in front of a CRLF or blank-padded one", () => {
    for (const text of ["---\r\na: 1\r\n---\r\nbody", "---  \na: 1\n---\nbody"]) {
      expect(createFrontmatter(text)).toBe(text);
    }
    expect(createFrontmatter("line\r\nline")).toBe("---\r\n---\r\n\r\nline\r\nline");
    const added = addProperty(createFrontmatter("x\r\ny"), "a", str("b"));
    expect(added.ok && added.text).toBe("---\r\na: b\r\n---\r\n\r\nx\r\ny");
  });

  it("adds a block in front of a note without one", () => {
    const added = addProperty("body", "a", list("x"));
    expect(added.ok && added.text).toBe("---\na: [x]\n---\n\nbody");
  });

  it.each([
    ["an existing key", "b", 'A property named "b" already exists'],
    ["a key with a blank", "my key", "A name starts with"],
    ["a key starting with a digit", "1st", "A name starts with"],
    ["an empty key", "", "A name starts with"],
  ])("refuses %s", (_, key, message) => {
    const text = "---\na: 1\nb: 2\n---\n";
    const renamed = renameProperty(text, "a", key);
    const added = addProperty(text, key, str(""));
    expect(!renamed.ok && renamed.error).toContain(message);
    expect(!added.ok && added.error).toContain(message);
  });

  it("starts a date property at today's UTC date", () => {
    expect(initialValue("date", new Date("2024-03-04T23:30:00-05:00"))).toEqual({
      type: "date",
      value: "2024-03-05",
    });
  });
});

// The properties panel's form writes the value as typed.
describe("adding a property line", () => {
  it.each([
    [
      "appends inside the block",
      "---\ntitle: A\n---\nbody",
      ["status", "draft"],
      "---\ntitle: A\nstatus: draft\n---\nbody",
    ],
    ["makes a block when there is none", "body", ["n", "1"], "---\nn: 1\n---\nbody"],
    ["makes a CRLF block in a CRLF note", "a\r\nb", ["n", "1"], "---\r\nn: 1\r\n---\r\na\r\nb"],
    ["an empty value leaves an empty key", "---\na: 1\n---\n", ["b", " "], "---\na: 1\nb:\n---\n"],
    ["fills an empty block", "---\n---\n\nbody", ["n", "1"], "---\nn: 1\n---\n\nbody"],
    [
      "keeps a CRLF block's line breaks",
      "---\r\ntitle: T\r\n---\r\nbody",
      ["n", "1"],
      "---\r\ntitle: T\r\nn: 1\r\n---\r\nbody",
    ],
    [
      "keeps the blanks after the opening fence",
      "---  \ntitle: T\n---\n",
      ["n", "1"],
      "---  \ntitle: T\nn: 1\n---\n",
    ],
  ])("%s", (_name, text, [key, value], expected) => {
    expect(addPropertyLine(text, key, value)).toEqual({ text: expected });
    expect(read(expected).map((p) => p.key)).toContain(key);
  });

  it.each([
    ["bad key", "x", "a b"],
    ["key the reader does not read", "x", "1a"],
    ["existing key", "---\ntitle: A\n---\n", "title"],
  ])("refuses a %s", (_name, text, key) => {
    expect(addPropertyLine(text, key, "v")).toHaveProperty("error");
  });
});
