// Reading a note's tags for the tags panel: frontmatter "tags:" (inline or as a dash list)
// and "#tag" words of the body, with their counts, sorted in locale order.
import { isWhiteSpace } from "../../shared/textStats";
import { frontmatterTags, splitFrontmatter } from "../../core/frontmatter";

export interface TagEntry {
  tag: string;
  count: number;
  source: "frontmatter" | "content";
}

const isLetter = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
const isTagChar = (c: number) =>
  isLetter(c) || (c >= 48 && c <= 57) || c === 95 || c === 45 || c === 47;

// Every "#" at the body's start or after white space, followed by an ASCII letter and then
// letters, digits, "_", "-" or "/". Found by jumping from one "#" to the next, which keeps a
// very long note's scan short.
function bodyTags(body: string): string[] {
  const found: string[] = [];
  for (let i = body.indexOf("#"); i >= 0; i = body.indexOf("#", i + 1)) {
    if (i > 0 && !isWhiteSpace(body.charCodeAt(i - 1))) continue;
    if (!isLetter(body.charCodeAt(i + 1))) continue;
    let end = i + 2;
    while (end < body.length && isTagChar(body.charCodeAt(end))) end++;
    found.push(body.slice(i + 1, end));
    i = end - 1;
  }
  return found;
}

export function extractTags(text: string): TagEntry[] {
  const { block, body } = splitFrontmatter(text);
  const byTag = new Map<string, TagEntry>();
  if (block !== null) {
    for (const tag of frontmatterTags(block)) {
      if (!byTag.has(tag)) byTag.set(tag, { tag, count: 1, source: "frontmatter" });
    }
  }
  for (const tag of bodyTags(body)) {
    const known = byTag.get(tag);
    if (known) known.count += 1;
    else byTag.set(tag, { tag, count: 1, source: "content" });
  }
  return [...byTag.values()].sort((a, b) => compareTags(a.tag, b.tag));
}

// Locale order, as localeCompare gives it; one collator serves every comparison, which keeps
// sorting thousands of tags short.
const collator = new Intl.Collator();
export const compareTags = (a: string, b: string): number => collator.compare(a, b);

const PILL_COLOURS = [
  "accent",
  "success",
  "warning",
  "error",
  "purple",
  "pink",
  "cyan",
  "orange",
] as const;
export type TagColour = (typeof PILL_COLOURS)[number];

/** A stable colour per tag: a 31-multiplier hash of its UTF-16 code units, wrapped to 32 bits. */
export function tagColour(tag: string): TagColour {
  let h = 0;
  for (let i = 0; i < tag.length; i++) h = (Math.imul(h, 31) + tag.charCodeAt(i)) | 0;
  return PILL_COLOURS[Math.abs(h) % 8];
}

export function tagTooltip(entry: TagEntry): string {
  return `${entry.tag} (${entry.count} occurrence${entry.count > 1 ? "s" : ""})`;
}
