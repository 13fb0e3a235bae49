// The active tab's text as the right-hand panels parse it: taken over at once when nothing was
// taken yet, when another tab or note is shown, or when one change moved the length by more
// than 100 characters (a paste, a cut); otherwise 200 ms after the last change, so typing does
// not re-parse per key, however long it goes on. A long note newly shown is taken over only after
// its view has painted, so that opening its tab never waits for the panels: in the reading view
// after its first drawn chunk is painted ("reading:chunk-painted"), which may wait for the
// rendered-note cache; in an editor two frames later (the first lays the editor out, the second
// paints it). A reading view that paints nothing (hidden, or never loaded) lets the panels take
// the text after PAINT_FRAMES_AT_MOST frames.
// Made while a component is set up, from the editor store and the bus it is given.
import { createEffect, createSignal, on, onCleanup, type Accessor } from "solid-js";
import type { EventBus } from "../core/eventBus";

export const SETTLE_MS = 200;
export const JUMP_CHARS = 100;
/** A note shown of more characters than this reaches the panels after its first frames. */
export const LONG_TEXT_CHARS = 50_000;
export const PAINT_FRAMES_AT_MOST = 60;

export interface ActiveText {
  // null while no tab is active.
  text: Accessor<string | null>;
}

/** What the helper reads of the editor store. */
export interface ActiveTabSource {
  getActiveTab():
    { id: string; noteId: string; content: string; viewMode?: "reading" | "editing" } | undefined;
}

export function createActiveText(
  editorStore: ActiveTabSource,
  bus: Pick<EventBus, "on">,
): ActiveText {
  const [text, setText] = createSignal<string | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  // The note whose reading view's first paint is awaited, and what to do then.
  let awaited: { noteId: string; take: () => void } | null = null;
  const cancel = () => {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
    frame = undefined;
    awaited = null;
  };
  const painted = bus.on("reading:chunk-painted", ({ noteId }) => {
    const waiting = awaited;
    if (waiting === null || waiting.noteId !== noteId) return;
    cancel();
    waiting.take();
  });
  // Runs the work in a task after the given number of frames.
  const afterFrames = (count: number, work: () => void) => {
    frame = requestAnimationFrame(() => {
      frame = undefined;
      timer = setTimeout(() => (count > 1 ? afterFrames(count - 1, work) : work()), 0);
    });
  };
  let shownKey: string | null = null;
  // The length of the text at the previous change, taken over or not.
  let lastLength = 0;
  createEffect(
    on(
      () => {
        const tab = editorStore.getActiveTab();
        return tab
          ? ([`${tab.id}\u0000${tab.noteId}`, tab.content, tab.noteId, tab.viewMode] as const)
          : null;
      },
      (current) => {
        cancel();
        if (current === null) {
          shownKey = null;
          setText(null);
          return;
        }
        const [key, content, noteId, viewMode] = current;
        const jump = Math.abs(content.length - lastLength) > JUMP_CHARS;
        lastLength = content.length;
        // Until then the panels keep showing what they showed, and each change meanwhile
        // waits for the next frame again.
        if (key !== shownKey && content.length > LONG_TEXT_CHARS) {
          const take = () => {
            awaited = null;
            shownKey = key;
            setText(content);
          };
          if (viewMode === "reading") {
            afterFrames(PAINT_FRAMES_AT_MOST, take);
            awaited = { noteId, take };
          } else {
            afterFrames(2, take);
          }
          return;
        }
        if (text() === null || key !== shownKey || jump) {
          shownKey = key;
          setText(content);
          return;
        }
        timer = setTimeout(() => setText(content), SETTLE_MS);
      },
    ),
  );
  onCleanup(() => {
    cancel();
    painted.unsubscribe();
  });
  return { text };
}
