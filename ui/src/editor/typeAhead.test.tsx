// @vitest-environment jsdom
import { cleanup, fireEvent } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";

Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

import { createTestApp, openTab, renderWithApp } from "../testing/testApp";
import { EditorPane, loadNoteViews } from "./EditorPane";
import { insertTyped } from "./typeAhead";

afterEach(() => cleanup());

describe("insertTyped", () => {
  it.each([
    ["at the start without a cursor", "abc", undefined, "x", "xabc", { line: 0, ch: 1 }],
    ["at the cursor", "one\ntwo", { line: 1, ch: 1 }, "X", "one\ntXwo", { line: 1, ch: 2 }],
    [
      "clamped to the line's end",
      "one\ntwo",
      { line: 0, ch: 99 },
      "!",
      "one!\ntwo",
      { line: 0, ch: 4 },
    ],
    [
      "clamped to the last line",
      "one\ntwo",
      { line: 9, ch: 0 },
      "-",
      "one\n-two",
      { line: 1, ch: 1 },
    ],
    [
      "with line breaks, the cursor after them",
      "ab",
      { line: 0, ch: 1 },
      "1\n22",
      "a1\n22b",
      { line: 1, ch: 2 },
    ],
    [
      "with the note's CRLF",
      "a\r\nb",
      { line: 1, ch: 1 },
      "\nc",
      "a\r\nb\r\nc",
      { line: 2, ch: 1 },
    ],
    ["into an empty note", "", undefined, "hi\n", "hi\n", { line: 1, ch: 0 }],
  ])("inserts %s", (_case, content, cursor, typed, text, after) => {
    expect(insertTyped(content, cursor, typed)).toEqual({ content: text, cursor: after });
  });
});

describe("an editing tab shown before the editor's chunk has arrived", () => {
  it("takes the keys typed meanwhile, and the editor opens with them and its cursor after them", async () => {
    const app = createTestApp();
    await openTab(app, {
      noteId: "n",
      content: "first\nsecond",
      cursorPosition: { line: 1, ch: 0 },
    });
    renderWithApp(app, () => <EditorPane />);

    const field = document.querySelector<HTMLTextAreaElement>(".editor-type-ahead-field");
    expect(field).not.toBeNull();
    expect(document.activeElement).toBe(field);
    field!.value = "typed ";
    fireEvent.input(field!);
    expect(app.editorStore.getActiveTab()?.content).toBe("first\ntyped second");
    expect(app.editorStore.getActiveTab()?.isDirty).toBe(true);

    // The pane has asked for the chunks: once they are there, the editor replaces the field.
    await loadNoteViews();
    const editor = document.querySelector(".live-preview-editor .cm-content");
    expect(editor).not.toBeNull();
    expect(document.querySelector(".editor-type-ahead-field")).toBeNull();
    expect(editor!.textContent).toContain("typed second");
    expect(app.editorStore.getActiveTab()?.cursorPosition).toEqual({ line: 1, ch: 6 });
  });
});
