// Which wiki-link targets name a note, by the rule the backend stores links with: a target
// names a note when, ignoring case and the blanks around it, it equals the note's title, one of
// its aliases, or its vault path without a final ".md"; a title or alias wins over another
// note's path. A target that names no note so but holds a '#' or '^' names the note given
// before the first of them, the section after it staying with the link; nothing before it
// names the note that holds the link. A name several notes share names the last of them in the note list (the least
// recently updated), as the backend's title index has it.
//
// The index is built once per note list (lower-cased names and path stems in maps, the notes
// sorted by title for completion) and reused until the list changes, so decorating, completing
// and post-processing never scan every note per link.
import type { NoteSummary } from "./types";

export interface LinkIndex {
  // Sorted by title in locale order, with their lower-cased title and path stem alongside.
  readonly sorted: readonly NoteSummary[];
  readonly lowerTitles: readonly string[];
  readonly lowerStems: readonly string[];
  readonly lowerAliases: readonly (readonly string[])[];
  // The note a lower-cased title or alias / path stem names.
  readonly byTitle: ReadonlyMap<string, NoteSummary>;
  readonly byStem: ReadonlyMap<string, NoteSummary>;
  // Every note per lower-cased title or alias, in title order.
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

// The lower-cased names a note's links may use besides its path: its title, then its aliases.
function namesOf(note: NoteSummary): string[] {
  return [note.title, ...(note.aliases ?? [])].map(targetKey).filter((name) => name !== "");
}

export function buildLinkIndex(notes: readonly NoteSummary[]): LinkIndex {
  const byTitle = new Map<string, NoteSummary>();
  const byStem = new Map<string, NoteSummary>();
  for (const note of notes) {
    for (const name of namesOf(note)) byTitle.set(name, note);
    byStem.set(pathStem(note.filePath), note);
  }
  const sorted = [...notes].sort((a, b) => collator.compare(a.title, b.title));
  const lowerTitles = sorted.map((note) => note.title.toLowerCase());
  const lowerStems = sorted.map((note) => pathStem(note.filePath));
  const lowerAliases = sorted.map((note) => (note.aliases ?? []).map(targetKey));
  const allByTitle = new Map<string, NoteSummary[]>();
  sorted.forEach((note) => {
    for (const name of new Set(namesOf(note))) {
      const list = allByTitle.get(name);
      if (list) list.push(note);
      else allByTitle.set(name, [note]);
    }
  });
  return { sorted, lowerTitles, lowerStems, lowerAliases, byTitle, byStem, allByTitle };
}

export interface LinkTarget {
  note: string;
  section: string;
  hasSection: boolean;
}

/** "Note#Heading", "Note#^block" and "Note^block" as the note's name (trimmed) and the section. */
export function splitLinkTarget(target: string): LinkTarget {
  const mark = target.search(/[#^]/);
  if (mark < 0) return { note: target.trim(), section: "", hasSection: false };
  return { note: target.slice(0, mark).trim(), section: target.slice(mark + 1), hasSection: true };
}

function lookUp(index: LinkIndex, name: string): NoteSummary | undefined {
  const key = targetKey(name);
  return index.byTitle.get(key) ?? index.byStem.get(key);
}

/**
 * The lower-cased name by which a target names its note: the whole target when that names a
 * note, else the name before its section.
 */
export function linkedNameKey(index: LinkIndex, target: string): string {
  const whole = targetKey(target);
  if (index.byTitle.has(whole) || index.byStem.has(whole)) return whole;
  const named = splitLinkTarget(target);
  return named.hasSection ? targetKey(named.note) : whole;
}

/**
 * The note a target names: a title or alias match before a path match, the whole target before
 * the name ahead of its section. `from`, the note that holds the link, is the one a bare
 * section ("#Heading") names.
 */
export function resolveTarget(
  index: LinkIndex,
  target: string,
  from?: NoteSummary,
): NoteSummary | undefined {
  const whole = lookUp(index, target);
  if (whole !== undefined) return whole;
  const named = splitLinkTarget(target);
  if (!named.hasSection) return undefined;
  return named.note === "" ? from : lookUp(index, named.note);
}

/**
 * The 1-based line of the place a link's section names in the linked note's text: a heading
 * whose text equals the section ignoring case ("Note#Heading"), or the line a block id ends
 * ("Note#^id", "Note^id"). None when the link has no section or the text has no such place.
 */
export function sectionLine(content: string, target: string): number | undefined {
  const mark = target.search(/[#^]/);
  if (mark < 0) return undefined;
  const rest = target.slice(mark);
  const block = /^#?\^/.exec(rest);
  const wanted = (block ? rest.slice(block[0].length) : rest.slice(1)).trim().toLowerCase();
  if (wanted === "") return undefined;
  const lines = content.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].replace(/\r$/, "");
    if (block) {
      if (line.trimEnd().toLowerCase().endsWith(`^${wanted}`)) return i + 1;
    } else {
      const heading = /^\s*#{1,6}\s+(.*?)\s*$/.exec(line);
      if (heading && heading[1].toLowerCase() === wanted) return i + 1;
    }
  }
  return undefined;
}

/**
 * Whether a link shows as naming a note: it names one, or it points into the note that holds it.
 */
export function namesANote(index: LinkIndex, target: string): boolean {
  if (resolveTarget(index, target) !== undefined) return true;
  const named = splitLinkTarget(target);
  return named.hasSection && named.note === "";
}

/** An index that follows a note list, rebuilt only when the list itself is replaced. */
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
