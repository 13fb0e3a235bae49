// DocCache: rendered HTML of long notes, kept in the page's indexed database so that reopening
// a note shows its chunks without rendering them again.
//
// A record is keyed by note id and valid only for the exact text (content hash) and renderer
// version it was made from. The cache bounds itself by an estimated total size, dropping the
// least recently accessed records first, and drops records not accessed for 30 days at
// start-up. Totals live in memory, change only after their transaction has committed, and are
// written to a meta record in the background, so they are estimates. Every operation waits for
// the opening; an opening that fails or never settles leaves the cache closed for the page's
// life, and every operation then does nothing. HTML read back is handed on as it was stored,
// unsanitised, and enters the page only through the renderer's sanitiser, once, when its chunk
// is drawn (ReadingChunk): the stored text may come from an older build or from anything else
// with access to this origin's storage, and a hit is not copied or cleaned ahead of its use.
//
// The ids of the stored records are read once at the opening and kept in memory, so that
// invalidating a note that has no record (every keystroke of a note never cached) opens no
// transaction. A record another page writes later is not in that set; it is still harmless,
// since a record is used only for the exact text it was made from.
//
// Opening a note may `prefetch` its record while the note's text is still being fetched: the
// read runs beside that wait, and the next `get` of the note takes its answer. A hit's access
// time is written a while later, in the background: writing it back copies the whole record,
// which an opening should not wait behind.
//
// Everything runs on the page thread; operations are asynchronous and may interleave.
import { useAppServices } from "../core/serviceContext";
import {
  committed,
  countRecords,
  deleteLeastRecent,
  openDocCacheDb,
  requestResult,
} from "./docCacheDb";
import {
  CLEANUP_INTERVAL_MS,
  DOC_CACHE_DB_VERSION,
  DOCS_STORE,
  estimateSize,
  isMeta,
  isRecord,
  MAX_CACHE_SIZE,
  MAX_ENTRY_AGE_MS,
  MAX_ENTRY_SIZE,
  mb,
  META_KEY,
  META_STORE,
  OPEN_TIMEOUT_MS,
  sizeOf,
  type CachedDoc,
  type CachedDocData,
  type ChunkMeta,
  type DocCacheEntrySummary,
  type DocCacheHitRate,
  type DocCacheStats,
  type DocMetadata,
  type MetaRecord,
} from "./docCacheRecords";
import { RENDERER_VERSION } from "./text";

/** Callers ask before rendering for the cache whether a note that large would be kept at all. */
export { exceedsEntrySize } from "./docCacheRecords";

export interface DocCacheOptions {
  // The indexed-database factory: absent for the page's own, null for a cache kept closed on
  // purpose (nothing is stored, and nothing is reported).
  indexedDB?: IDBFactory | null;
  now?: () => number;
  maxSize?: number;
  openTimeoutMs?: number;
  rendererVersion?: number;
  // Runs a hit's access-time update later (by default TOUCH_DELAY_MS later).
  later?: (work: () => void) => void;
}

/** How long after a hit its access time is written. */
export const TOUCH_DELAY_MS = 3000;

const elapsed = (start: number) => `${(performance.now() - start).toFixed(1)}ms`;

export class DocCache {
  private readonly factory: IDBFactory | null;
  private readonly now: () => number;
  private readonly maxSize: number;
  private readonly openTimeoutMs: number;
  private readonly rendererVersion: number;
  private readonly later: (work: () => void) => void;
  // At most one read started ahead of its `get`: the note being opened.
  private prefetched: { noteId: string; record: Promise<unknown> } | null = null;

  private readonly closedOnPurpose: boolean;
  private db: IDBDatabase | null = null;
  private opening: Promise<void> | null = null;
  private totalSize = 0;
  private docCount = 0;
  private lastCleanup = 0;
  private hits = 0;
  private misses = 0;
  // One invalidation per note at a time: typing asks for one per keystroke.
  private readonly invalidating = new Map<string, Promise<void>>();
  // Notes that may have a record: those stored at the opening and every note written since,
  // from the moment its write starts. Null when the ids could not be read, and then every
  // invalidation asks the database.
  private storedIds: Set<string> | null = null;
  // Writes in flight per note: their records may land after an invalidation or a clearing.
  private readonly writes = new Map<string, number>();

  constructor(options: DocCacheOptions = {}) {
    this.closedOnPurpose = options.indexedDB === null;
    this.factory =
      options.indexedDB !== undefined
        ? options.indexedDB
        : typeof indexedDB !== "undefined"
          ? indexedDB
          : null;
    this.now = options.now ?? (() => Date.now());
    this.maxSize = options.maxSize ?? MAX_CACHE_SIZE;
    this.openTimeoutMs = options.openTimeoutMs ?? OPEN_TIMEOUT_MS;
    this.rendererVersion = options.rendererVersion ?? RENDERER_VERSION;
    this.later = options.later ?? ((work) => void setTimeout(work, TOUCH_DELAY_MS));
  }

