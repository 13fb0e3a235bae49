// @vitest-environment jsdom
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { LONGEST_WRAPPED_LINE, wrapShortLines } from "./lineWrapping";

const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((view) => view.destroy()));

function editor(doc: string) {
  const view = new EditorView({ state: EditorState.create({ doc, extensions: [wrapShortLines] }) });
  views.push(view);
  return view;
}
const wraps = (view: EditorView) => view.contentDOM.classList.contains("cm-lineWrapping");

describe("line wrapping", () => {
  it("wraps a note of ordinary lines, and not one holding a line too long to wrap", () => {
    expect(wraps(editor(`a\n${"x".repeat(LONGEST_WRAPPED_LINE)}\nb`))).toBe(true);
    expect(wraps(editor(`a\n${"x".repeat(LONGEST_WRAPPED_LINE + 1)}\nb`))).toBe(false);
  });

  it("stops wrapping when an edit makes a line too long", () => {
    const view = editor(`a\n${"x".repeat(LONGEST_WRAPPED_LINE)}\nb`);
    view.dispatch({ changes: { from: 0, insert: "more" } });
    expect(wraps(view)).toBe(true);
    view.dispatch({ changes: { from: 6, insert: "y" } });
    expect(wraps(view)).toBe(false);
  });
});
