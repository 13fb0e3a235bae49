// The frontmatter block shared by the tags and properties readers: the text must begin with
// "---" and a newline, and the block ends at the first following line that begins with "---".
const BLOCK = /^---\n([\s\S]*?)\n---/;

export interface FrontmatterSplit {
  // The lines between the fences, or null when the text has no block.
  block: string | null;
  // The text after the block (the whole text when there is none).
  body: string;
}

export function splitFrontmatter(text: string): FrontmatterSplit {
  const match = BLOCK.exec(text);
  if (!match) return { block: null, body: text };
  return { block: match[1], body: text.slice(match[0].length) };
}