  // Opens the database once; later calls share the same opening, also after it failed.
  init(): Promise<void> {
    this.opening ??= this.open();
    return this.opening;
  }

  isReady(): boolean {
    return this.db !== null;
  }

  private async open(): Promise<void> {
    let db: IDBDatabase;
    try {
      if (this.factory === null) {
        if (this.closedOnPurpose) return;
        throw new Error("IndexedDB is not available");
      }
      db = await openDocCacheDb(this.factory, this.openTimeoutMs);
    } catch (error) {
      console.error("[DocCache] Failed to initialize IndexedDB:", error);
      return;
    }
    db.onversionchange = () => console.warn("[DocCache] This tab is blocking a database upgrade");
    db.onclose = () => {
      console.warn("[DocCache] Database connection terminated unexpectedly");
      this.db = null;
    };
    this.db = db;
    await this.loadMeta(db);
    await this.loadIds(db);
    console.log(`[DocCache] Initialized: ${this.docCount} docs, ${mb(this.totalSize)} MB`);
    if (this.now() - this.lastCleanup > CLEANUP_INTERVAL_MS) void this.evictOldEntries();
  }

  private async loadMeta(db: IDBDatabase): Promise<void> {
    try {
      const meta = await requestResult(
        db.transaction(META_STORE).objectStore(META_STORE).get(META_KEY),
      );
      if (isMeta(meta)) {
        this.totalSize = meta.totalSize;
        this.docCount = meta.docCount;
        this.lastCleanup = meta.lastCleanup;
        return;
      }
      // No usable meta record: count the records again.
      const { totalSize, docCount } = await countRecords(db);
      this.totalSize = totalSize;
      this.docCount = docCount;
      this.lastCleanup = this.now();
      this.saveMeta();
    } catch (error) {
      console.error("[DocCache] Failed to load cache metadata:", error);
    }
  }

  private async loadIds(db: IDBDatabase): Promise<void> {
    try {
      const keys = await requestResult(
        db.transaction(DOCS_STORE).objectStore(DOCS_STORE).getAllKeys(),
      );
      this.storedIds = new Set(keys.filter((key): key is string => typeof key === "string"));
    } catch (error) {
      console.error("[DocCache] Failed to read the cached note ids:", error);
    }
  }

  // Writes the totals in the background; transactions run in order, so the last one wins.
  private saveMeta(): void {
    const db = this.db;
    if (db === null) return;
    const meta: MetaRecord = {
      key: META_KEY,
      totalSize: this.totalSize,
      docCount: this.docCount,
      version: DOC_CACHE_DB_VERSION,
      lastCleanup: this.lastCleanup,
    };
    try {
      const tx = db.transaction(META_STORE, "readwrite");
      tx.objectStore(META_STORE).put(meta);
      committed(tx).catch((error) =>
        console.error("[DocCache] Failed to save cache metadata:", error),
      );
    } catch (error) {
      console.error("[DocCache] Failed to save cache metadata:", error);
    }
  }

  private async ready(): Promise<IDBDatabase | null> {
    await this.init();
    return this.db;
  }

  /** Starts reading the note's record, if it may have one, for the next `get` of the note. */
  prefetch(noteId: string): void {
    this.prefetched = null;
    if (this.db === null || this.storedIds?.has(noteId) === false) return;
    const record = this.read(this.db, noteId);
    // Read or not, a failure is reported by the `get` that takes it.
    record.catch(() => {});
    this.prefetched = { noteId, record };
  }

  private read(db: IDBDatabase, noteId: string): Promise<unknown> {
    return requestResult(db.transaction(DOCS_STORE).objectStore(DOCS_STORE).get(noteId));
  }

  // A prefetched read of this note, taken once; dropped by any change of the note's record.
  private takePrefetched(noteId: string): Promise<unknown> | null {
    const found = this.prefetched?.noteId === noteId ? this.prefetched.record : null;
    if (found !== null) this.prefetched = null;
    return found;
  }

  private dropPrefetched(noteId?: string): void {
    if (noteId === undefined || this.prefetched?.noteId === noteId) this.prefetched = null;
  }

