// The read-only rendered view of a note. Notes of up to 500 lines render whole; longer ones are
// cut into 100-line chunks that render when they come near the viewport, taking their HTML from
// the rendered-note cache when it holds this exact text, while a background worker renders all
// chunks for the cache on a miss. Every piece of HTML enters the page through the sanitiser, and
// no click in the view navigates the page.
import {
  createEffect,
  createMemo,
  createSignal,
  For,
  on,
  onCleanup,
  onMount,
  Show,
  untrack,
  type JSX,
} from "solid-js";
import { Portal } from "solid-js/web";
import { useEventBus } from "../core/eventBus";
import { useExtensionRegistry } from "../core/extensionRegistry";
import { useDocCache, exceedsEntrySize } from "./docCache";
import {
  chunkMetaOf,
  extractDocMetadata,
  lineCount,
  isLongNote,
  shownLines,
  splitIntoChunks,
  type Chunk,
} from "./chunks";
import { noteBody } from "../core/frontmatter";
import { enhanceRendered } from "./enhance";
import { splitLongBlocks } from "./longBlocks";
import { createChunkQueue, type ChunkQueue } from "./chunkQueue";
import { LinkPreview } from "./LinkPreview";
import { useMarkdownRenderer, type RenderOptions } from "./markdownRenderer";
import { ParseClient, type WorkerLike } from "./parseClient";
import { sanitizedFragment, sanitizeHtml } from "./sanitize";
import { contentFingerprint } from "./text";
import { followWebLink } from "./webLinks";
import "./reading.css";

export const PLACEHOLDER_LINE_HEIGHT = 24;
export const CHUNK_MARGIN = "200px";
export const LAZY_ENHANCE_LINES = 200;
export const HOVER_DELAY_MS = 300;
export const HIDE_DELAY_MS = 100;
export const JUMP_OFFSET = 100;
export const HIGHLIGHT_MS = 2000;
export const SPY_DELAY_MS = 100;
export const SPY_BAND = 150;

export interface ReadingViewProps {
  content: string;
  noteId: string;
  // The note's path in the vault, "/"-separated.
  notePath: string;
  class?: string;
  // For tests: the parse worker to use.
  createWorker?: () => WorkerLike;
}

export interface ChunkHandle {
  forceRender(): void;
  isRendered(): boolean;
  getElement(): HTMLElement;
}

export function viewRenderOptions(notePath: string): RenderOptions {
  if (notePath === "") return { inlineEdit: false };
  const slash = notePath.lastIndexOf("/");
  return { basePath: slash === -1 ? "" : notePath.slice(0, slash), inlineEdit: false };
}

// Source lines in rendered HTML count from the first line of the text rendered (a chunk, or the
// body after the frontmatter); shown, they count the note's.
function offsetSourceLines(root: ParentNode, startLine: number): void {
  if (startLine === 0) return;
  for (const el of Array.from(root.querySelectorAll("[data-source-line], [data-source-end]"))) {
    for (const name of ["data-source-line", "data-source-end"]) {
      const value = el.getAttribute(name);
      if (value !== null && /^\d+$/.test(value)) el.setAttribute(name, String(+value + startLine));
    }
  }
}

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

interface ChunkProps {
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

function ReadingChunk(props: ChunkProps): JSX.Element {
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

// Runs `work` in a task after the next frame is drawn (chunks near the viewport render in the
// frame after they mount).
function afterNextPaint(work: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(work, 0)));
}

// The text shown by one chunk list, so that every result is matched with the text it belongs to.
interface ChunkList {
  noteId: string;
  contentHash: string;
  content: string;
  chunks: Chunk[];
  cached?: readonly string[];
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
  const [list, setList] = createSignal<ChunkList | null>(null);
  const [preview, setPreview] = createSignal<{ title: string; x: number; y: number } | null>(null);

  const handles = new Map<number, ChunkHandle>();
  const chunkQueue = createChunkQueue();
  let pageChunks = new Map<number, string>();
  let stopLazy: (() => void) | undefined;
  let enhanceRun = 0;
  let loadRun = 0;
  let hoverTimer: ReturnType<typeof setTimeout> | undefined;
  let hideTimer: ReturnType<typeof setTimeout> | undefined;
  let spyTimer: ReturnType<typeof setTimeout> | undefined;

  const content = () => (isLong() ? longElement : wholeElement) ?? null;
  const scrollContainer = (): HTMLElement =>
    wrapper.closest<HTMLElement>(".editor-content") ?? wrapper;

