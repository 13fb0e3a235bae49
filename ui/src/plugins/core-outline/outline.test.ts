import { describe, expect, it } from "vitest";
import {
  extractHeadings,
  filterOutline,
  parseOutline,
  reuseHeadings,
  splitAtMatch,
  type Heading,
} from "./outline";

const shape = (nodes: Heading[]): unknown =>
  nodes.map((n) => [n.text, n.line, ...(n.children.length ? [shape(n.children)] : [])]);

describe("extractHeadings", () => {
  it.each([
    ["# Title", [[1, "Title", 1]]],
    ["###### Six", [[6, "Six", 1]]],
    ["####### seven", []],
    ["#NoSpace", []],
    ["##   ", []],
    ["##\tTabbed  ", [[2, "Tabbed", 1]]],
    [" # indented", []],
    ["text\n```\n## In code\n```", [[2, "In code", 3]]],
    ["---\n# in frontmatter\n---", [[1, "in frontmatter", 2]]],
    ["## Windows\r\nnext", [[2, "Windows", 1]]],
  ])("%j", (text, expected) => {
    expect(extractHeadings(text).map((h) => [h.level, h.text, h.line])).toEqual(expected);
  });
});

describe("parseOutline nesting", () => {
  it("nests under the nearest lower level and climbs back", () => {
    const text = ["# A", "### A1", "## A2", "#### A2a", "# B", "## B1"].join("\n");
    expect(shape(parseOutline(text))).toEqual([
      [
        "A",
        1,
        [
          ["A1", 2],
          ["A2", 3, [["A2a", 4]]],
        ],
      ],
      ["B", 5, [["B1", 6]]],
    ]);
  });

  it("starts with a deep heading at the top level", () => {
    expect(shape(parseOutline("### deep\n# top"))).toEqual([
      ["deep", 1],
      ["top", 2],
    ]);
  });
});

describe("reuseHeadings", () => {
  const before = parseOutline(["# A", "## A1", "## A2", "# B"].join("\n"));

  it("hands back the earlier tree when the headings read the same", () => {
    expect(reuseHeadings(before, parseOutline("# A\n## A1\n## A2\n# B"))).toBe(before);
  });

  it("keeps the records of unchanged headings and takes the changed ones", () => {
    const after = reuseHeadings(before, parseOutline("# A\n## A1\n## A2 renamed\n# B"));
    expect(shape(after)).toEqual([
      [
        "A",
        1,
        [
          ["A1", 2],
          ["A2 renamed", 3],
        ],
      ],
      ["B", 4],
    ]);
    expect(after[0]).not.toBe(before[0]);
    expect(after[0].children[0]).toBe(before[0].children[0]);
    expect(after[1]).toBe(before[1]);
  });

  it("takes a heading whose children changed as a new record", () => {
    const after = reuseHeadings(before, parseOutline("# A\n## A1\n# B"));
    expect(shape(after)).toEqual([
      ["A", 1, [["A1", 2]]],
      ["B", 3],
    ]);
    expect(after[0]).not.toBe(before[0]);
  });
});

describe("filterOutline", () => {
  const tree = parseOutline(
    ["# Intro", "## Setup", "### Install steps", "## Usage", "# Other"].join("\n"),
  );

  it("keeps matches with their ancestors and forces those ancestors open", () => {
    const { tree: kept, forcedOpen } = filterOutline(tree, "  INSTALL ");
    expect(shape(kept)).toEqual([["Intro", 1, [["Setup", 2, [["Install steps", 3]]]]]]);
    expect([...forcedOpen].sort()).toEqual([1, 2]);
  });

  it("keeps a matching heading's children only when they match too", () => {
    expect(shape(filterOutline(tree, "intro").tree)).toEqual([["Intro", 1]]);
  });

  it("treats a blank query as no filter and an unmatched one as empty", () => {
    expect(filterOutline(tree, "  ").tree).toBe(tree);
    expect(filterOutline(tree, "zzz").tree).toEqual([]);
  });
});

describe("splitAtMatch", () => {
  it.each([
    ["Install steps", "STEP", ["Install ", "step", "s"]],
    ["a-a-a", "a", ["", "a", "-a-a"]],
    ["<b>bold</b>", "<b>", ["", "<b>", "bold</b>"]],
    ["nothing", "zz", ["nothing", "", ""]],
  ])("%s / %s", (text, query, [before, match, after]) => {
    expect(splitAtMatch(text, query)).toEqual({ before, match, after });
  });
});