  // The record for this exact text, or null; its chunks are the stored, unsanitised HTML. A hit
  // refreshes its access time in the background.
  async get(noteId: string, contentHash: string): Promise<CachedDoc | null> {
    const db = await this.ready();
    if (db === null) return null;
    const start = performance.now();
    try {
      const record: unknown = await (this.takePrefetched(noteId) ?? this.read(db, noteId));
      if (!isRecord(record)) {
        this.misses += 1;
        console.debug(
          `[DocCache] Miss (not cached): ${noteId} in ${elapsed(start)}`,
          this.getHitRate(),
        );
        return null;
      }
      if (record.contentHash !== contentHash || record.rendererVersion !== this.rendererVersion) {
        this.misses += 1;
        console.debug(
          `[DocCache] Miss (changed): ${noteId} in ${elapsed(start)}`,
          this.getHitRate(),
        );
        return null;
      }
      this.hits += 1;
      this.later(() => {
        if (this.db !== null) void this.touch(this.db, noteId, contentHash);
      });
      console.debug(`[DocCache] Hit: ${noteId} in ${elapsed(start)}`, this.getHitRate());
      return record;
    } catch (error) {
      console.error("[DocCache] Failed to get document:", error);
      this.misses += 1;
      return null;
    }
  }

  // Refreshes the access time of the record that was hit, if it is still there and unchanged.
  private async touch(db: IDBDatabase, noteId: string, contentHash: string): Promise<void> {
    try {
      const tx = db.transaction(DOCS_STORE, "readwrite");
      const store = tx.objectStore(DOCS_STORE);
      const read = store.get(noteId);
      read.onsuccess = () => {
        const record: unknown = read.result;
        if (isRecord(record) && record.contentHash === contentHash) {
          store.put({ ...record, accessedAt: this.now() });
        }
      };
      await committed(tx);
    } catch (error) {
      console.error("[DocCache] Failed to update access time:", error);
    }
  }

  // Stores the note's rendered text, replacing any earlier record.
  async set(noteId: string, data: CachedDocData): Promise<void> {
    const db = await this.ready();
    if (db === null) return;
    this.dropPrefetched(noteId);
    this.writes.set(noteId, (this.writes.get(noteId) ?? 0) + 1);
    try {
      await this.write(db, noteId, data);
    } finally {
      const left = (this.writes.get(noteId) ?? 1) - 1;
      if (left === 0) this.writes.delete(noteId);
      else this.writes.set(noteId, left);
    }
  }

  private async write(db: IDBDatabase, noteId: string, data: CachedDocData): Promise<void> {
    const start = performance.now();
    try {
      // Plain copies: the caller may hand reactive proxies, which storage cannot clone.
      const chunkMeta = JSON.parse(JSON.stringify(data.chunkMeta)) as ChunkMeta[];
      const metadata = JSON.parse(JSON.stringify(data.metadata)) as DocMetadata;
      const htmlChunks = [...data.htmlChunks];
      const plain: CachedDocData = {
        contentHash: data.contentHash,
        htmlChunks,
        chunkMeta,
        metadata,
      };
      const size = estimateSize(plain);
      if (size > MAX_ENTRY_SIZE) {
        console.debug(
          `[DocCache] Not stored: ${noteId} (${(size / 1024).toFixed(1)} KB is over the entry limit)`,
        );
        return;
      }
      // Before any wait, so that an invalidation asked from now on reaches this record.
      this.storedIds?.add(noteId);
      if (this.totalSize + size > this.maxSize) await this.evictLRU(size);

      const now = this.now();
      const record: CachedDoc = {
        noteId,
        ...plain,
        rendererVersion: this.rendererVersion,
        createdAt: now,
        accessedAt: now,
        size,
      };
      const tx = db.transaction(DOCS_STORE, "readwrite");
      const store = tx.objectStore(DOCS_STORE);
      let previous: unknown;
      const read = store.get(noteId);
      read.onsuccess = () => {
        previous = read.result;
        store.put(record);
      };
      await committed(tx);

      if (previous !== undefined) this.totalSize -= sizeOf(previous);
      else this.docCount += 1;
      this.totalSize = Math.max(0, this.totalSize) + size;
      this.saveMeta();
      console.debug(
        `[DocCache] ${previous !== undefined ? "Updated" : "Stored"}: ${noteId} (${htmlChunks.length} chunks, ${(size / 1024).toFixed(1)} KB) in ${elapsed(start)}`,
      );
    } catch (error) {
      console.error("[DocCache] Failed to set document:", error);
    }
  }

  invalidate(noteId: string): Promise<void> {
    this.dropPrefetched(noteId);
    const running = this.invalidating.get(noteId);
    if (running !== undefined) return running;
    const work = this.remove(noteId).finally(() => this.invalidating.delete(noteId));
    this.invalidating.set(noteId, work);
    return work;
  }

