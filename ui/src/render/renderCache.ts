// In-memory cache of rendered HTML: 50 entries, 5 minutes each, the oldest inserted going first.
// An entry remembers the exact text it was made from and the renderer version, and a lookup
// answers only for that text, so a hash collision can never serve another text's HTML.
import { RENDERER_VERSION } from "./text";

interface Entry {
  html: string;
  text: string;
  version: number;
  timestamp: number;
}

export const RENDER_CACHE_MAX_ENTRIES = 50;
export const RENDER_CACHE_TTL_MS = 300_000;

export class RenderCache {
  private readonly entries = new Map<string, Entry>();

  constructor(
    private readonly now: () => number = Date.now,
    private readonly maxEntries = RENDER_CACHE_MAX_ENTRIES,
    private readonly ttlMs = RENDER_CACHE_TTL_MS,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  // The HTML stored under the key for exactly this text, or null.
  get(key: string, text: string): string | null {
    const entry = this.entries.get(key);
    if (entry === undefined) return null;
    if (this.now() - entry.timestamp > this.ttlMs) {
      this.entries.delete(key);
      return null;
    }
    if (entry.text !== text || entry.version !== RENDERER_VERSION || entry.html === "") {
      return null;
    }
    return entry.html;
  }

  // A key already present keeps its place in the order; a new key past the limit pushes out the
  // oldest inserted entry.
  set(key: string, text: string, html: string): void {
    if (!this.entries.has(key) && this.entries.size >= this.maxEntries) {
      const oldest = this.entries.keys().next().value;
      if (oldest !== undefined) this.entries.delete(oldest);
    }
    this.entries.set(key, { html, text, version: RENDERER_VERSION, timestamp: this.now() });
  }

  clear(): void {
    this.entries.clear();
  }
}
