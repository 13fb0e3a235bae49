// Texts of a list that are cut with an ellipsis when they do not fit their box. An ellipsis needs
// a clip, and the browser handles every clip of the page on every frame it draws, each keystroke's
// included: two hundred clipped rows of a panel cost every frame, however still the panel is.
// So only a text wider than its box gets the clip, the class "cut"; the check runs whenever a
// box changes size, after layout and before the frame is painted, so no text shows uncut.
// Made while a component is set up; stops with it. Runs on the page thread.
import { onCleanup } from "solid-js";

export const CUT_CLASS = "cut";

type Observer = new (callback: ResizeObserverCallback) => ResizeObserver;

/** A `ref` for each text of the list; without the page's resize observer every text is cut. */
export function createOverflowCut(
  Observer: Observer | undefined = globalThis.ResizeObserver,
): (element: HTMLElement) => void {
  if (Observer === undefined) return (element) => element.classList.add(CUT_CLASS);
  const observer = new Observer((entries) => {
    for (const { target } of entries) {
      target.classList.toggle(CUT_CLASS, target.scrollWidth > target.clientWidth);
    }
  });
  onCleanup(() => observer.disconnect());
  return (element) => {
    observer.observe(element);
    onCleanup(() => observer.unobserve(element));
  };
}
