import { ChangeSet, EditorState, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { applyChanges, createDocumentText } from "./documentText";

const doc = (text: string) => Text.of(text.split("\n"));

describe("applyChanges", () => {
  const before = "---\ntitle: A\n---\n# Head\n\nline one\nline two\n";
  it.each([
    ["a key typed mid-line", [{ from: 25, insert: "x" }]],
    ["a key at the very start", [{ from: 0, insert: "y" }]],
    ["a key at the very end", [{ from: before.length, insert: "z" }]],
    ["a deletion across lines", [{ from: 20, to: 32 }]],
    ["a pasted block of lines", [{ from: 17, insert: "one\ntwo\n\nthree" }]],
    ["a replacement", [{ from: 4, to: 12, insert: "title: B" }]],
    [
      "several changes at once (multiple cursors)",
      [
        { from: 1, insert: "a" },
        { from: 18, to: 20, insert: "b\nc" },
        { from: 40, to: before.length },
      ],
    ],
    ["everything deleted", [{ from: 0, to: before.length }]],
  ])("%s gives the document's own text", (_, spec) => {
    const changes = ChangeSet.of(spec, before.length);
    expect(applyChanges(before, changes)).toBe(changes.apply(doc(before)).toString());
  });
});

describe("createDocumentText", () => {
  it("follows a run of edits and starts over after a reset", () => {
    const text = createDocumentText();
    let state = EditorState.create({ doc: "alpha\nbeta" });
    const type = (insert: string, from = state.doc.length) => {
      const tr = state.update({ changes: { from, insert } });
      state = tr.state;
      return text.next(tr.changes, state.doc);
    };
    expect(type("!")).toBe("alpha\nbeta!");
    expect(type("\ngamma", 5)).toBe("alpha\ngamma\nbeta!");
    // The document was replaced as a whole behind its back: after a reset it is joined again.
    state = EditorState.create({ doc: "other\r\ntext" });
    text.reset();
    expect(type(".")).toBe("other\ntext.");
    expect(type("?", 0)).toBe("?other\ntext.");
  });
});
