/**
 * The stored form of the persistent render cache: its database, object stores and limits, the
 * record types, the size estimate and the checks that a record read back has the stored shape.
 * Everything here is plain data and pure functions; docCache.ts does the storing.
 */
export const DOC_CACHE_DB_NAME = "tessary-doc-cache";
export const DOC_CACHE_DB_VERSION = 1;
export const DOCS_STORE = "parsed-docs";
export const META_STORE = "cache-meta";
export const META_KEY = "main";
export const MAX_CACHE_SIZE = 500 * 1024 * 1024;
/**
 * One record's estimated size at most. Storing a record and reading it back are each one task
 * of the page that grows with its size (a 10 MB note's was close to a second), more than
 * drawing the note's visible chunks again; a note rendered beyond this is not kept.
 */
export const MAX_ENTRY_SIZE = 8 * 1024 * 1024;
export const MAX_ENTRY_AGE_MS = 30 * 24 * 60 * 60 * 1000;
export const CLEANUP_INTERVAL_MS = 60 * 60 * 1000;
export const OPEN_TIMEOUT_MS = 10_000;

export interface ChunkMeta {
  startLine: number;
  lineCount: number;
}

export interface DocMetadata {
  headings: { level: number; text: string; line: number }[];
  links: { target: string; line: number; display: string }[];
  tags: string[];
  frontmatter: Record<string, string | null>;
}

export interface CachedDocData {
  contentHash: string;
  htmlChunks: string[];
  chunkMeta: ChunkMeta[];
  metadata: DocMetadata;
}

export interface CachedDoc extends CachedDocData {
  noteId: string;
  rendererVersion: number;
  createdAt: number;
  accessedAt: number;
  size: number;
}

export interface DocCacheStats {
  totalSize: number;
  docCount: number;
  oldestEntry: number | null;
  newestEntry: number | null;
}

export interface DocCacheHitRate {
  hits: number;
  misses: number;
  rate: number;
}

export interface DocCacheEntrySummary {
  noteId: string;
  chunkCount: number;
  sizeKB: number;
  contentHash: string;
  accessedAt: number;
}

export interface MetaRecord {
  key: string;
  totalSize: number;
  docCount: number;
  version: number;
  lastCleanup: number;
}

/** Whether chunks of this HTML alone already make a record too large to keep. */
export function exceedsEntrySize(htmlChunks: readonly string[]): boolean {
  let length = 0;
  for (const chunk of htmlChunks) length += chunk.length;
  return length * 2 > MAX_ENTRY_SIZE;
}

/** Twice the UTF-16 length of everything stored as text, plus a fixed overhead per record. */
export function estimateSize(data: CachedDocData): number {
  let length = data.contentHash.length;
  for (const chunk of data.htmlChunks) length += chunk.length;
  length += JSON.stringify(data.metadata).length;
  length += JSON.stringify(data.chunkMeta).length;
  return length * 2 + 200;
}

/** A record's estimated size as stored, 0 when it carries none that can be used. */
export function sizeOf(record: unknown): number {
  const size = (record as { size?: unknown } | undefined)?.size;
  return typeof size === "number" && Number.isFinite(size) && size > 0 ? size : 0;
}

export function isRecord(value: unknown): value is CachedDoc {
  if (typeof value !== "object" || value === null) return false;
  const r = value as Partial<CachedDoc>;
  return (
    typeof r.noteId === "string" &&
    typeof r.contentHash === "string" &&
    Array.isArray(r.htmlChunks) &&
    r.htmlChunks.every((chunk) => typeof chunk === "string") &&
    Array.isArray(r.chunkMeta)
  );
}

export function isMeta(value: unknown): value is MetaRecord {
  if (typeof value !== "object" || value === null) return false;
  const m = value as Partial<MetaRecord>;
  return [m.totalSize, m.docCount, m.lastCleanup].every(
    (n) => typeof n === "number" && Number.isFinite(n) && n >= 0,
  );
}

export const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(2);
