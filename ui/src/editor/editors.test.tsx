// @vitest-environment jsdom
import { undo } from "@codemirror/commands";
import { EditorView } from "@codemirror/view";
import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createTestApp, openTab, renderWithApp, type TestApp } from "../testing/testApp";
import { LivePreviewEditor } from "./LivePreviewEditor";
import { SourceEditor } from "./SourceEditor";

// The editor measures text through ranges, which jsdom does not lay out.
Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

const view = () => EditorView.findFromDOM(document.querySelector(".cm-editor") as HTMLElement)!;
const text = () => view().state.sliceDoc();

let app: TestApp;
// Every text the editor sends to the store, as [tab id, text].
let edits: unknown[][];
beforeEach(() => {
  app = createTestApp();
  edits = vi.spyOn(app.editorStore, "updateContent").mock.calls;
});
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

  it("passes every edit to the store and takes over another note with a fresh history", async () => {
    const a = await openTab(app, { noteId: "A", content: "alpha" });
    renderWithApp(app, () => <SourceEditor />);
    view().dispatch({ changes: { from: 5, insert: "!" } });
    expect(edits).toEqual([[a.id, "alpha!"]]);
    const b = await openTab(app, { noteId: "B", content: "beta" });
    expect(text()).toBe("beta");
    undo(view());
    expect(text()).toBe("beta");
    expect(app.editorStore.state.tabs.find((t) => t.id === b.id)).toMatchObject({
      content: "beta",
      isDirty: false,
    });
    expect(edits).toHaveLength(1);
    // The text sent for the next note is its own, not one patched from the note before.
    view().dispatch({ changes: { from: 0, insert: ">" } });
    expect(edits.at(-1)).toEqual([b.id, ">beta"]);
  });

  it("takes over the same note's outside change as one change, never sent back", async () => {
    const a = await openTab(app, { noteId: "A", content: "---\nk: 1\n---\nline two\nline three" });
    renderWithApp(app, () => <SourceEditor />);
    const cursor = text().indexOf("three");
    view().dispatch({ selection: { anchor: cursor } });
    // Another component (the properties panel) changes the tab's text.
    app.editorStore.updateContent(a.id, "---\nk: 22\n---\nline two\nline three");
    expect(text()).toBe("---\nk: 22\n---\nline two\nline three");
    expect(view().state.selection.main.head).toBe(cursor + 1);
    expect(edits).toEqual([[a.id, "---\nk: 22\n---\nline two\nline three"]]);
    undo(view());
    expect(text()).toBe("---\nk: 1\n---\nline two\nline three");
    // The undo is an edit of its own, sent whole, on top of the text taken over.
    expect(edits.at(-1)).toEqual([a.id, "---\nk: 1\n---\nline two\nline three"]);
  });

  it("keeps a CRLF note's line breaks when typing, and an LF note's", async () => {
    const a = await openTab(app, { noteId: "A", content: "one\r\ntwo\r\n" });
    renderWithApp(app, () => <SourceEditor />);
    view().dispatch({ changes: { from: view().state.doc.line(2).to, insert: "\nthree" } });
    const b = await openTab(app, { noteId: "B", content: "one\ntwo" });
    view().dispatch({ changes: { from: 3, insert: "\r\nmore" } });
    expect(edits).toEqual([
      [a.id, "one\r\ntwo\r\nthree\r\n"],
      [b.id, "one\nmore\ntwo"],
    ]);
  });

  it("jumps to an outline line, highlights it for two seconds and ignores lines outside", async () => {
    await openTab(app, { noteId: "A", content: "one\ntwo\nthree" });
    vi.useFakeTimers();
    renderWithApp(app, () => <LivePreviewEditor />);
    const jump = (line: number) => app.eventBus.emitSync("outline:scroll-to-line", { line });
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

  it("swaps the plugins' extensions in while running", async () => {
    await openTab(app, { noteId: "A", content: "x" });
    renderWithApp(app, () => <SourceEditor />);
    const dom = view().dom;
    const remove = app.extensionRegistry.registerExtension({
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
  it("opens at the tab's cursor, clamped to the document, and keeps the cursor on close", async () => {
    await openTab(app, { noteId: "A", content: "one\ntwo", cursorPosition: { line: 1, ch: 99 } });
    const { unmount } = renderWithApp(app, () => <LivePreviewEditor />);
    expect(view().state.selection.main.head).toBe(7);
    view().dispatch({ selection: { anchor: 2 } });
    unmount();
    expect(app.editorStore.getActiveTab()?.cursorPosition).toEqual({ line: 0, ch: 2 });
  });
});
