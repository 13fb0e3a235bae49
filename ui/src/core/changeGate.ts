// A gate for change notifications: while it is held, each distinct notification is kept back
// and runs once when the last hold is released, all in one reactive batch. The data behind a
// notification is read live either way; only who hears of a change, and when, differs. Used
// where many changes come in a row (the plugins' start), so the views that follow them redraw
// once. Page thread only.
import { batch } from "solid-js";

export interface ChangeGate {
  /** Runs `notify` now, or once at the release when the gate is held. */
  notify(notify: () => void): void;
  /** Holds the gate until the returned release is called (calling it again does nothing). */
  hold(): () => void;
}

export function createChangeGate(): ChangeGate {
  let holds = 0;
  const pending = new Set<() => void>();
  return {
    notify(notify) {
      if (holds > 0) pending.add(notify);
      else notify();
    },
    hold() {
      holds += 1;
      let released = false;
      return () => {
        if (released) return;
        released = true;
        holds -= 1;
        if (holds > 0 || pending.size === 0) return;
        const kept = [...pending];
        pending.clear();
        batch(() => {
          for (const notify of kept) notify();
        });
      };
    },
  };
}
