// Finding a note's frontmatter block where the backend finds it: "---" opening the text, white
// space up to a line feed, and the shortest text before the next "\n---"; besides, an empty
// block when the closing fence follows the opening one on the next line (what "Create" writes).
// LF and CRLF notes alike. Two finders give the same block: one over the note's text, one over
// an editor's document by lines, which never joins a long document into one string.

// The backend's white space: ASCII blanks and controls 9 to 13, and Unicode White_Space.
const WS_CHARS =
  "\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
// The backend's block: "---", white space up to a line feed, the shortest text before "\n---".
const BLOCK = new RegExp(`^---[${WS_CHARS}]*\\n([\\s\\S]*?)\\n---`);
// A closing fence on the line right after the opening one: an empty block.
const EMPTY_BLOCK = /^---[ \t]*\r?\n---/;
const BLANK = new RegExp(`^[${WS_CHARS}]*$`);

/** Whether a text (a line or several) holds nothing but the backend's white space. */
export const isBlankText = (text: string): boolean => BLANK.test(text);

export interface FrontmatterBlock {
  contentStart: number;
  // The YAML text ends here; in a block of any lines "\n---" follows.
  contentEnd: number;
  // Where the closing "---" starts.
  closingStart: number;
  // One past the closing "---".
  endIndex: number;
}

export function findFrontmatterBlock(text: string): FrontmatterBlock | null {
  const empty = EMPTY_BLOCK.exec(text);
  if (empty) {
    const closingStart = empty[0].length - 3;
    return {
      contentStart: closingStart,
      contentEnd: closingStart,
      closingStart,
      endIndex: empty[0].length,
    };
  }
  const match = BLOCK.exec(text);
  if (!match) return null;
  const endIndex = match[0].length;
  const contentEnd = endIndex - 4;
  return {
    contentStart: contentEnd - match[1].length,
    contentEnd,
    closingStart: contentEnd + 1,
    endIndex,
  };
}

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

export interface NoteBody {
  text: string;
  // The note's 0-based line on which the body's first line lies.
  startLine: number;
}

/**
 * The note without its frontmatter block (shown by the properties editor instead), found where
 * the backend finds it. The body begins with the rest of the closing fence's line, so its line i
 * is the note's line startLine + i.
 */
export function noteBody(text: string): NoteBody {
  const block = findFrontmatterBlock(text);
  if (block === null) return { text, startLine: 0 };
  return {
    text: text.slice(block.endIndex),
    startLine: text.slice(0, block.endIndex).split("\n").length - 1,
  };
}

/**
 * The block's lines without their line breaks. In a CRLF note the last line keeps the CR
 * before the closing fence's line feed, so every line loses a final CR.
 */
export function frontmatterLines(block: string): string[] {
  return block.split("\n").map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
}

/**
 * A document read by 1-based line numbers, as an editor holds it. It must not change once
 * read: the block found is kept per document (the editor's documents are immutable values).
 */
export interface LineSource {
  readonly lines: number;
  line(n: number): { readonly from: number; readonly text: string };
}

export interface FrontmatterLines {
  // Offset 0 to one past the closing "---", in the document's own offsets.
  start: number;
  end: number;
  // 1-based numbers of the opening and the closing line.
  openLine: number;
  closeLine: number;
}

const blocks = new WeakMap<LineSource, FrontmatterLines | null>();

/**
 * The block as `findFrontmatterBlock` finds it, by lines: the opening line is "---" and blanks;
 * the blank lines after it belong to the opening; the block closes at the first later line
 * that begins with "---". When the first line that is not blank itself begins with "---", it
 * closes the block only when no later line does (the backend's pattern backtracks to it).
 */
export function findFrontmatterLines(doc: LineSource): FrontmatterLines | null {
  const cached = blocks.get(doc);
  if (cached !== undefined) return cached;
  const found = scanLines(doc);
  blocks.set(doc, found);
  return found;
}

function scanLines(doc: LineSource): FrontmatterLines | null {
  const first = doc.line(1).text;
  if (!first.startsWith("---") || !isBlankText(first.slice(3))) return null;
  const close = (n: number): FrontmatterLines => ({
    start: 0,
    end: doc.line(n).from + 3,
    openLine: 1,
    closeLine: n,
  });
  if (doc.lines >= 2 && /^[ \t]*$/.test(first.slice(3)) && doc.line(2).text.startsWith("---")) {
    return close(2);
  }
  let content = 2;
  while (content <= doc.lines && isBlankText(doc.line(content).text)) content++;
  if (content > doc.lines) return null;
  for (let n = content + 1; n <= doc.lines; n++) {
    if (doc.line(n).text.startsWith("---")) return close(n);
  }
  if (content >= 3 && doc.line(content).text.startsWith("---")) return close(content);
  return null;
}
