// The read-only rendered view of a note. Notes of up to 500 lines render whole; longer ones are
// cut into 100-line chunks that render when they come near the viewport (the chunk list and
// its cache in `chunkList`, each chunk in `ReadingChunk`). Every piece of HTML enters the page
// through the sanitiser, and no click in the view navigates the page (`readingClicks`); link
// previews (`linkHover`) and the outline's jumps and scroll spy (`outlineNavigation`) have
// modules of their own.
import { createEffect, createMemo, For, Show, onCleanup, untrack, type JSX } from "solid-js";
import { Portal } from "solid-js/web";
import { useEventBus } from "../core/eventBus";
import { useExtensionRegistry } from "../core/extensionRegistry";
import { noteBody } from "../core/frontmatter";
import { createChunkList } from "./chunkList";
import { createChunkQueue } from "./chunkQueue";
import { isLongNote, lineCount, shownLines } from "./chunks";
import type { ChunkList } from "./chunkList";
import { createChunkSight, shownSpan, type ShownSpan } from "./chunkSight";
import { useDocCache } from "./docCache";
import { enhanceRendered } from "./enhance";
import { createLinkHover } from "./linkHover";
import { LinkPreview } from "./LinkPreview";
import { splitLongBlocks } from "./longBlocks";
import { useMarkdownRenderer, type RenderOptions } from "./markdownRenderer";
import { useOutlineNavigation } from "./outlineNavigation";
import type { WorkerLike } from "./parseClient";
import {
  offsetSourceLines,
  PLACEHOLDER_LINE_HEIGHT,
  ReadingChunk,
  type ChunkHandle,
} from "./ReadingChunk";
import { createReadingClicks } from "./readingClicks";
import { sanitizedFragment } from "./sanitize";
import { contentFingerprint } from "./text";
import "./reading.css";

export const LAZY_ENHANCE_LINES = 200;

export interface ReadingViewProps {
  content: string;
  noteId: string;
  // The note's path in the vault, "/"-separated.
  notePath: string;
  class?: string;
  // Where the view opens, in pixels from the top of its scroll container (the tab's remembered
  // place, which the pane brings it to): the chunks there are drawn first. Where the container
  // is when absent.
  openAt?: number;
  // For tests: the parse worker to use.
  createWorker?: () => WorkerLike;
}

export function viewRenderOptions(notePath: string): RenderOptions {
  if (notePath === "") return { inlineEdit: false };
  const slash = notePath.lastIndexOf("/");
  return { basePath: slash === -1 ? "" : notePath.slice(0, slash), inlineEdit: false };
}

