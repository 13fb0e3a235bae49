// The reading view and the outline: a jump to a 1-based line (the outline's
// "outline:scroll-to-line") scrolls the line's element into view and flashes it, drawing its
// chunk first in a long note; scrolling reports the heading at the top of the view as
// "outline:heading-visible" once the view rests. Lives as long as its view; runs on the page's
// script thread.
import { onCleanup, onMount } from "solid-js";
import type { EventBus } from "../core/eventBus";
import type { Chunk } from "./chunks";
import type { ChunkHandle } from "./ReadingChunk";

export const JUMP_OFFSET = 100;
export const HIGHLIGHT_MS = 2000;
export const SPY_DELAY_MS = 100;
export const SPY_BAND = 150;

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** The element for a 0-based source line: the one starting there, else the nearest one above. */
export function elementForLine(root: Element, line: number): HTMLElement | null {
  let best: HTMLElement | null = null;
  let bestLine = -1;
  for (const el of Array.from(root.querySelectorAll<HTMLElement>("[data-source-line]"))) {
    const at = Number(el.getAttribute("data-source-line"));
    if (at === line) return el;
    if (at < line && at > bestLine) {
      best = el;
      bestLine = at;
    }
  }
  return best;
}

export interface OutlineNavigationSource {
  // The rendered content, when drawn.
  content(): Element | null;
  scrollContainer(): HTMLElement;
  // A long note's chunks as shown, or null for a note shown whole.
  chunks(): readonly Chunk[] | null;
  chunkHandle(index: number): ChunkHandle | undefined;
  eventBus: Pick<EventBus, "on" | "emitSync">;
}

export function useOutlineNavigation(source: OutlineNavigationSource): void {
  let spyTimer: ReturnType<typeof setTimeout> | undefined;

  // A long note's chunk holding the line is drawn and brought into view first.
  const showChunkOf = async (line: number, container: HTMLElement) => {
    const chunks = source.chunks();
    if (chunks === null || chunks.length === 0) return;
    const candidates = chunks.filter((chunk) => chunk.startLine <= line - 1);
    const chunk = candidates[candidates.length - 1] ?? chunks[0];
    const handle = source.chunkHandle(chunk.index);
    if (handle === undefined) return;
    if (!handle.isRendered()) {
      handle.forceRender();
      await nextFrame();
    }
    const box = handle.getElement().getBoundingClientRect();
    const view = container.getBoundingClientRect();
    if (box.bottom < view.top || box.top > view.bottom) {
      container.scrollTop += box.top - view.top - JUMP_OFFSET;
      await nextFrame();
    }
  };

  const jumpToLine = async (line: number) => {
    const container = source.scrollContainer();
    await showChunkOf(line, container);
    const root = source.content();
    if (root === null) return;
    const target = elementForLine(root, line - 1);
    if (target === null) return;
    container.scrollTop +=
      target.getBoundingClientRect().top - container.getBoundingClientRect().top - JUMP_OFFSET;
    target.classList.add("outline-highlight");
    setTimeout(() => target.classList.remove("outline-highlight"), HIGHLIGHT_MS);
  };

  const spyHeading = () => {
    const root = source.content();
    if (root === null) return;
    const top = source.scrollContainer().getBoundingClientRect().top;
    const headings = Array.from(
      root.querySelectorAll<HTMLElement>(
        ["h1", "h2", "h3", "h4", "h5", "h6"].map((h) => `${h}[data-source-line]`).join(", "),
      ),
    );
    let candidate: number | null = null;
    for (const heading of headings) {
      const box = heading.getBoundingClientRect();
      if (box.top <= top + SPY_BAND && box.bottom > top) {
        const line = Number(heading.getAttribute("data-source-line")) + 1;
        if (candidate === null || line > candidate) candidate = line;
        if (box.top > top) {
          candidate = line;
          break;
        }
      }
    }
    if (candidate === null) {
      for (const heading of headings) {
        if (heading.getBoundingClientRect().bottom >= top) break;
        candidate = Number(heading.getAttribute("data-source-line")) + 1;
      }
    }
    if (candidate !== null) {
      source.eventBus.emitSync("outline:heading-visible", { line: candidate });
    }
  };

  onMount(() => {
    const onJump = (payload: { line?: unknown } | undefined) => {
      const line = Number(payload?.line);
      if (Number.isInteger(line) && line >= 1) void jumpToLine(line);
    };
    const onScroll = () => {
      clearTimeout(spyTimer);
      spyTimer = setTimeout(spyHeading, SPY_DELAY_MS);
    };
    const container = source.scrollContainer();
    const jumps = source.eventBus.on("outline:scroll-to-line", onJump);
    container.addEventListener("scroll", onScroll, { passive: true });
    onCleanup(() => {
      jumps.unsubscribe();
      container.removeEventListener("scroll", onScroll);
    });
  });

  onCleanup(() => clearTimeout(spyTimer));
}
