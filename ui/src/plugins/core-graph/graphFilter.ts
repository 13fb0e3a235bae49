// The graph view's filter box state: the text as typed, and the filter in force, which follows
// the text 300 ms after the last keystroke, lower-cased and trimmed (empty: no filter).
import { createSignal, onCleanup } from "solid-js";

const FILTER_DELAY_MS = 300;

export function createGraphFilter() {
  const [text, setText] = createSignal("");
  const [filter, setFilter] = createSignal("");
  const [open, setOpen] = createSignal(false);
  let timer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => clearTimeout(timer));

  return {
    text,
    filter,
    open,
    input(next: string): void {
      setText(next);
      clearTimeout(timer);
      timer = setTimeout(() => setFilter(next.trim().toLowerCase()), FILTER_DELAY_MS);
    },
    // Opening the box starts from an empty filter; closing it leaves the filter in force.
    toggle(): void {
      if (open()) {
        setOpen(false);
        return;
      }
      clearTimeout(timer);
      setText("");
      setFilter("");
      setOpen(true);
    },
  };
}

export type GraphFilter = ReturnType<typeof createGraphFilter>;
