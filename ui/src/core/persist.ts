// Access to the web view's key-value storage that never throws: a storage that is missing
// or refuses access reads as empty, and its failures come back to the caller to log.

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/**
 * The page's storage, or null where there is none (no window, or access refused). Without
 * one, state lives in memory for the life of the page.
 */
export function pageStorage(): KeyValueStorage | null {
  if (typeof window === "undefined") return null;
  try {
    return window.localStorage ?? null;
  } catch (error) {
    console.warn("[Storage] Key-value storage unavailable:", error);
    return null;
  }
}

export type ReadResult =
  { ok: true; value: unknown; present: boolean } | { ok: false; error: unknown };

/** Reads and parses one stored JSON value; a missing key is present: false. */
export function readJson(storage: KeyValueStorage | null, key: string): ReadResult {
  if (storage === null) return { ok: true, value: undefined, present: false };
  try {
    const text = storage.getItem(key);
    if (text === null) return { ok: true, value: undefined, present: false };
    return { ok: true, value: JSON.parse(text), present: true };
  } catch (error) {
    return { ok: false, error };
  }
}

/** Writes one value as JSON; returns the failure instead of throwing it. */
export function writeJson(
  storage: KeyValueStorage | null,
  key: string,
  value: unknown,
): { ok: true } | { ok: false; error: unknown } {
  if (storage === null) return { ok: true };
  try {
    storage.setItem(key, JSON.stringify(value));
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
