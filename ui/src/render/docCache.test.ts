import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DocCache, type DocCacheOptions } from "./docCache";
import { createDocCacheDebug } from "./docCacheDebug";
import {
  DOCS_STORE,
  MAX_ENTRY_AGE_MS,
  MAX_ENTRY_SIZE,
  META_STORE,
  estimateSize,
  exceedsEntrySize,
  type CachedDocData,
} from "./docCacheRecords";

const DAY = 24 * 60 * 60 * 1000;
const MINUTE = 60 * 1000;

function doc(hash: string, chunks: string[] = ["<p>hello</p>"]): CachedDocData {
  return {
    contentHash: hash,
    htmlChunks: chunks,
    chunkMeta: chunks.map((_, i) => ({ startLine: i * 100, lineCount: 100 })),
    metadata: { headings: [], links: [], tags: ["t"], frontmatter: { a: "1", b: null } },
  };
}

let factory: IDBFactory;
let clock: number;

function cache(options: DocCacheOptions = {}) {
  return new DocCache({
    indexedDB: factory,
    now: () => clock,
    rendererVersion: 3,
    later: (work) => void setTimeout(work, 0),
    ...options,
  });
}

// Reads every stored record straight from the database.
async function stored(): Promise<Record<string, unknown>[]> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = factory.open("tessary-doc-cache", 1);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const all = await new Promise<Record<string, unknown>[]>((resolve) => {
    const r = db.transaction(DOCS_STORE).objectStore(DOCS_STORE).getAll();
    r.onsuccess = () => resolve(r.result);
  });
  db.close();
  return all;
}

async function readMeta(): Promise<unknown> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = factory.open("tessary-doc-cache", 1);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  const meta = await new Promise((resolve) => {
    const r = db.transaction(META_STORE).objectStore(META_STORE).get("main");
    r.onsuccess = () => resolve(r.result);
  });
  db.close();
  return meta;
}

// Runs `change` on the stores directly, as another page (or an older build) would.
async function writeRaw(change: (docs: IDBObjectStore, meta: IDBObjectStore) => void) {
  const c = cache();
  await c.init();
  const db = (c as unknown as { db: IDBDatabase }).db;
  const tx = db.transaction([DOCS_STORE, META_STORE], "readwrite");
  change(tx.objectStore(DOCS_STORE), tx.objectStore(META_STORE));
  await new Promise((r) => (tx.oncomplete = r));
  db.close();
}

const settle = () => new Promise((r) => setTimeout(r, 20));

