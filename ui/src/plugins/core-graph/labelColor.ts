// The colour of the graph's labels, following the page's theme. The theme store sets the page's
// theme attribute after its mode changes: the background is read again once that attribute has
// changed.
import { createMemo, createSignal, onCleanup, type Accessor } from "solid-js";
import { labelColorFor } from "./drawing";

export function createLabelColor(): Accessor<string> {
  const [themeTick, setThemeTick] = createSignal(0);
  const observer = new MutationObserver(() => setThemeTick((tick) => tick + 1));
  observer.observe(document.documentElement, {
    attributes: true,
    attributeFilter: ["data-theme", "style"],
  });
  onCleanup(() => observer.disconnect());
  return createMemo(() => {
    themeTick();
    return labelColorFor(
      getComputedStyle(document.documentElement).getPropertyValue("--bg-primary"),
    );
  });
}
