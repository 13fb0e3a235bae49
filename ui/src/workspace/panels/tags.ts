// Reading a note's tags for the tags panel: frontmatter "tags:" (inline or as a dash list)
// and "#tag" words of the body, with their counts, sorted in locale order.
import { splitFrontmatter } from "./frontmatter";

export interface TagEntry {
  tag: string;
  count: number;
  source: "frontmatter" | "content";
}

const TAGS_LINE = /^tags:(.*)$/;
const LIST_ITEM = /^\s*-\s*(.*)$/;
// A tag starts at the body's start or after white space; the lookbehind leaves that space
// free, so "#a #b" yields both.
const BODY_TAG = /(?<=^|\s)#([A-Za-z][A-Za-z0-9_\-/]*)/g;

function frontmatterTags(block: string): string[] {
  const found: string[] = [];
  const lines = block.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const m = TAGS_LINE.exec(lines[i]);
    if (!m) continue;
    const value = m[1].trim();
    if (value !== "") {
      const pieces = value.startsWith("[")
        ? value
            .slice(1, -1)
            .split(",")
            .map((p) => p.trim().replace(/["']/g, ""))
        : value.split(",").map((p) => p.trim());
      for (const p of pieces) if (p !== "") found.push(p);
      continue;
    }
    for (let j = i + 1; j < lines.length; j++) {
      const item = LIST_ITEM.exec(lines[j]);
      if (!item) break;
      const tag = item[1].trim();
      if (tag !== "") found.push(tag);
      i = j;
    }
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
  for (const m of body.matchAll(BODY_TAG)) {
    const known = byTag.get(m[1]);
    if (known) known.count += 1;
    else byTag.set(m[1], { tag: m[1], count: 1, source: "content" });
  }
  return [...byTag.values()].sort((a, b) => a.tag.localeCompare(b.tag));
}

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

// A stable colour per tag: a 31-multiplier hash of its UTF-16 code units, wrapped to 32 bits.
export function tagColour(tag: string): TagColour {
  let h = 0;
  for (let i = 0; i < tag.length; i++) h = (Math.imul(h, 31) + tag.charCodeAt(i)) | 0;
  return PILL_COLOURS[Math.abs(h) % 8];
}

export function tagTooltip(entry: TagEntry): string {
  return `${entry.tag} (${entry.count} occurrence${entry.count > 1 ? "s" : ""})`;
}
