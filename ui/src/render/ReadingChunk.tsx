// One chunk of a long note in the reading view: a placeholder of about its height until it comes
// near the viewport (at once when the view shows it as it opens), then its HTML (from the cache
// hit, or rendered here and reported to the view), sanitised once, and after the frame that
// paints it enhanced and handed to the plugins' post-processors. Owned by the view's chunk list;
// runs on the page's script thread.
import { createSignal, onCleanup, onMount, type JSX } from "solid-js";
import { useEventBus } from "../core/eventBus";
import { useExtensionRegistry } from "../core/extensionRegistry";
import type { Chunk } from "./chunks";
import type { ChunkQueue } from "./chunkQueue";
import type { ChunkSight } from "./chunkSight";
import { enhanceRendered } from "./enhance";
import { splitLongBlocks } from "./longBlocks";
import { useMarkdownRenderer, type RenderOptions } from "./markdownRenderer";
import { sanitizedFragment } from "./sanitize";

export const PLACEHOLDER_LINE_HEIGHT = 24;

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
  // Tells when the placeholder comes near the viewport.
  sight: ChunkSight;
  // The placeholder's height in pixels.
  height: number;
  // Whether the chunk lies in the part of the view shown when it mounts; asked once.
  inFirstView(): boolean;
}

export function ReadingChunk(props: ChunkProps): JSX.Element {
  const extensionRegistry = useExtensionRegistry();
  const eventBus = useEventBus();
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
    // Parsed once, cleaned, and reworked before it is attached.
    const drawn = sanitizedFragment(renderer.resolveImagePaths(html, props.options.basePath));
    splitLongBlocks(drawn);
    // The repeated header rows stand for lines before the chunk's own.
    offsetSourceLines(drawn, chunk.startLine - (chunk.repeatedLines ?? 0));
    element.replaceChildren(drawn);
    element.style.minHeight = "";
    setRendered(true);
    const inserted = performance.now();
    // Enhancement and the plugins' post-processors run after the frame that paints the chunk.
    requestAnimationFrame(() =>
      setTimeout(() => {
        if (!element.isConnected) return;
        void enhanceRendered(element, false);
        void extensionRegistry.processMarkdownElement(element, {
          noteId: props.noteId,
          notePath: props.notePath,
        });
        eventBus.emitSync("reading:chunk-painted", { noteId: props.noteId });
        console.debug(
          `[ReadingView] Chunk ${chunk.index} ${fromCache ? "FROM CACHE" : "PARSED"}: ` +
            `${(inserted - started).toFixed(1)} ms to insert, ` +
            `${(performance.now() - started).toFixed(1)} ms in all`,
        );
      }, 0),
    );
  };

  onMount(() => {
    element.style.minHeight = `${props.height}px`;
    props.register(chunk.index, {
      forceRender: render,
      isRendered: rendered,
      getElement: () => element,
    });
    const draw = () => props.queue.add(() => element.isConnected && render());
    if (props.inFirstView()) draw();
    else onCleanup(props.sight.watch(element, draw));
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
