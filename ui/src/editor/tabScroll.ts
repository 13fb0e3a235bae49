// Each tab keeps its own scroll place in the editor pane. The pane keeps one scroll container
// per view mode across tab changes, so without this the next note would open where the last
// one was scrolled. Leaving a tab stores its place in the tab (`setScrollPosition`); the tab
// shown next opens at its own place, or at its top when it has none (a new tab, or a tab that
// followed a link to another note, which the store leaves without one).
import { createEffect, on, onCleanup, onMount, untrack } from "solid-js";
import type { EventBus } from "../core/eventBus";
import type { EditorTab } from "../stores/editorStore";

/** The scroll containers of the reading view and of both editors. */
export const PANE_SCROLLERS = ".editor-content, .cm-scroller";
/**
 * Frames in which a remembered place is applied again while the note's content is drawn (the
 * reading view draws a long note after a cache lookup), and the first of them in which it is
 * applied whatever the container says: an editor measures its lines in the frames after it
 * takes a note and moves its content under the place meanwhile.
 */
export const RESTORE_FRAMES = 20;
export const SETTLE_FRAMES = 3;
const USER_SCROLLS = ["wheel", "touchstart", "pointerdown", "keydown"] as const;

export interface TabScrollOptions {
  pane: () => HTMLElement | undefined;
  tab: () => Pick<EditorTab, "id" | "noteId" | "scrollPosition"> | undefined;
  // The pane's view of the tab; a new view brings a new scroll container.
  view: () => string;
  setScrollPosition: (tabId: string, position: number) => void;
  // Where the outline's and the links' jumps to a line are heard.
  bus: Pick<EventBus, "on">;
  requestFrame?: (work: () => void) => number;
  cancelFrame?: (handle: number) => void;
}

/** REQUIRES: called while a component is set up; the pane lives as long as that component. */
export function keepTabScroll(options: TabScrollOptions): void {
  const requestFrame = options.requestFrame ?? ((work) => requestAnimationFrame(work));
  const cancelFrame = options.cancelFrame ?? ((handle) => cancelAnimationFrame(handle));
  const scroller = () => options.pane()?.querySelector<HTMLElement>(PANE_SCROLLERS) ?? null;
  // The place of the tab shown, as its container last reported it: by the time the next tab
  // is known, the container may already hold the next note and have lost the place.
  let shown: { tabId: string; noteId: string } | null = null;
  let top = 0;
  let frame: number | undefined;

  const stopRestoring = () => {
    if (frame !== undefined) cancelFrame(frame);
    frame = undefined;
  };

  function restore(place: number) {
    stopRestoring();
    top = place;
    let frames = 0;
    const apply = () => {
      frame = undefined;
      const element = scroller();
      let reached = false;
      if (element !== null) {
        element.scrollTop = place;
        reached = Math.abs(element.scrollTop - place) <= 1;
      }
      frames += 1;
      if ((reached && frames > SETTLE_FRAMES) || frames >= RESTORE_FRAMES) return;
      frame = requestFrame(apply);
    };
    apply();
  }

  const onScroll = (event: Event) => {
    const target = event.target as Element | null;
    if (target instanceof HTMLElement && target.matches(PANE_SCROLLERS)) top = target.scrollTop;
  };

  onMount(() => {
    const pane = options.pane();
    // Scroll events do not bubble; the pane hears its containers' while capturing.
    pane?.addEventListener("scroll", onScroll, true);
    // The user's own scrolling, and a jump to a line (the outline's, a link's section), win
    // over a place still being applied.
    for (const type of USER_SCROLLS) pane?.addEventListener(type, stopRestoring, true);
    const jumps = options.bus.on("outline:scroll-to-line", stopRestoring);
    onCleanup(() => {
      pane?.removeEventListener("scroll", onScroll, true);
      for (const type of USER_SCROLLS) pane?.removeEventListener(type, stopRestoring, true);
      jumps.unsubscribe();
    });
  });
  onCleanup(stopRestoring);

  createEffect(
    on(
      () => {
        const tab = options.tab();
        return tab === undefined ? null : `${tab.id}\n${tab.noteId}`;
      },
      () => {
        const tab = untrack(options.tab);
        const left = shown;
        if (left !== null && tab?.id !== left.tabId) {
          options.setScrollPosition(left.tabId, top);
        }
        shown = tab === undefined ? null : { tabId: tab.id, noteId: tab.noteId };
        if (tab === undefined) return;
        // The same tab holding another note has no place for it yet.
        const place = left?.tabId === tab.id ? 0 : (tab.scrollPosition ?? 0);
        restore(place);
      },
    ),
  );

  createEffect(on(options.view, () => (top = scroller()?.scrollTop ?? 0), { defer: true }));
}
