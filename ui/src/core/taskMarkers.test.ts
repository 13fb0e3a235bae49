import { describe, expect, it } from "vitest";
import { renderedTaskNumbers, toggleTaskInText } from "./taskMarkers";

describe("toggling a task in the text", () => {
  it.each([
    [
      "second task to checked, normalising its blanks and box",
      "- [ ] one\n-  [/] two\n",
      1,
      true,
      "- [ ] one\n- [x] two\n",
    ],
    ["first task to unchecked", "* [x] one\n+ [X] two", 0, false, "* [ ] one\n+ [X] two"],
    ["numbered and indented", "1. [ ] a\n  2.[-] b", 1, true, "1. [ ] a\n  2. [x] b"],
    ["an index past the last task", "- [ ] only", 1, true, null],
    ["a box on the line after its bullet is no task", "-\n[ ] no", 0, true, null],
  ])("%s", (_name, text, index, checked, expected) => {
    expect(toggleTaskInText(text, index, checked)).toBe(expected);
  });
});

describe("the rendered numbering", () => {
  it("numbers state by state in the model's order, each state in document order", () => {
    expect(
      renderedTaskNumbers(["custom", "cancelled", "partial", "checked", "unchecked", "checked"]),
    ).toEqual([5, 4, 3, 1, 0, 2]);
  });
});