beforeEach(() => {
  factory = new IDBFactory();
  clock = 1_000 * DAY;
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "debug").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("storing and reading", () => {
  it("replaces a note's record, resetting its creation time and keeping the count", async () => {
    const c = cache();
    await c.set("n", doc("h1"));
    clock += 5000;
    await c.set("n", doc("h2", ["<p>a</p>", "<p>b</p>"]));
    const records = await stored();
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({
      noteId: "n",
      contentHash: "h2",
      createdAt: clock,
      accessedAt: clock,
      rendererVersion: 3,
    });
    const stats = await c.getStats();
    expect(stats).toEqual({
      totalSize: estimateSize(doc("h2", ["<p>a</p>", "<p>b</p>"])),
      docCount: 1,
      oldestEntry: clock,
      newestEntry: clock,
    });
  });

  it("keeps no record too large to read back quickly, and leaves the earlier one alone", async () => {
    const c = cache();
    await c.set("n", doc("h1"));
    const chunk = "x".repeat(MAX_ENTRY_SIZE / 2 / 4);
    const huge = doc("h2", [chunk, chunk, chunk, chunk]);
    expect(exceedsEntrySize(huge.htmlChunks)).toBe(false);
    expect(estimateSize(huge)).toBeGreaterThan(MAX_ENTRY_SIZE);
    await c.set("n", huge);
    expect((await stored()).map((r) => r.contentHash)).toEqual(["h1"]);
    expect(await c.get("n", "h2")).toBeNull();
    expect(exceedsEntrySize([chunk, chunk, chunk, chunk, "x"])).toBe(true);
  });

  it.each([
    ["another text", "other", 3, false],
    ["another renderer version", "h", 4, false],
    ["the same text and version", "h", 3, true],
  ])("a get with %s", async (_name, hash, version, hit) => {
    await cache().set("n", doc("h"));
    const reader = cache({ rendererVersion: version });
    const found = await reader.get("n", hash);
    expect(found !== null).toBe(hit);
    expect(reader.getHitRate()).toEqual({
      hits: hit ? 1 : 0,
      misses: hit ? 0 : 1,
      rate: hit ? 1 : 0,
    });
    expect(await stored()).toHaveLength(1);
  });

  it("estimates twice the text lengths plus 200", () => {
    const d = doc("abc", ["<p>x</p>"]);
    const text =
      "abc".length +
      "<p>x</p>".length +
      JSON.stringify(d.metadata).length +
      JSON.stringify(d.chunkMeta).length;
    expect(estimateSize(d)).toBe(text * 2 + 200);
  });

  it("hands a hit's chunks back as stored, for the page's one sanitiser to clean when drawn", async () => {
    const c = cache();
    const chunks = ["<p>a</p><script>steal()</script>", "<p>b</p>", "<p>c</p>"];
    await c.set("n", doc("h", chunks));
    const found = await c.get("n", "h");
    expect(found!.htmlChunks).toEqual(chunks);
  });

  it("refreshes the access time on a hit, but never brings back a record deleted meanwhile", async () => {
    const c = cache();
    await c.set("kept", doc("h"));
    await c.set("gone", doc("h"));
    clock += 1000;
    await c.get("kept", "h");
    // The deletion is queued before the hit's access-time update.
    const hit = c.get("gone", "h");
    const removal = c.invalidate("gone");
    expect(await hit).not.toBeNull();
    await removal;
    await settle();
    const records = await stored();
    expect(records.map((r) => [r.noteId, r.accessedAt])).toEqual([["kept", clock]]);
    expect((await c.getStats()).docCount).toBe(1);
  });

  it("writes a hit's access time only when its later task runs", async () => {
    const waiting: (() => void)[] = [];
    const c = cache({ later: (work) => void waiting.push(work) });
    await c.set("n", doc("h"));
    const storedAt = clock;
    clock += 1000;
    expect(await c.get("n", "h")).not.toBeNull();
    await settle();
    expect((await stored()).map((r) => r.accessedAt)).toEqual([storedAt]);
    expect(waiting).toHaveLength(1);
    waiting[0]();
    await settle();
    expect((await stored()).map((r) => r.accessedAt)).toEqual([clock]);
  });

  it("answers a get from the read prefetched for it, and never from one a change made stale", async () => {
    const c = cache();
    await c.set("n", doc("h1"));
    await c.set("m", doc("h"));
    c.prefetch("n");
    expect((await c.get("n", "h1"))?.contentHash).toBe("h1");

    // The record written after the prefetch is the one answered.
    c.prefetch("n");
    await c.set("n", doc("h2"));
    expect(await c.get("n", "h1")).toBeNull();
    expect((await c.get("n", "h2"))?.contentHash).toBe("h2");

    c.prefetch("n");
    await c.invalidate("n");
    expect(await c.get("n", "h2")).toBeNull();

    // Another note's prefetch answers only that note.
    c.prefetch("m");
    expect(await c.get("n", "h2")).toBeNull();
    expect((await c.get("m", "h"))?.contentHash).toBe("h");
  });

  it("changes no total when the write fails", async () => {
    const c = cache();
    await c.set("a", doc("h"));
    const before = await c.getStats();
    // A value storage cannot clone aborts the transaction.
    await c.set("b", doc("h", [Symbol("no") as unknown as string]));
    expect(await c.getStats()).toEqual(before);
    expect(console.error).toHaveBeenCalledWith(
      "[DocCache] Failed to set document:",
      expect.anything(),
    );
  });

  it("invalidates a note's record and its share of the totals", async () => {
    const c = cache();
    await c.set("a", doc("h"));
    await c.set("b", doc("h"));
    await c.invalidate("a");
    await c.invalidate("missing");
    expect((await stored()).map((r) => r.noteId)).toEqual(["b"]);
    expect(await c.getStats()).toMatchObject({ docCount: 1, totalSize: estimateSize(doc("h")) });
  });

  it("opens no transaction to invalidate a note without a record, and still evicts one with", async () => {
    await cache().set("earlier", doc("h"));
    const c = cache();
    await c.set("a", doc("h"));
    const db = (c as unknown as { db: IDBDatabase }).db;
    const transaction = vi.spyOn(db, "transaction");
    for (let key = 0; key < 3; key++) await c.invalidate("typed");
    expect(transaction).not.toHaveBeenCalled();

    // One stored by this page, one found at the opening; each asks the database once.
    await c.invalidate("a");
    await c.invalidate("earlier");
    await c.invalidate("a");
    expect(transaction.mock.calls.filter(([store]) => store === DOCS_STORE)).toHaveLength(2);
    expect(await stored()).toEqual([]);
    expect(await c.getStats()).toMatchObject({ docCount: 0, totalSize: 0 });
  });

  it("evicts a record whose write was still running when its note changed", async () => {
    // Full, so that the write first waits for an eviction.
    const c = cache({ maxSize: estimateSize(doc("h")) });
    await c.set("b", doc("h"));
    const writing = c.set("a", doc("h"));
    const first = c.invalidate("a");
    await Promise.all([writing, first]);
    await c.invalidate("a");
    expect(await stored()).toEqual([]);
  });

  it("clears records, totals and counters", async () => {
    const c = cache();
    await c.set("a", doc("h"));
    await c.get("a", "h");
    await c.clear();
    expect(await stored()).toEqual([]);
    expect(await c.getStats()).toEqual({
      totalSize: 0,
      docCount: 0,
      oldestEntry: null,
      newestEntry: null,
    });
    expect(c.getHitRate()).toEqual({ hits: 0, misses: 0, rate: 0 });
  });
});

describe("size limit", () => {
  it("drops the least recently accessed records until the new one fits", async () => {
    const size = estimateSize(doc("h"));
    const c = cache({ maxSize: size * 3 });
    for (const id of ["a", "b", "c"]) {
      await c.set(id, doc("h"));
      clock += 1000;
    }
    await c.get("a", "h"); // "a" is now the most recent
    await settle();
    clock += 1000;
    await c.set("d", doc("h"));
    expect((await stored()).map((r) => r.noteId).sort()).toEqual(["a", "c", "d"]);
    expect(await c.getStats()).toMatchObject({ docCount: 3, totalSize: size * 3 });
  });

  it("counts a note again when its own old record was evicted", async () => {
    const size = estimateSize(doc("h"));
    const c = cache({ maxSize: size });
    await c.set("a", doc("h"));
    await c.set("a", doc("h"));
    expect(await c.getStats()).toMatchObject({ docCount: 1, totalSize: size });
  });
});

describe("opening", () => {
  it.each([
    ["59 minutes", 59 * MINUTE, ["old", "recent"]],
    ["61 minutes", 61 * MINUTE, ["recent"]],
  ])("with the last clean-up %s ago", async (_name, sinceCleanup, expected) => {
    await writeRaw((docs, meta) => {
      docs.put({
        noteId: "old",
        ...doc("h"),
        rendererVersion: 3,
        createdAt: 0,
        accessedAt: clock - MAX_ENTRY_AGE_MS,
        size: 500,
      });
      docs.put({
        noteId: "recent",
        ...doc("h"),
        rendererVersion: 3,
        createdAt: 0,
        accessedAt: clock - MAX_ENTRY_AGE_MS + 1,
        size: 700,
      });
      meta.put({
        key: "main",
        totalSize: 1200,
        docCount: 2,
        version: 1,
        lastCleanup: clock - sinceCleanup,
      });
    });
    const c = cache();
    await c.init();
    await settle();
    expect((await stored()).map((r) => r.noteId).sort()).toEqual(expected);
    expect((await c.getStats()).docCount).toBe(expected.length);
  });

  it("rebuilds a missing meta record from the records", async () => {
    await writeRaw((docs, meta) => {
      docs.put({
        noteId: "a",
        ...doc("h"),
        rendererVersion: 3,
        createdAt: 0,
        accessedAt: clock,
        size: 300,
      });
      docs.put({
        noteId: "b",
        ...doc("h"),
        rendererVersion: 3,
        createdAt: 0,
        accessedAt: clock,
        size: 400,
      });
      meta.delete("main");
    });
    clock += 10 * DAY;
    const c = cache();
    expect(await c.getStats()).toMatchObject({ totalSize: 700, docCount: 2 });
    await settle();
    expect(await readMeta()).toEqual({
      key: "main",
      totalSize: 700,
      docCount: 2,
      version: 1,
      lastCleanup: clock,
    });
  });

  it.each([
    [
      "fails",
      {
        open: () => {
          throw new Error("denied");
        },
      },
    ],
    ["never settles", { open: () => ({}) }],
  ])("an opening that %s leaves the cache closed for good", async (_name, broken) => {
    const open = vi.fn(broken.open);
    const c = cache({ indexedDB: { open } as unknown as IDBFactory, openTimeoutMs: 10 });
    await c.set("a", doc("h"));
    expect(await c.get("a", "h")).toBeNull();
    expect(await c.evictOldEntries()).toBe(0);
    expect(c.isReady()).toBe(false);
    expect(open).toHaveBeenCalledTimes(1);
    expect(console.error).toHaveBeenCalledWith(
      "[DocCache] Failed to initialize IndexedDB:",
      expect.anything(),
    );
  });

  it.each([
    ["kept closed on purpose", null, false],
    ["on a page without an indexed database", undefined, true],
  ])("a cache %s stores nothing; only a missing one logs an error", async (_, option, logged) => {
    vi.stubGlobal("indexedDB", undefined);
    const c = cache({ indexedDB: option });
    await c.set("a", doc("h"));
    expect(await c.get("a", "h")).toBeNull();
    expect(c.isReady()).toBe(false);
    expect(vi.mocked(console.error).mock.calls.length > 0).toBe(logged);
    vi.unstubAllGlobals();
  });
});

describe("debug handle", () => {
  it("prints between ruled lines and answers what it printed", async () => {
    const c = cache();
    await c.set("note-1", doc("hash-1", ["<p>a</p>", "<p>b</p>"]));
    const debug = createDocCacheDebug(c);
    const listed = await debug.list();
    expect(listed.split("\n")).toHaveLength(4);
    expect(listed).toContain("note-1  2 chunks");
    expect(listed).toContain("hash-1");
    expect(await debug.hitRate()).toContain("Misses: 0");
    expect(console.log).toHaveBeenCalledWith(listed);
  });
});
