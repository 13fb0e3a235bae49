// Which wiki-link targets name a note: a target names a note when, ignoring case and the
// blanks around it, it equals the note's title or its vault path without a final ".md".
//
// The index is built once per note list (lower-cased titles and path stems in maps, the notes
// sorted by title for completion) and reused until the list changes, so decorating, completing
// and post-processing never scan every note per link.
import type { NoteSummary } from "../../core/types";

export interface LinkIndex {
  // Sorted by title in locale order, with their lower-cased title and path stem alongside.
  readonly sorted: readonly NoteSummary[];
  readonly lowerTitles: readonly string[];
  readonly lowerStems: readonly string[];
  // First note per lower-cased title / path stem, in note-list order.
  readonly byTitle: ReadonlyMap<string, NoteSummary>;
  readonly byStem: ReadonlyMap<string, NoteSummary>;
  // Every note per lower-cased title, in title order.
  readonly allByTitle: ReadonlyMap<string, readonly NoteSummary[]>;
}

const collator = new Intl.Collator();

export function pathStem(filePath: string): string {
  const lower = filePath.toLowerCase();
  return lower.endsWith(".md") ? lower.slice(0, -3) : lower;
}

export function targetKey(target: string): string {
  return target.trim().toLowerCase();
}

export function buildLinkIndex(notes: readonly NoteSummary[]): LinkIndex {
  const byTitle = new Map<string, NoteSummary>();
  const byStem = new Map<string, NoteSummary>();
  for (const note of notes) {
    const title = note.title.toLowerCase();
    const stem = pathStem(note.filePath);
    if (!byTitle.has(title)) byTitle.set(title, note);
    if (!byStem.has(stem)) byStem.set(stem, note);
  }
  const sorted = [...notes].sort((a, b) => collator.compare(a.title, b.title));
  const lowerTitles = sorted.map((note) => note.title.toLowerCase());
  const lowerStems = sorted.map((note) => pathStem(note.filePath));
  const allByTitle = new Map<string, NoteSummary[]>();
  sorted.forEach((note, i) => {
    const list = allByTitle.get(lowerTitles[i]);
    if (list) list.push(note);
    else allByTitle.set(lowerTitles[i], [note]);
  });
  return { sorted, lowerTitles, lowerStems, byTitle, byStem, allByTitle };
}

// The note a target names: a title match before a path match.
export function resolveTarget(index: LinkIndex, target: string): NoteSummary | undefined {
  const key = targetKey(target);
  return index.byTitle.get(key) ?? index.byStem.get(key);
}

// An index that follows a note list, rebuilt only when the list itself is replaced.
export function cachedLinkIndex(notes: () => readonly NoteSummary[]): () => LinkIndex {
  let source: readonly NoteSummary[] | null = null;
  let index: LinkIndex | null = null;
  return () => {
    const current = notes();
    if (index === null || current !== source) {
      source = current;
      index = buildLinkIndex(current);
    }
    return index;
  };
}
