// The parse worker's message handling, apart from the worker global so it can run anywhere.
// It renders each chunk with the renderer core (no render cache; embedded image names stay raw
// and marked for resolution), posting "progress" after each and "complete" with all of them.
// Every reply carries the note id and the content hash of the request, so the page can tell
// which text the HTML belongs to.
import { renderNoteHtml } from "./markdownCore";

export interface ParseRequest {
  type: "parse";
  noteId: string;
  contentHash: string;
  chunks: string[];
}

export type ParseReply =
  | { type: "progress"; noteId: string; contentHash: string; chunkIndex: number; html: string }
  | { type: "complete"; noteId: string; contentHash: string; htmlChunks: string[] }
  | { type: "error"; noteId: string; contentHash: string; error: string };

function isParseRequest(data: unknown): data is ParseRequest {
  const d = data as Partial<ParseRequest> | null;
  return (
    typeof d === "object" &&
    d !== null &&
    d.type === "parse" &&
    typeof d.noteId === "string" &&
    typeof d.contentHash === "string" &&
    Array.isArray(d.chunks)
  );
}

export function handleParseMessage(
  data: unknown,
  post: (reply: ParseReply) => void,
  render: (text: string) => string = renderNoteHtml,
): void {
  if (!isParseRequest(data)) return;
  const { noteId, contentHash, chunks } = data;
  const started = performance.now();
  console.log(`[ParseWorker] Parsing ${noteId}: ${chunks.length} chunks`);
  try {
    const htmlChunks: string[] = [];
    chunks.forEach((text, chunkIndex) => {
      const chunkStart = performance.now();
      const html = render(String(text));
      htmlChunks.push(html);
      console.log(
        `[ParseWorker] Chunk ${chunkIndex} in ${(performance.now() - chunkStart).toFixed(1)} ms`,
      );
      post({ type: "progress", noteId, contentHash, chunkIndex, html });
    });
    console.log(`[ParseWorker] Done ${noteId} in ${(performance.now() - started).toFixed(1)} ms`);
    post({ type: "complete", noteId, contentHash, htmlChunks });
  } catch (error) {
    post({
      type: "error",
      noteId,
      contentHash,
      error: error instanceof Error ? error.message : "Unknown error",
    });
  }
}
