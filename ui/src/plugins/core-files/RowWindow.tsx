// A scrolling list of fixed-height rows that mounts only the rows in view and a margin around
// them, so a list of tens of thousands paints and scrolls as fast as a short one. Each row
// places itself at its `index` times the row height inside the canvas, whose height is that of
// every row.
import {
  createMemo,
  createSignal,
  For,
  onCleanup,
  onMount,
  splitProps,
  untrack,
  type JSX,
} from "solid-js";

export const OVERSCAN = 12;
// Used until the list's box has been measured (and where nothing lays out, as in tests).
const FALLBACK_VIEWPORT = 900;

export interface RowWindowHandle {
  // Scrolls just far enough that the row at `index` is in view.
  reveal(index: number): void;
  scrollToTop(): void;
}

export interface RowWindowProps<T extends { index: number }> extends Omit<
  JSX.HTMLAttributes<HTMLDivElement>,
  "children" | "ref" | "onScroll"
> {
  rows: readonly T[];
  rowHeight: number;
  canvasClass?: string;
  // Empty space below the last row, in pixels.
  spaceBelow?: number;
  // Rows the window never mounts, because the caller draws them apart (in `apart`).
  skip?: (row: T) => boolean;
  // A row that stays mounted when scrolled away, such as one being dragged.
  kept?: T;
  // Drawn in the canvas after the window's rows.
  apart?: JSX.Element;
  handle?: (handle: RowWindowHandle) => void;
  children: (row: T) => JSX.Element;
}

/**
 * The rows from `first` up to, not including, `last` are in view or within `overscan` rows of it.
 */
export function windowBounds(
  count: number,
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  overscan = OVERSCAN,
): { first: number; last: number } {
  return {
    first: Math.max(0, Math.floor(scrollTop / rowHeight) - overscan),
    last: Math.min(count, Math.ceil((scrollTop + viewport) / rowHeight) + overscan),
  };
}

export function RowWindow<T extends { index: number }>(props: RowWindowProps<T>) {
  const [local, rest] = splitProps(props, [
    "rows",
    "rowHeight",
    "canvasClass",
    "spaceBelow",
    "skip",
    "kept",
    "apart",
    "handle",
    "children",
  ]);
  const [scrollTop, setScrollTop] = createSignal(0);
  const [viewport, setViewport] = createSignal(FALLBACK_VIEWPORT);
  let scroller!: HTMLDivElement;

  const shown = createMemo(() => {
    const all = local.rows;
    const { first, last } = windowBounds(all.length, scrollTop(), viewport(), local.rowHeight);
    const skip = local.skip;
    const rows = skip ? all.slice(first, last).filter((r) => !skip(r)) : all.slice(first, last);
    const kept = local.kept;
    if (kept && (kept.index < first || kept.index >= last)) rows.push(kept);
    return rows;
  });

  local.handle?.({
    // Reads the scroll position and the box's height the window keeps, not the layout's: a
    // reveal right after the rows changed would otherwise lay the page out before its frame.
    reveal(index) {
      const height = local.rowHeight;
      const top = index * height;
      const view = untrack(viewport);
      const from = untrack(scrollTop);
      if (top < from) scroller.scrollTo?.({ top, behavior: "smooth" });
      else if (top + height > from + view)
        scroller.scrollTo?.({ top: top + height - view, behavior: "smooth" });
    },
    scrollToTop() {
      scroller.scrollTo?.({ top: 0 });
    },
  });

  onMount(() => {
    const measure = () => setViewport(scroller.clientHeight || FALLBACK_VIEWPORT);
    measure();
    if (typeof ResizeObserver !== "undefined") {
      const observer = new ResizeObserver(measure);
      observer.observe(scroller);
      onCleanup(() => observer.disconnect());
    }
  });

  return (
    <div {...rest} ref={scroller} onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}>
      <div
        class={local.canvasClass}
        style={{ height: `${local.rows.length * local.rowHeight + (local.spaceBelow ?? 0)}px` }}
      >
        <For each={shown()}>{(row) => local.children(row)}</For>
        {local.apart}
      </div>
    </div>
  );
}
