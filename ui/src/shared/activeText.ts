// The active tab's text as the right-hand panels parse it: taken over at once when nothing was
// taken yet, when another tab or note is shown, or when one change moved the length by more
// than 100 characters (a paste, a cut); otherwise 200 ms after the last change, so typing does
// not re-parse per key, however long it goes on. A long note newly shown is taken over two frames
// later: the first lays out the note's view and the second paints its first rendered chunk, so
// that opening its tab never waits for the panels.
// Made while a component is set up, from the editor store it is given.
import { createEffect, createSignal, on, onCleanup, type Accessor } from "solid-js";

export const SETTLE_MS = 200;
export const JUMP_CHARS = 100;
/** A note shown of more characters than this reaches the panels after its first frames. */
export const LONG_TEXT_CHARS = 50_000;

export interface ActiveText {
  // null while no tab is active.
  text: Accessor<string | null>;
}

/** What the helper reads of the editor store. */
export interface ActiveTabSource {
  getActiveTab(): { id: string; noteId: string; content: string } | undefined;
}

export function createActiveText(editorStore: ActiveTabSource): ActiveText {
  const [text, setText] = createSignal<string | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  const cancel = () => {
    clearTimeout(timer);
    if (frame !== undefined) cancelAnimationFrame(frame);
    frame = undefined;
  };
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
        return tab ? ([`${tab.id}\u0000${tab.noteId}`, tab.content] as const) : null;
      },
      (current) => {
        cancel();
        if (current === null) {
          shownKey = null;
          setText(null);
          return;
        }
        const [key, content] = current;
        const jump = Math.abs(content.length - lastLength) > JUMP_CHARS;
        lastLength = content.length;
        // Until then the panels keep showing what they showed, and each change meanwhile
        // waits for the next frame again.
        if (key !== shownKey && content.length > LONG_TEXT_CHARS) {
          afterFrames(2, () => {
            shownKey = key;
            setText(content);
          });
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
  onCleanup(cancel);
  return { text };
}