  private async remove(noteId: string): Promise<void> {
    const db = await this.ready();
    if (db === null || this.storedIds?.has(noteId) === false) return;
    const start = performance.now();
    try {
      const tx = db.transaction(DOCS_STORE, "readwrite");
      const store = tx.objectStore(DOCS_STORE);
      let previous: unknown;
      const read = store.get(noteId);
      read.onsuccess = () => {
        previous = read.result;
        if (previous !== undefined) store.delete(noteId);
      };
      await committed(tx);
      // A write started meanwhile put the id back itself, and its record is queued after this.
      if (!this.writes.has(noteId)) this.storedIds?.delete(noteId);
      if (previous === undefined) {
        console.debug(`[DocCache] Not present: ${noteId} in ${elapsed(start)}`);
        return;
      }
      this.totalSize = Math.max(0, this.totalSize - sizeOf(previous));
      this.docCount = Math.max(0, this.docCount - 1);
      this.saveMeta();
      console.debug(`[DocCache] Removed: ${noteId} in ${elapsed(start)}`);
    } catch (error) {
      console.error("[DocCache] Failed to invalidate document:", error);
    }
  }

  // Takes deleted records out of the totals and writes them in the background.
  private dropped(freed: number, removed: number): void {
    this.totalSize = Math.max(0, this.totalSize - freed);
    this.docCount = Math.max(0, this.docCount - removed);
    this.saveMeta();
  }

  // Deletes the least recently accessed records until `bytes` are freed or none are left;
  // answers the bytes freed.
  async evictLRU(bytes: number): Promise<number> {
    const db = await this.ready();
    if (db === null) return 0;
    try {
      const { freed, removed } = await deleteLeastRecent(db, null, bytes);
      this.dropped(freed, removed);
      console.debug(`[DocCache] Evicted ${removed} docs, freed ${(freed / 1024).toFixed(1)} KB`);
      return freed;
    } catch (error) {
      console.error("[DocCache] Failed to evict LRU entries:", error);
      return 0;
    }
  }

  // Deletes every record last accessed 30 days ago or earlier; answers how many.
  async evictOldEntries(): Promise<number> {
    const db = await this.ready();
    if (db === null) return 0;
    try {
      const now = this.now();
      const { freed, removed } = await deleteLeastRecent(
        db,
        IDBKeyRange.upperBound(now - MAX_ENTRY_AGE_MS),
      );
      this.lastCleanup = now;
      this.dropped(freed, removed);
      console.debug(`[DocCache] Age cleanup dropped ${removed} docs`);
      return removed;
    } catch (error) {
      console.error("[DocCache] Failed to evict old entries:", error);
      return 0;
    }
  }

  async clear(): Promise<void> {
    this.dropPrefetched();
    const db = await this.ready();
    if (db === null) return;
    try {
      const tx = db.transaction(DOCS_STORE, "readwrite");
      tx.objectStore(DOCS_STORE).clear();
      await committed(tx);
      if (this.storedIds !== null) this.storedIds = new Set(this.writes.keys());
      this.totalSize = 0;
      this.docCount = 0;
      this.hits = 0;
      this.misses = 0;
      this.saveMeta();
    } catch (error) {
      console.error("[DocCache] Failed to clear cache:", error);
    }
  }

  async getStats(): Promise<DocCacheStats> {
    const db = await this.ready();
    const stats: DocCacheStats = {
      totalSize: db === null ? 0 : this.totalSize,
      docCount: db === null ? 0 : this.docCount,
      oldestEntry: null,
      newestEntry: null,
    };
    if (db === null) return stats;
    try {
      const index = db.transaction(DOCS_STORE).objectStore(DOCS_STORE).index("by-accessed");
      const first = await requestResult(index.openKeyCursor(null, "next"));
      const last = await requestResult(index.openKeyCursor(null, "prev"));
      stats.oldestEntry = typeof first?.key === "number" ? first.key : null;
      stats.newestEntry = typeof last?.key === "number" ? last.key : null;
    } catch (error) {
      console.error("[DocCache] Failed to get stats:", error);
    }
    return stats;
  }

  getHitRate(): DocCacheHitRate {
    const total = this.hits + this.misses;
    return { hits: this.hits, misses: this.misses, rate: total === 0 ? 0 : this.hits / total };
  }

  // One line per record, for the debugging handle.
  async listEntries(): Promise<DocCacheEntrySummary[]> {
    const db = await this.ready();
    if (db === null) return [];
    try {
      const records: unknown[] = await requestResult(
        db.transaction(DOCS_STORE).objectStore(DOCS_STORE).getAll(),
      );
      return records.filter(isRecord).map((r) => ({
        noteId: r.noteId,
        chunkCount: r.htmlChunks.length,
        sizeKB: Math.round((sizeOf(r) / 1024) * 10) / 10,
        contentHash: r.contentHash,
        accessedAt: typeof r.accessedAt === "number" ? r.accessedAt : 0,
      }));
    } catch (error) {
      console.error("[DocCache] Failed to get stats:", error);
      return [];
    }
  }
}

export const useDocCache = (): DocCache => useAppServices().docCache;
