import { describe, expect, it } from "vitest";
import table from "../../../tests/fixtures/link_resolution.json";
import { buildLinkIndex, resolveTarget, sectionLine } from "./linkIndex";
import type { NoteSummary } from "./types";

// The table the backend's link resolution is checked against, read alike here.
describe("the page's link lookup", () => {
  const notes: NoteSummary[] = table.notes.map((note, i) => ({
    id: `n${i}`,
    title: note.title,
    filePath: note.path,
    noteType: "note",
    updatedAt: 0,
    wordCount: 0,
    aliases: note.aliases,
  }));
  const index = buildLinkIndex(notes);
  const from = notes.find((note) => note.filePath === table.from);

  it.each(table.cases)("names the note of $target", ({ target, note }) => {
    expect(resolveTarget(index, target, from)?.filePath ?? null).toBe(note);
  });
});

describe("the place a link's section names", () => {
  const text = "# Queries\n\n## Examples \ntext ^b-1\n```\n## examples\n```\n## Syntax\r\n";
  it.each([
    ["Queries#examples", 3],
    ["Queries# Syntax ", 8],
    ["Queries#^b-1", 4],
    ["Queries^B-1", 4],
    ["#Examples", 3],
    ["Queries#Missing", undefined],
    ["Queries", undefined],
    ["Queries#", undefined],
  ])("%s is at line %s", (target, line) => {
    expect(sectionLine(text, target)).toBe(line);
  });
});
