import { describe, expect, it, vi } from "vitest";
import { countWords, countWordsInSlices } from "./textStats";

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

describe("countWordsInSlices", () => {
  it("gives the same count with slice edges inside words and runs of space", async () => {
    vi.useFakeTimers();
    const text = "alpha  beta\tgamma delta epsilon   zeta ".repeat(7);
    const seen: number[] = [];
    for (const slice of [1, 3, 4, 7, 1000]) countWordsInSlices(text, (n) => seen.push(n), slice);
    const cancelled = countWordsInSlices(text, (n) => seen.push(-n), 2);
    cancelled();
    await vi.runAllTimersAsync();
    expect(seen).toEqual([42, 42, 42, 42, 42]);
    vi.useRealTimers();
  });
});
