// The console handle of the persistent render cache, for looking into it while debugging.
import type { DocCache } from "./docCache";
import { mb } from "./docCacheRecords";

export interface DocCacheDebug {
  stats(): Promise<string>;
  hitRate(): Promise<string>;
  clear(): Promise<string>;
  list(): Promise<string>;
}

const RULE = "─".repeat(48);

function printed(lines: string[]): string {
  const text = [RULE, ...lines, RULE].join("\n");
  console.log(text);
  return text;
}

/** The console handle: each method prints between ruled lines and answers what it printed. */
export function createDocCacheDebug(cache: DocCache): DocCacheDebug {
  return {
    async stats() {
      const s = await cache.getStats();
      const when = (t: number | null) => (t === null ? "none" : new Date(t).toISOString());
      return printed([
        "[DocCache] Stats",
        `Documents: ${s.docCount}`,
        `Total size: ${mb(s.totalSize)} MB`,
        `Oldest access: ${when(s.oldestEntry)}`,
        `Newest access: ${when(s.newestEntry)}`,
      ]);
    },
    async hitRate() {
      const r = cache.getHitRate();
      return printed([
        "[DocCache] Hit rate",
        `Hits: ${r.hits}`,
        `Misses: ${r.misses}`,
        `Rate: ${(r.rate * 100).toFixed(1)}%`,
      ]);
    },
    async clear() {
      await cache.clear();
      return printed(["[DocCache] Cleared"]);
    },
    async list() {
      const entries = await cache.listEntries();
      return printed([
        `[DocCache] ${entries.length} documents`,
        ...entries.map(
          (e) =>
            `${e.noteId}  ${e.chunkCount} chunks  ${e.sizeKB} KB  ${e.contentHash}  ${new Date(e.accessedAt).toISOString()}`,
        ),
      ]);
    },
  };
}

/** Puts the handle on the window as `docCacheDebug`. */
export function installDocCacheDebug(cache: DocCache): void {
  (window as unknown as { docCacheDebug: DocCacheDebug }).docCacheDebug =
    createDocCacheDebug(cache);
  console.log(
    "[DocCache] Debug utilities available: window.docCacheDebug.stats(), .hitRate(), .clear(), .list()",
  );
}
