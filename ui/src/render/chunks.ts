// Cutting long notes into 100-line chunks, and the document metadata stored beside their HTML.
// No DOM here.
import { frontmatterFields, noteBody } from "../core/frontmatter";
import { WIKI_LINK } from "./wikiLinkPattern";

export const WHOLE_NOTE_LINE_LIMIT = 500;
export const CHUNK_LINES = 100;

export interface Chunk {
  index: number;
  content: string;
  startLine: number;
  lineCount: number;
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

// The chunks of the note's body; their start lines count the note's lines. Chunks ignore
// markdown structure: a block across a boundary renders in two parts.
export function splitIntoChunks(text: string, cachedHtml?: readonly string[]): Chunk[] {
  const body = noteBody(text);
  const lines = body.text.split("\n");
  const chunks: Chunk[] = [];
  for (let start = 0; start < lines.length; start += CHUNK_LINES) {
    const part = lines.slice(start, start + CHUNK_LINES);
    const index = start / CHUNK_LINES;
    const chunk: Chunk = {
      index,
      content: part.join("\n"),
      startLine: body.startLine + start,
      lineCount: part.length,
    };
    const html = cachedHtml?.[index];
    if (html !== undefined) chunk.cachedHtml = html;
    chunks.push(chunk);
  }
  return chunks;
}

export function chunkMetaOf(chunks: readonly Chunk[]): ChunkMeta[] {
  return chunks.map(({ startLine, lineCount }) => ({ startLine, lineCount }));
}

// Headings, wiki links, tags and frontmatter, read line by line (code blocks count like any
// other lines; lines are 1-based).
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
