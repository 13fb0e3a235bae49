// The chunk list a long note is shown as, and the rendered-note cache behind it: a new list for
// every note, text or line count, with the cache hit's HTML when the cache holds this exact
// text; on a miss the parse worker renders every chunk for the cache, and chunks drawn on the
// page are stored too once all of them are. Results are matched with the list they belong to.
// Lives as long as its reading view; runs on the page's script thread.
import { createEffect, createSignal, on, onCleanup, untrack, type Accessor } from "solid-js";
import { chunkMetaOf, extractDocMetadata, splitIntoChunks, type Chunk } from "./chunks";
import { exceedsEntrySize, type DocCache } from "./docCache";
import { ParseClient, type WorkerLike } from "./parseClient";

/** The text shown by one chunk list, so that every result is matched with the text it belongs to. */
export interface ChunkList {
  noteId: string;
  contentHash: string;
  content: string;
  chunks: Chunk[];
  cached?: readonly string[];
}

export interface ChunkListSource {
  noteId: Accessor<string>;
  content: Accessor<string>;
  contentHash: Accessor<string>;
  lines: Accessor<number>;
  isLong: Accessor<boolean>;
  docCache: DocCache;
  createWorker?: () => WorkerLike;
}

// Runs `work` in a task after the next frame is drawn (chunks near the viewport render in the
// frame after they mount).
function afterNextPaint(work: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(work, 0)));
}

export function createChunkList(source: ChunkListSource) {
  const { docCache } = source;
  const [list, setList] = createSignal<ChunkList | null>(null);
  let pageChunks = new Map<number, string>();
  let loadRun = 0;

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
    source.createWorker,
  );

  createEffect(
    on(
      [source.noteId, source.contentHash, source.lines, source.isLong],
      ([noteId, hash, , long]) => {
        const run = ++loadRun;
        setList(null);
        pageChunks = new Map();
        if (!long) return;
        const text = untrack(source.content);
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
      },
    ),
  );

  onCleanup(() => parser.dispose());

  return {
    list,
    /** Takes the HTML of each chunk of `shown` rendered on the page; stores the note once all are. */
    report: (shown: ChunkList) => (index: number, html: string) => {
      if (list() !== shown) return;
      pageChunks.set(index, html);
      if (pageChunks.size === shown.chunks.length && shown.chunks.length > 0) {
        storeInCache(
          shown,
          shown.chunks.map((chunk) => pageChunks.get(chunk.index) ?? ""),
        );
      }
    },
  };
}
