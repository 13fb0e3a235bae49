// Cutting long notes into chunks of at most 100 lines and about 8,000 characters, and the
// document metadata stored beside their HTML. No DOM here.
//
// A chunk is drawn at once when it comes near the viewport, so its size bounds how long the
// page is held: the limit counts characters as well as lines, since a note of few lines can
// hold a table of thousands of cells or a line of thousands of links.
import { frontmatterFields, noteBody } from "../core/frontmatter";
import { WIKI_LINK } from "./wikiLinkPattern";

export const WHOLE_NOTE_LINE_LIMIT = 500;
export const WHOLE_NOTE_CHAR_LIMIT = 20_000;
export const CHUNK_LINES = 100;
export const CHUNK_CHARS = 8_000;

export interface Chunk {
  index: number;
  // The chunk's text; it begins with `repeatedLines` lines that repeat earlier ones.
  content: string;
  startLine: number;
  lineCount: number;
  // A chunk inside a table begins with the table's header and delimiter rows again, so that it
  // is read as a table; the view hides that repeated header.
  repeatedLines?: number;
  // The chunk goes on with the line the chunk before it ended in (a line longer than a chunk).
  continuesLine?: boolean;
  cachedHtml?: string;
}

export interface ChunkMeta {
  startLine: number;
  lineCount: number;
}

export interface DocHeading {
  level: number;
  text: string;
  line: number;
}

export interface DocLink {
  target: string;
  line: number;
  display?: string;
}

export interface DocMetadata {
  headings: DocHeading[];
  links: DocLink[];
  tags: string[];
  frontmatter: Record<string, string> | null;
}

export function lineCount(text: string): number {
  return text.split("\n").length;
}

/** Whether the note is shown in chunks rather than whole. */
export function isLongNote(text: string): boolean {
  return text.length > WHOLE_NOTE_CHAR_LIMIT || lineCount(text) > WHOLE_NOTE_LINE_LIMIT;
}

const TABLE_DELIMITER = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const isTableRow = (line: string) => line.includes("|") && line.trim() !== "";

// Where to cut a line longer than a chunk: at the last blank before `limit` that is not inside
// a wiki link, else at `limit`.
function cutPoint(line: string, limit: number): number {
  for (let at = line.lastIndexOf(" ", limit); at > 0; at = line.lastIndexOf(" ", at - 1)) {
    if (line.lastIndexOf("[[", at) <= line.lastIndexOf("]]", at)) return at + 1;
  }
  return limit;
}

// The pieces of a line, each at most CHUNK_CHARS long (a table row stays whole).
function linePieces(line: string): string[] {
  if (line.length <= CHUNK_CHARS || isTableRow(line)) return [line];
  const pieces: string[] = [];
  let rest = line;
  while (rest.length > CHUNK_CHARS) {
    const at = cutPoint(rest, CHUNK_CHARS);
    pieces.push(rest.slice(0, at));
    rest = rest.slice(at);
  }
  pieces.push(rest);
  return pieces;
}

/**
 * The chunks of the note's body; their start lines count the note's lines. Chunks ignore
 * markdown structure, except that a table goes on as a table: a list or fenced block across
 * a boundary renders in two parts, and a line longer than a chunk in several.
 */
export function splitIntoChunks(text: string, cachedHtml?: readonly string[]): Chunk[] {
  const body = noteBody(text);
  const lines = body.text.split("\n");
  const chunks: Chunk[] = [];
  let part: string[] = [];
  let partStart = 0;
  let partChars = 0;
  let repeated: string[] = [];
  let continuesLine = false;
  // The line of the delimiter row of the table the scan is in, -1 outside tables.
  let delimiter = -1;

  function flush() {
    const index = chunks.length;
    const chunk: Chunk = {
      index,
      content: [...repeated, ...part].join("\n"),
      startLine: body.startLine + partStart,
      lineCount: continuesLine ? part.length - 1 : part.length,
    };
    if (repeated.length > 0) chunk.repeatedLines = repeated.length;
    if (continuesLine) chunk.continuesLine = true;
    const html = cachedHtml?.[index];
    if (html !== undefined) chunk.cachedHtml = html;
    chunks.push(chunk);
    part = [];
    partChars = 0;
    repeated = [];
    continuesLine = false;
  }

  lines.forEach((line, i) => {
    if (delimiter >= 0 && !isTableRow(line)) delimiter = -1;
    if (delimiter < 0 && i > 0 && TABLE_DELIMITER.test(line) && isTableRow(lines[i - 1])) {
      delimiter = i;
    }
    linePieces(line).forEach((piece, n) => {
      const full = part.length >= CHUNK_LINES || partChars + piece.length > CHUNK_CHARS;
      const fresh = part.length > 0 && full;
      if (fresh) {
        flush();
        if (n > 0) continuesLine = true;
        else if (delimiter >= 0) repeated = lines.slice(delimiter - 1, Math.min(i, delimiter + 1));
      }
      if (part.length === 0) partStart = i;
      // A piece that still fits goes on in the same line of the chunk.
      if (n > 0 && !fresh) part[part.length - 1] += piece;
      else part.push(piece);
      partChars += piece.length + 1;
    });
  });
  if (part.length > 0) flush();
  return chunks;
}

/**
 * About how many lines of the page the chunk fills, for its placeholder: a table row fills
 * one, a long line of text one for every 120 characters.
 */
export const PLACEHOLDER_LINE_CHARS = 120;
export function shownLines(chunk: Chunk): number {
  // Walks the lines in place: every chunk of a long note is measured when its view opens. A
  // line holding "|" is never blank, so it is a table row.
  const text = chunk.content;
  let shown = 0;
  let pipe = text.indexOf("|");
  for (let start = 0, i = 0; start <= text.length; i++) {
    const newline = text.indexOf("\n", start);
    const end = newline < 0 ? text.length : newline;
    while (pipe >= 0 && pipe < start) pipe = text.indexOf("|", start);
    if (i >= (chunk.repeatedLines ?? 0)) {
      const tableRow = pipe >= 0 && pipe < end;
      shown += tableRow ? 1 : Math.max(1, Math.ceil((end - start) / PLACEHOLDER_LINE_CHARS));
    }
    start = end + 1;
  }
  return shown;
}

export function chunkMetaOf(chunks: readonly Chunk[]): ChunkMeta[] {
  return chunks.map(({ startLine, lineCount }) => ({ startLine, lineCount }));
}

/**
 * Headings, wiki links, tags and frontmatter, read line by line (code blocks count like any
 * other lines; lines are 1-based).
 */
export function extractDocMetadata(text: string): DocMetadata {
  const lines = text.split("\n");
  const headings: DocHeading[] = [];
  const links: DocLink[] = [];
  const tags: string[] = [];
  const seenTags = new Set<string>();
  lines.forEach((line, i) => {
    const heading = /^(#{1,6})\s+(.+)$/.exec(line);
    if (heading) headings.push({ level: heading[1].length, text: heading[2].trim(), line: i + 1 });
    for (const m of line.matchAll(WIKI_LINK)) {
      const link: DocLink = { target: m[1].trim(), line: i + 1 };
      if (m[2] !== undefined) link.display = m[2].trim();
      links.push(link);
    }
    for (const m of line.matchAll(/#([a-zA-Z][a-zA-Z0-9_/-]*)/g)) {
      if (!seenTags.has(m[1])) {
        seenTags.add(m[1]);
        tags.push(m[1]);
      }
    }
  });
  return { headings, links, tags, frontmatter: frontmatterFields(text) };
}
