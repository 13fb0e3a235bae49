// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../render/ReadingView", () => ({
  ReadingView: (props: { content: string; noteId: string; notePath: string; class?: string }) => (
    <div class="fake-reading" data-path={props.notePath} data-class={props.class}>
      {props.content}
    </div>
  ),
}));

Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
Range.prototype.getBoundingClientRect = () => new DOMRect();

import { makeNote } from "../testing/fakeBackend";
import { startCommandHotkeys } from "../testing/commandKeys";
import { createTestApp, openTab, renderWithApp, type TestApp } from "../testing/testApp";
import { EditorPane } from "./EditorPane";

const shown = () =>
  document.querySelector(".fake-reading")
    ? "reading"
    : document.querySelector(".source-editor .cm-editor")
      ? "source"
      : document.querySelector(".live-preview-editor .cm-editor")
        ? "live-preview"
        : "empty";

let app: TestApp;
beforeEach(() => {
  app = createTestApp();
});
afterEach(() => cleanup());

describe("EditorPane", () => {
  it("shows the empty state without a tab, and the loading overlay while loading", async () => {
    renderWithApp(app, () => <EditorPane />);
    expect(screen.getByText("No note selected")).toBeTruthy();
    expect(screen.getByText("Quick open")).toBeTruthy();
    expect(document.querySelector(".props-panel")).toBeNull();
    app.backend.notes.set("n1", makeNote("n1", "One", "one.md"));
    const release = app.backend.hold("get_note");
    const opening = app.editorStore.openNote("n1");
    expect(screen.getByText("Loading note...")).toBeTruthy();
    expect(document.querySelector(".editor-loading-overlay .spinner-large")).toBeTruthy();
    release();
    await opening;
  });

  it("shows the tab by its modes, and Mod+E toggles reading and editing keeping the editing mode", async () => {
    app.backend.notes.set("n1", makeNote("n1", "One", "folder/one.md"));
    await app.vaultStore.openVault("/vault");
    await openTab(app, {
      noteId: "n1",
      title: "One",
      filePath: "folder/one.md",
      content: "# One",
      viewMode: "reading",
      editingMode: "source",
    });
    const stopHotkeys = await startCommandHotkeys(app);
    renderWithApp(app, () => <EditorPane />);
    expect(shown()).toBe("reading");
    expect(document.querySelector(".fake-reading")?.getAttribute("data-path")).toBe(
      "folder/one.md",
    );
    const modE = (init: KeyboardEventInit) => {
      const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(modE({ key: "e", ctrlKey: true })).toBe(true);
    expect(shown()).toBe("source");
    expect(modE({ key: "E", metaKey: true })).toBe(true);
    expect(shown()).toBe("reading");
    expect(app.editorStore.getActiveTab()?.editingMode).toBe("source");
    expect(modE({ key: "e" })).toBe(false);
    expect(shown()).toBe("reading");
    stopHotkeys();
  });

  it("passes the tab's title as the path of a note the vault store does not list", async () => {
    await openTab(app, { noteId: "gone", title: "Lost", viewMode: "reading" });
    renderWithApp(app, () => <EditorPane />);
    expect(document.querySelector(".fake-reading")?.getAttribute("data-path")).toBe("Lost");
  });

  it("shows the live preview for an editing tab, with the properties panel above, read-only while reading", async () => {
    await openTab(app, { noteId: "A", content: "---\nk: v\n---\nbody", viewMode: "editing" });
    renderWithApp(app, () => <EditorPane />);
    expect(shown()).toBe("live-preview");
    expect(document.querySelector(".props-panel input")).toBeTruthy();
    fireEvent.click(document.querySelector(".props-header")!);
    expect(document.querySelector(".props-rows")).toBeNull();
    fireEvent.click(document.querySelector(".props-header")!);
    app.editorStore.toggleViewMode();
    expect(document.querySelector(".props-panel input")).toBeNull();
    expect(document.querySelector(".props-panel")?.textContent).toContain("k");
  });
});
