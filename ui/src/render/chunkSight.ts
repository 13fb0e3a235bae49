// Which chunks of a long note's reading view are near the viewport: one intersection observer
// for every placeholder of the view, and the part of the view's content shown when its chunks
// mount, so that the chunks in the first view are drawn before the frame that lays them out
// instead of after it. Made by the reading view, which lives as long as it; page thread only.
import { onCleanup } from "solid-js";

/** How far outside the viewport a chunk is drawn. */
export const CHUNK_MARGIN_PX = 200;
export const CHUNK_MARGIN = `${CHUNK_MARGIN_PX}px`;

/** The vertical span of the content that the scroll container shows, in content pixels. */
export interface ShownSpan {
  top: number;
  bottom: number;
}

/**
 * The span of `content` shown through `container` scrolled to `scrollTop` (by default where it
 * is), widened by the margin; null while the container shows nothing (not laid out, or hidden).
 * Reading it lays the page out.
 */
export function shownSpan(
  content: HTMLElement,
  container: HTMLElement,
  scrollTop = container.scrollTop,
): ShownSpan | null {
  if (container.clientHeight <= 0) return null;
  const offset =
    content.getBoundingClientRect().top -
    container.getBoundingClientRect().top +
    container.scrollTop;
  const top = scrollTop - offset;
  return { top: top - CHUNK_MARGIN_PX, bottom: top + container.clientHeight + CHUNK_MARGIN_PX };
}

export function createChunkSight() {
  const near = new Map<Element, () => void>();
  let observer: IntersectionObserver | null = null;
  const observe = (): IntersectionObserver =>
    (observer ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          const onNear = near.get(entry.target);
          if (onNear === undefined) continue;
          near.delete(entry.target);
          observer?.unobserve(entry.target);
          onNear();
        }
      },
      { rootMargin: CHUNK_MARGIN, threshold: 0 },
    ));
  onCleanup(() => {
    observer?.disconnect();
    near.clear();
  });
  return {
    /**
     * Calls `onNear` once, when the element first comes near the viewport (at once where the
     * page has no intersection observer); answers a function that stops watching.
     */
    watch(element: Element, onNear: () => void): () => void {
      if (typeof IntersectionObserver === "undefined") {
        onNear();
        return () => {};
      }
      near.set(element, onNear);
      observe().observe(element);
      return () => {
        if (near.delete(element)) observer?.unobserve(element);
      };
    },
  };
}

export type ChunkSight = ReturnType<typeof createChunkSight>;