export function ReadingView(props: ReadingViewProps): JSX.Element {
  const eventBus = useEventBus();
  const extensionRegistry = useExtensionRegistry();
  const docCache = useDocCache();
  const renderer = useMarkdownRenderer();
  let wrapper!: HTMLDivElement;
  let wholeElement: HTMLDivElement | undefined;
  let longElement: HTMLDivElement | undefined;

  const options = createMemo(() => viewRenderOptions(props.notePath));
  const lines = createMemo(() => lineCount(props.content));
  const isLong = createMemo(() => isLongNote(props.content));
  const contentHash = createMemo(() => contentFingerprint(props.content));

  const handles = new Map<number, ChunkHandle>();
  const chunkQueue = createChunkQueue();
  let stopLazy: (() => void) | undefined;
  let enhanceRun = 0;

  const content = () => (isLong() ? longElement : wholeElement) ?? null;
  const scrollContainer = (): HTMLElement =>
    wrapper.closest<HTMLElement>(".editor-content") ?? wrapper;

  const stopEnhancement = () => {
    enhanceRun++;
    stopLazy?.();
    stopLazy = undefined;
  };

  // Whole notes: rendered on every change of text or path.
  createEffect(() => {
    if (isLong()) {
      untrack(stopEnhancement);
      return;
    }
    const text = props.content;
    const opts = options();
    const element = wholeElement;
    if (element === undefined) return;
    untrack(() => {
      stopEnhancement();
      const body = noteBody(text);
      // Reworked before it is attached, where moving its nodes costs nothing.
      const rendered = sanitizedFragment(renderer.render(body.text, opts));
      splitLongBlocks(rendered);
      offsetSourceLines(rendered, body.startLine);
      element.replaceChildren(rendered);
      const run = enhanceRun;
      void enhanceRendered(element, lines() > LAZY_ENHANCE_LINES).then((stop) => {
        if (run === enhanceRun) stopLazy = stop;
        else stop?.();
      });
      void extensionRegistry.processMarkdownElement(element, {
        noteId: props.noteId,
        notePath: props.notePath,
      });
    });
  });

  // Long notes: a new chunk list for every note, text or line count.
  const chunkList = createChunkList({
    noteId: () => props.noteId,
    content: () => props.content,
    contentHash,
    lines,
    isLong,
    docCache,
    createWorker: props.createWorker,
  });
  const { list } = chunkList;
  const sight = createChunkSight();

  // The placeholders' heights and tops of the list shown, in pixels.
  const placement = createMemo(() => {
    const shown = list();
    if (shown === null) return null;
    const tops: number[] = [];
    const heights: number[] = [];
    let top = 0;
    for (const chunk of shown.chunks) {
      const height = PLACEHOLDER_LINE_HEIGHT * shownLines(chunk);
      tops.push(top);
      heights.push(height);
      top += height;
    }
    return { tops, heights };
  });
  // What the view showed when the list's chunks mounted, measured once per list.
  let firstView: { shown: ChunkList; span: ShownSpan | null } | null = null;
  const inFirstView = (shown: ChunkList, index: number): boolean => {
    if (firstView?.shown !== shown) {
      firstView = {
        shown,
        span:
          longElement === undefined
            ? null
            : shownSpan(
                longElement,
                scrollContainer(),
                untrack(() => props.openAt),
              ),
      };
    }
    const span = firstView.span;
    const placed = untrack(placement);
    if (span === null || placed === null) return false;
    const top = placed.tops[index];
    return top < span.bottom && top + placed.heights[index] > span.top;
  };

  const register = (index: number, handle: ChunkHandle | null) => {
    if (handle === null) handles.delete(index);
    else handles.set(index, handle);
  };

  const clicks = createReadingClicks({
    content,
    scrollContainer,
    noteId: () => props.noteId,
    eventBus,
  });
  const hover = createLinkHover({
    content,
    drawnFrom: [() => props.noteId, () => props.content],
  });
  useOutlineNavigation({
    content,
    scrollContainer,
    chunks: () => (isLong() ? (list()?.chunks ?? null) : null),
    chunkHandle: (index) => handles.get(index),
    eventBus,
  });

  onCleanup(() => {
    stopEnhancement();
    chunkQueue.dispose();
  });

  const contentClass = () => `markdown-preview reading-view${props.class ? ` ${props.class}` : ""}`;

  return (
    <div
      ref={wrapper}
      class="reading-view-wrapper"
      style={{ position: "relative" }}
      onClick={clicks.onClick}
      onAuxClick={clicks.onAuxClick}
      onPointerOver={hover.onPointerOver}
      onPointerOut={hover.onPointerOut}
    >
      <Show
        when={isLong()}
        fallback={<div ref={(el) => (wholeElement = el)} class={contentClass()} />}
      >
        <div ref={(el) => (longElement = el)} class={contentClass()}>
          <Show when={list()} keyed>
            {(shown) => (
              <For each={shown.chunks}>
                {(chunk) => (
                  <ReadingChunk
                    chunk={chunk}
                    cached={shown.cached}
                    options={untrack(options)}
                    noteId={shown.noteId}
                    notePath={untrack(() => props.notePath)}
                    register={register}
                    report={chunkList.report(shown)}
                    queue={chunkQueue}
                    sight={sight}
                    height={untrack(placement)?.heights[chunk.index] ?? 0}
                    inFirstView={() => inFirstView(shown, chunk.index)}
                  />
                )}
              </For>
            )}
          </Show>
        </div>
      </Show>
      <Show when={hover.preview()} keyed>
        {(shown) => (
          <Portal mount={document.body}>
            <LinkPreview
              noteTitle={shown.title}
              position={{ x: shown.x, y: shown.y }}
              onClose={hover.close}
            />
          </Portal>
        )}
      </Show>
    </div>
  );
}
