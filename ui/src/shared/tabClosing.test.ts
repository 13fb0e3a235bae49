// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTestApp, openTab } from "../testing/testApp";
import type { UnsavedNote } from "../stores/editorStore";
import { closeAllTabsAsking, closeOtherTabsAsking, closeTabAsking } from "./tabClosing";

const REFUSAL = "Failed to write note: No space left on device";

// Three tabs, "a" and "c" dirty; writes fail while `failing` holds.
async function setup() {
  const app = createTestApp();
  const tabs = [];
  for (const id of ["a", "b", "c"]) tabs.push(await openTab(app, { noteId: id, content: id }));
  app.editorStore.updateContent(tabs[0].id, "a typed");
  app.editorStore.updateContent(tabs[2].id, "c typed");
  app.backend.failures.set("update_note", REFUSAL);
  const asked: UnsavedNote[][] = [];
  const answering = (answer: boolean) => (notes: UnsavedNote[]) => {
    asked.push(notes);
    return Promise.resolve(answer);
  };
  const open = () => app.editorStore.state.tabs.map((t) => t.noteId);
  return { app, tabs, asked, answering, open };
}

// The failed writes and the test app's missing IndexedDB are logged; they are expected here.
beforeEach(() => void vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe("closing tabs whose text cannot be written", () => {
  it("asks with the note and its error; Stay keeps the tab and its text", async () => {
    const { app, tabs, asked, answering, open } = await setup();
    expect(await closeTabAsking(app.editorStore, answering(false), tabs[0].id)).toBe(false);
    expect(asked).toEqual([[{ noteId: "a", title: "a", error: REFUSAL }]]);
    expect(open()).toEqual(["a", "b", "c"]);
    expect(app.editorStore.state.tabs[0].content).toBe("a typed");
  });

  it("drops only the tabs asked to close on Close anyway", async () => {
    const { app, tabs, asked, answering, open } = await setup();
    expect(await closeOtherTabsAsking(app.editorStore, answering(true), tabs[1].id)).toBe(true);
    expect(asked.map((notes) => notes.map((n) => n.noteId))).toEqual([["a", "c"]]);
    expect(open()).toEqual(["b"]);

    const again = await setup();
    expect(
      await closeTabAsking(again.app.editorStore, again.answering(true), again.tabs[2].id),
    ).toBe(true);
    expect(again.open()).toEqual(["a", "b"]);
    expect(again.app.editorStore.state.tabs[0].content).toBe("a typed");
  });

  it("asks nothing when the writes succeed or nothing is dirty", async () => {
    const { app, asked, answering, open } = await setup();
    app.backend.failures.delete("update_note");
    expect(await closeAllTabsAsking(app.editorStore, answering(false))).toBe(true);
    expect(asked).toEqual([]);
    expect(open()).toEqual([]);
  });
});
