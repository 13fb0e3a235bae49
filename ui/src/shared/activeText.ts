// The active tab's text as the right-hand panels parse it: taken over at once when nothing was
// taken yet, when another tab or note is shown, or when the length moved by more than 100
// characters; otherwise 200 ms after the last change, so typing does not re-parse per key.
// Made while a component is set up, from the editor store it is given.
import { createEffect, createSignal, on, onCleanup, type Accessor } from "solid-js";

export const SETTLE_MS = 200;
export const JUMP_CHARS = 100;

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
  let shownKey: string | null = null;
  createEffect(
    on(
      () => {
        const tab = editorStore.getActiveTab();
        return tab ? ([`${tab.id}\u0000${tab.noteId}`, tab.content] as const) : null;
      },
      (current) => {
        clearTimeout(timer);
        if (current === null) {
          shownKey = null;
          setText(null);
          return;
        }
        const [key, content] = current;
        const last = text();
        if (
          last === null ||
          key !== shownKey ||
          Math.abs(content.length - last.length) > JUMP_CHARS
        ) {
          shownKey = key;
          setText(content);
          return;
        }
        timer = setTimeout(() => setText(content), SETTLE_MS);
      },
    ),
  );
  onCleanup(() => clearTimeout(timer));
  return { text };
}
