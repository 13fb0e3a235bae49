// One chunk of a long note in the reading view: a placeholder of about its height until it comes
// near the viewport, then its HTML (from the cache hit, or rendered here and reported to the
// view), sanitised, enhanced and handed to the plugins' post-processors. Owned by the view's
// chunk list; runs on the page's script thread.
import { createSignal, onCleanup, onMount, type JSX } from "solid-js";
import { useExtensionRegistry } from "../core/extensionRegistry";
import { shownLines, type Chunk } from "./chunks";
import type { ChunkQueue } from "./chunkQueue";
import { enhanceRendered } from "./enhance";
import { splitLongBlocks } from "./longBlocks";
import { useMarkdownRenderer, type RenderOptions } from "./markdownRenderer";
import { sanitizeHtml } from "./sanitize";

export const PLACEHOLDER_LINE_HEIGHT = 24;
export const CHUNK_MARGIN = "200px";

/** What the view holds of a drawn chunk, to bring it into view on a jump. */
export interface ChunkHandle {
  forceRender(): void;
  isRendered(): boolean;
  getElement(): HTMLElement;
}

/**
 * Source lines in rendered HTML count from the first line of the text rendered (a chunk, or
 * the body after the frontmatter); shown, they count the note's.
 */
export function offsetSourceLines(root: ParentNode, startLine: number): void {
  if (startLine === 0) return;
  for (const el of Array.from(root.querySelectorAll("[data-source-line], [data-source-end]"))) {
    for (const name of ["data-source-line", "data-source-end"]) {
      const value = el.getAttribute(name);
      if (value !== null && /^\d+$/.test(value)) el.setAttribute(name, String(+value + startLine));
    }
  }
}

export interface ChunkProps {
  chunk: Chunk;
  // The cache hit's chunk list, read only when this chunk renders (reading an entry may run the
  // sanitiser on it).
  cached: readonly string[] | undefined;
  options: RenderOptions;
  noteId: string;
  notePath: string;
  register(index: number, handle: ChunkHandle | null): void;
  report(index: number, html: string): void;
  // Draws the chunk when its turn comes.
  queue: ChunkQueue;
}

export function ReadingChunk(props: ChunkProps): JSX.Element {
  const extensionRegistry = useExtensionRegistry();
  const renderer = useMarkdownRenderer();
  let element!: HTMLDivElement;
  const [rendered, setRendered] = createSignal(false);
  const chunk = props.chunk;

  const render = () => {
    if (rendered()) return;
    const started = performance.now();
    let html = chunk.cachedHtml ?? props.cached?.[chunk.index];
    const fromCache = html !== undefined;
    if (html === undefined) {
      html = renderer.render(chunk.content, { ...props.options, keepImageNames: true });
      props.report(chunk.index, html);
    }
    element.innerHTML = sanitizeHtml(renderer.resolveImagePaths(html, props.options.basePath));
    splitLongBlocks(element);
    // The repeated header rows stand for lines before the chunk's own.
    offsetSourceLines(element, chunk.startLine - (chunk.repeatedLines ?? 0));
    element.style.minHeight = "";
    setRendered(true);
    const inserted = performance.now();
    requestAnimationFrame(() => {
      if (!element.isConnected) return;
      void enhanceRendered(element, false);
      void extensionRegistry.processMarkdownElement(element, {
        noteId: props.noteId,
        notePath: props.notePath,
      });
      console.debug(
        `[ReadingView] Chunk ${chunk.index} ${fromCache ? "FROM CACHE" : "PARSED"}: ` +
          `${(inserted - started).toFixed(1)} ms to insert, ` +
          `${(performance.now() - started).toFixed(1)} ms in all`,
      );
    });
  };

  onMount(() => {
    element.style.minHeight = `${PLACEHOLDER_LINE_HEIGHT * shownLines(chunk)}px`;
    props.register(chunk.index, {
      forceRender: render,
      isRendered: rendered,
      getElement: () => element,
    });
    if (typeof IntersectionObserver === "undefined") {
      render();
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          observer.disconnect();
          props.queue.add(() => element.isConnected && render());
        }
      },
      { rootMargin: CHUNK_MARGIN, threshold: 0 },
    );
    observer.observe(element);
    onCleanup(() => observer.disconnect());
  });
  onCleanup(() => props.register(chunk.index, null));

  return (
    <div
      ref={element}
      class="reading-chunk"
      data-chunk-index={chunk.index}
      data-start-line={chunk.startLine}
      data-repeats-header={chunk.repeatedLines !== undefined ? "" : undefined}
      data-continues-line={chunk.continuesLine ? "" : undefined}
    />
  );
}
