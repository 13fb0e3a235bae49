// What list values share, edited or not: an item's text, and chips drawn a page at a time.
import { Show, createSignal } from "solid-js";
import { PAGE_ROWS, ShowMore } from "../../shared/ShowMore";
import type { PropertyValue } from "../../core/frontmatter";

export function itemText(value: PropertyValue): string {
  switch (value.type) {
    case "array":
      return value.value.map(itemText).join(", ");
    case "object":
      return JSON.stringify(value.value);
    case "link":
      return `[[${value.value}]]`;
    case "number":
      return value.value === null ? "" : String(value.value);
    default:
      return String(value.value);
  }
}

/**
 * A list of thousands of items (a note's tags) draws its chips a page at a time, so that
 * opening the note or typing in it never draws them all.
 */
export function shownItems<T>(items: () => readonly T[]) {
  const [count, setCount] = createSignal(PAGE_ROWS);
  return {
    items: () => items().slice(0, count()),
    hidden: () => Math.max(0, items().length - count()),
    more: () => setCount((n) => n + PAGE_ROWS),
  };
}

export function MoreItems(props: { shown: ReturnType<typeof shownItems> }) {
  return (
    <Show when={props.shown.hidden() > 0}>
      <ShowMore hidden={props.shown.hidden()} onClick={props.shown.more} />
    </Show>
  );
}
