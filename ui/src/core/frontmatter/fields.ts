// Two light readers of the block's lines for places that need no typed values: the tags that
// "tags:" lists, for the tags panel, and every "key: value" line as text, for a note's cached
// metadata. Neither reads YAML beyond one line; the typed reader is in ./properties.
import { findFrontmatterBlock, frontmatterLines } from "./block";

const TAGS_LINE = /^tags:(.*)$/;
const LIST_ITEM = /^\s*-\s*(.*)$/;

/**
 * The tags of every "tags:" line of a block's text: an inline list ("[a, 'b']", quotes taken
 * off), comma-separated words (kept as written), or the "- " items on the lines below it.
 */
export function frontmatterTags(block: string): string[] {
  const found: string[] = [];
  const lines = frontmatterLines(block);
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

/**
 * Each line of the block with a colon after its first character, as the trimmed text before
 * and after that colon; null without a block or with no line between the fences.
 */
export function frontmatterFields(text: string): Record<string, string> | null {
  const block = findFrontmatterBlock(text);
  if (block === null || block.contentStart >= block.closingStart) return null;
  const fields: Record<string, string> = {};
  for (const line of text.slice(block.contentStart, block.contentEnd).split("\n")) {
    const colon = line.indexOf(":");
    if (colon > 0) fields[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
  }
  return fields;
}
