// The frontmatter block shared by the tags and properties readers, found where the backend
// finds it: "---" opening the text, then white space up to a line break, and the block ending
// before the first following line that begins with "---". LF and CRLF notes alike.
import { findFrontmatterBlock } from "./properties";

export interface FrontmatterSplit {
  // The lines between the fences, or null when the text has no block. Line breaks stay as
  // written; split with `frontmatterLines`.
  block: string | null;
  // Where the closing fence starts.
  closingStart: number;
  // The text after the block (the whole text when there is none).
  body: string;
}

export function splitFrontmatter(text: string): FrontmatterSplit {
  const found = findFrontmatterBlock(text);
  if (found === null) return { block: null, closingStart: 0, body: text };
  return {
    block: text.slice(found.contentStart, found.contentEnd),
    closingStart: found.closingStart,
    body: text.slice(found.endIndex),
  };
}

// The block's lines without their line breaks. In a CRLF note the last line keeps the CR
// before the closing fence's line feed, so every line loses a final CR.
export function frontmatterLines(block: string): string[] {
  return block.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
}
