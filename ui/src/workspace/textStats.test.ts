import { describe, expect, it } from "vitest";
import { countWords } from "./textStats";

describe("countWords", () => {
  it.each([
    ["", 0],
    ["   \n\t ", 0],
    ["one", 1],
    ["  two  words  ", 2],
    ["a\u00a0b\u3000c\u2028d\ufeffe", 5],
    ["tabs\tand\nlines\r\nend", 4],
    ["emoji 😀 counts", 3],
  ])("%j → %i", (text, words) => {
    expect(countWords(text)).toBe(words);
    // The same rule as splitting at runs of white space.
    expect(text.split(/\s+/).filter((piece) => piece !== "").length).toBe(words);
  });
});