  const storeInCache = (shown: ChunkList, htmlChunks: string[]) => {
    if (exceedsEntrySize(htmlChunks)) return;
    const metadata = extractDocMetadata(shown.content);
    docCache
      .set(shown.noteId, {
        contentHash: shown.contentHash,
        htmlChunks,
        chunkMeta: chunkMetaOf(shown.chunks),
        // The store's record type is looser than what is stored: links without an alias carry
        // no display text, and a note without frontmatter has null.
        metadata: metadata as unknown as Parameters<typeof docCache.set>[1]["metadata"],
      })
      .catch((error: unknown) => console.error("[ReadingView] Cache write failed:", error));
  };

  const parser = new ParseClient(
    {
      isCurrent: (noteId, hash) => {
        const shown = list();
        return shown !== null && shown.noteId === noteId && shown.contentHash === hash;
      },
      complete: (_noteId, _hash, htmlChunks) => {
        const shown = list();
        if (shown !== null) storeInCache(shown, htmlChunks);
      },
    },
    props.createWorker,
  );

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
  createEffect(
    on([() => props.noteId, contentHash, lines, isLong], ([noteId, hash, , long]) => {
      const run = ++loadRun;
      setList(null);
      pageChunks = new Map();
      if (!long) return;
      const text = untrack(() => props.content);
      const chunks = splitIntoChunks(text);
      const show = (cached?: readonly string[]) => {
        if (run !== loadRun) return;
        setList({ noteId, contentHash: hash, content: text, chunks, cached });
      };
      // A note whose HTML (never shorter than its text) would be too large to keep is never
      // in the cache: it is shown at once, and the worker, which renders only for the cache,
      // is not started, where copying the text there and every chunk back would hold the page
      // for nothing.
      const texts = chunks.map((chunk) => chunk.content);
      if (exceedsEntrySize(texts)) {
        console.log("[ReadingView] Too large to cache", noteId);
        show();
        return;
      }
      docCache.get(noteId, hash).then(
        (record) => {
          if (run !== loadRun) return;
          if (record !== null && record.htmlChunks.length === chunks.length) {
            console.log("[ReadingView] Cache HIT", noteId);
            show(record.htmlChunks);
          } else {
            console.log("[ReadingView] Cache MISS", noteId);
            show();
            // Copying a note of megabytes to the worker holds the page for a while: done once
            // the first chunks are drawn, and not at all for a note already left.
            afterNextPaint(() => {
              if (run !== loadRun) return;
              parser.start(noteId, hash, texts);
            });
          }
        },
        (error: unknown) => {
          console.error("[ReadingView] Cache check failed:", error);
          show();
        },
      );
    }),
  );

  const report = (shown: ChunkList) => (index: number, html: string) => {
    if (list() !== shown) return;
    pageChunks.set(index, html);
    if (pageChunks.size === shown.chunks.length && shown.chunks.length > 0) {
      storeInCache(
        shown,
        shown.chunks.map((chunk) => pageChunks.get(chunk.index) ?? ""),
      );
    }
  };

  const register = (index: number, handle: ChunkHandle | null) => {
    if (handle === null) handles.delete(index);
    else handles.set(index, handle);
  };

  // Clicks: wiki links and tags go to the bus, in-page links scroll, web links open outside
  // the page; the page itself never navigates.
  const onClick = (event: MouseEvent) => {
    const target = event.target as Element | null;
    const root = content();
    if (target === null || root === null || !root.contains(target)) return;
    const wikilink = target.closest<HTMLElement>(".wikilink");
    if (wikilink !== null && root.contains(wikilink)) {
      event.preventDefault();
      event.stopPropagation();
      void eventBus.emit("link:clicked", {
        sourceId: props.noteId,
        targetTitle: wikilink.getAttribute("data-target") ?? "",
        resolved: false,
      });
      return;
    }
    const tag = target.closest<HTMLElement>(".tag");
    if (tag !== null && root.contains(tag)) {
      event.preventDefault();
      event.stopPropagation();
      void eventBus.emit("tag:clicked", { tag: tag.getAttribute("data-tag") ?? "" });
      return;
    }
    if (target.closest(".callout-title") !== null) return;
    // A task box ticks and unticks where it is drawn; the note's text stays as it is (editing
    // the note is the editors' work).
    if (target.closest(".task-checkbox") !== null) return;
    const link = target.closest<HTMLAnchorElement>("a");
    if (link === null) return;
    event.preventDefault();
    if (followWebLink(event)) return;
    const href = link.getAttribute("href") ?? "";
    if (href.startsWith("#") && href.length > 1) {
      event.stopPropagation();
      const id = decodeURIComponent(href.slice(1));
      const anchor = Array.from(root.querySelectorAll<HTMLElement>("[id]")).find(
        (el) => el.id === id,
      );
      if (anchor !== undefined) {
        const container = scrollContainer();
        const offset =
          anchor.getBoundingClientRect().top -
          container.getBoundingClientRect().top -
          container.clientHeight / 3;
        container.scrollTo({ top: container.scrollTop + offset, behavior: "smooth" });
      }
    }
  };

