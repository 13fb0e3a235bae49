// @vitest-environment jsdom
import { undo } from "@codemirror/commands";
import { EditorView } from "@codemirror/view";
import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { LivePreviewEditor } from "./LivePreviewEditor";
import { SourceEditor } from "./SourceEditor";
import { edits, editorStore, resetFakes, setContent, showTab, fakeApp } from "./testing/fakes";
import { renderWithApp } from "../testing/testApp";

const app = fakeApp();
const { extensionRegistry } = app;

// The editor measures text through ranges, which jsdom does not lay out.
Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const view = () => EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
const text = () => view().state.sliceDoc();

beforeEach(() => resetFakes());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("both editors", () => {
  it.each([
    ["source", SourceEditor],
    ["live preview", LivePreviewEditor],
  ])("%s: shows the empty state without a tab", (_, Editor) => {
    renderWithApp(app, () => <Editor />);
    expect(document.querySelector(".editor-empty-title")?.textContent).toBe("No note selected");
  });

  it("passes every edit to the store and takes over another note with a fresh history", () => {
    showTab({ id: "A", content: "alpha" });
    renderWithApp(app, () => <SourceEditor />);
    view().dispatch({ changes: { from: 5, insert: "!" } });
    expect(edits).toEqual([["A", "alpha!"]]);
    showTab({ id: "B", content: "beta" });
    expect(text()).toBe("beta");
    undo(view());
    expect(text()).toBe("beta");
    expect(editorStore.state.tabs.find((t) => t.id === "B")).toMatchObject({
      content: "beta",
      isDirty: false,
    });
    expect(edits).toHaveLength(1);
  });

  it("takes over the same note's outside change as one change, never sent back", () => {
    showTab({ id: "A", content: "---\nk: 1\n---\nline two\nline three" });
    renderWithApp(app, () => <SourceEditor />);
    const cursor = text().indexOf("three");
    view().dispatch({ selection: { anchor: cursor } });
    setContent("A", "---\nk: 22\n---\nline two\nline three");
    expect(text()).toBe("---\nk: 22\n---\nline two\nline three");
    expect(view().state.selection.main.head).toBe(cursor + 1);
    expect(edits).toEqual([]);
    undo(view());
    expect(text()).toBe("---\nk: 1\n---\nline two\nline three");
  });

  it("keeps a CRLF note's line breaks when typing, and an LF note's", () => {
    showTab({ id: "A", content: "one\r\ntwo\r\n" });
    renderWithApp(app, () => <SourceEditor />);
    view().dispatch({ changes: { from: view().state.doc.line(2).to, insert: "\nthree" } });
    showTab({ id: "B", content: "one\ntwo" });
    view().dispatch({ changes: { from: 3, insert: "\r\nmore" } });
    expect(edits).toEqual([
      ["A", "one\r\ntwo\r\nthree\r\n"],
      ["B", "one\nmore\ntwo"],
    ]);
  });

  it("jumps to an outline line, highlights it for two seconds and ignores lines outside", () => {
    vi.useFakeTimers();
    showTab({ id: "A", content: "one\ntwo\nthree" });
    renderWithApp(app, () => <LivePreviewEditor />);
    const jump = (line: number) =>
      window.dispatchEvent(new CustomEvent("outline:scroll-to-line", { detail: { line } }));
    jump(0);
    jump(4);
    expect(document.querySelector(".cm-highlight-line")).toBeNull();
    jump(2);
    expect(view().state.selection.main.head).toBe(4);
    expect(document.querySelector(".cm-highlight-line")?.textContent).toBe("two");
    vi.advanceTimersByTime(1999);
    expect(document.querySelector(".cm-highlight-line")).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.querySelector(".cm-highlight-line")).toBeNull();
  });

  it("swaps the plugins' extensions in while running", () => {
    showTab({ id: "A", content: "x" });
    renderWithApp(app, () => <SourceEditor />);
    const dom = view().dom;
    const remove = extensionRegistry.registerExtension({
      pluginId: "test",
      extension: EditorView.editorAttributes.of({ class: "from-plugin" }),
    });
    expect(view().dom).toBe(dom);
    expect(dom.classList.contains("from-plugin")).toBe(true);
    remove();
    expect(dom.classList.contains("from-plugin")).toBe(false);
  });
});

describe("live preview", () => {
  it("opens at the tab's cursor, clamped to the document, and keeps the cursor on close", () => {
    showTab({ id: "A", content: "one\ntwo", cursorPosition: { line: 1, ch: 99 } });
    const { unmount } = renderWithApp(app, () => <LivePreviewEditor />);
    expect(view().state.selection.main.head).toBe(7);
    view().dispatch({ selection: { anchor: 2 } });
    unmount();
    expect(editorStore.getActiveTab()?.cursorPosition).toEqual({ line: 0, ch: 2 });
  });
});
