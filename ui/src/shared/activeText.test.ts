// @vitest-environment jsdom
import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EventBus } from "../core/eventBus";
import { createActiveText, LONG_TEXT_CHARS, PAINT_FRAMES_AT_MOST } from "./activeText";

type Tab = { id: string; noteId: string; content: string; viewMode?: "reading" | "editing" };
const long = "x".repeat(LONG_TEXT_CHARS + 1);
const FRAME_MS = 16;

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

function watch(first: Tab) {
  const [tab, setTab] = createSignal<Tab | undefined>(first);
  const bus = new EventBus();
  return createRoot((dispose) => {
    const { text } = createActiveText({ getActiveTab: tab }, bus);
    return { text, setTab, bus, dispose };
  });
}

describe("createActiveText: a long note newly shown", () => {
  it("reaches the panels when its reading view has painted a chunk of that note", async () => {
    const w = watch({ id: "t1", noteId: "small", content: "# Small" });
    w.setTab({ id: "t2", noteId: "big", content: long, viewMode: "reading" });
    // Frames pass while the view waits for the cache: the panels keep the earlier note.
    await vi.advanceTimersByTimeAsync(FRAME_MS * 10);
    expect(w.text()).toBe("# Small");
    w.bus.emitSync("reading:chunk-painted", { noteId: "other" });
    expect(w.text()).toBe("# Small");
    w.bus.emitSync("reading:chunk-painted", { noteId: "big" });
    expect(w.text()).toBe(long);
    w.dispose();
  });

  it("reaches them after a bounded number of frames when the view paints nothing", async () => {
    const w = watch({ id: "t1", noteId: "big", content: long, viewMode: "reading" });
    await vi.advanceTimersByTimeAsync(FRAME_MS * 10);
    expect(w.text()).toBeNull();
    await vi.advanceTimersByTimeAsync(FRAME_MS * PAINT_FRAMES_AT_MOST * 2);
    expect(w.text()).toBe(long);
    w.dispose();
  });

  it("reaches them two frames later in an editor", async () => {
    const w = watch({ id: "t1", noteId: "big", content: long, viewMode: "editing" });
    expect(w.text()).toBeNull();
    await vi.advanceTimersByTimeAsync(FRAME_MS * 4);
    expect(w.text()).toBe(long);
    w.dispose();
  });
});