  // A middle click opens a web link outside, like a plain one; no other link opens elsewhere.
  const onAuxClick = (event: MouseEvent) => {
    if (followWebLink(event)) return;
    if ((event.target as Element | null)?.closest?.("a") != null) event.preventDefault();
  };

  const hoverSource = (target: Element | null) => {
    if (target === null) return null;
    const link = target.closest<HTMLElement>(".wikilink");
    const card = target.closest<HTMLElement>(".embed-note");
    const root = content();
    const el = link ?? card;
    if (el === null || root === null || !root.contains(el)) return null;
    const title = link?.getAttribute("data-target") ?? card?.getAttribute("data-embed") ?? "";
    return { el, title };
  };

  const onPointerOver = (event: PointerEvent) => {
    const source = hoverSource(event.target as Element | null);
    if (source === null) return;
    clearTimeout(hoverTimer);
    clearTimeout(hideTimer);
    hoverTimer = setTimeout(() => {
      // A link drawn away meanwhile (the note was followed or changed) has no place to show at.
      if (!source.el.isConnected) return;
      const rect = source.el.getBoundingClientRect();
      setPreview({ title: source.title, x: rect.left, y: rect.bottom });
    }, HOVER_DELAY_MS);
  };

  const popupHovered = () =>
    document.querySelector(".link-preview-popup")?.matches(":hover") ?? false;

  const onPointerOut = (event: PointerEvent) => {
    const related = event.relatedTarget as Element | null;
    if (related?.closest?.(".link-preview-popup")) return;
    const left = hoverSource(event.target as Element | null);
    if (left !== null && related !== null && left.el.contains(related)) return;
    clearTimeout(hoverTimer);
    if (left === null) return;
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      if (!popupHovered()) setPreview(null);
    }, HIDE_DELAY_MS);
  };

  // Another note, or new text, draws the links away: a preview of one of them goes with them.
  createEffect(
    on(
      [() => props.noteId, () => props.content],
      () => {
        clearTimeout(hoverTimer);
        clearTimeout(hideTimer);
        setPreview(null);
      },
      { defer: true },
    ),
  );

  const jumpToLine = async (line: number) => {
    const container = scrollContainer();
    const shown = list();
    if (isLong() && shown !== null && shown.chunks.length > 0) {
      const candidates = shown.chunks.filter((chunk) => chunk.startLine <= line - 1);
      const chunk = candidates[candidates.length - 1] ?? shown.chunks[0];
      const handle = handles.get(chunk.index);
      if (handle !== undefined) {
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
      }
    }
    const root = content();
    if (root === null) return;
    const target = elementForLine(root, line - 1);
    if (target === null) return;
    container.scrollTop +=
      target.getBoundingClientRect().top - container.getBoundingClientRect().top - JUMP_OFFSET;
    target.classList.add("outline-highlight");
    setTimeout(() => target.classList.remove("outline-highlight"), HIGHLIGHT_MS);
  };

  const spyHeading = () => {
    const root = content();
    if (root === null) return;
    const top = scrollContainer().getBoundingClientRect().top;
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
      eventBus.emitSync("outline:heading-visible", { line: candidate });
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
    const container = scrollContainer();
    const jumps = eventBus.on("outline:scroll-to-line", onJump);
    container.addEventListener("scroll", onScroll, { passive: true });
    onCleanup(() => {
      jumps.unsubscribe();
      container.removeEventListener("scroll", onScroll);
    });
  });

  onCleanup(() => {
    clearTimeout(hoverTimer);
    clearTimeout(hideTimer);
    clearTimeout(spyTimer);
    stopEnhancement();
    parser.dispose();
    chunkQueue.dispose();
  });

  const contentClass = () => `markdown-preview reading-view${props.class ? ` ${props.class}` : ""}`;

  return (
    <div
      ref={wrapper}
      class="reading-view-wrapper"
      style={{ position: "relative" }}
      onClick={onClick}
      onAuxClick={onAuxClick}
      onPointerOver={onPointerOver}
      onPointerOut={onPointerOut}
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
                    report={report(shown)}
                    queue={chunkQueue}
                  />
                )}
              </For>
            )}
          </Show>
        </div>
      </Show>
      <Show when={preview()} keyed>
        {(shown) => (
          <Portal mount={document.body}>
            <LinkPreview
              noteTitle={shown.title}
              position={{ x: shown.x, y: shown.y }}
              onClose={() => setPreview(null)}
            />
          </Portal>
        )}
      </Show>
    </div>
  );
}
