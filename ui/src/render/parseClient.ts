// The reading view's side of the parse worker: one worker per view, created on first use, one
// job in flight at a time per note and text, and results accepted only for the note and the
// exact text the view shows when they arrive.
import type { ParseReply, ParseRequest } from "./parseWorkerHandler";

export interface WorkerLike {
  postMessage(message: ParseRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export interface ParseClientHooks {
  // Whether the view still shows this note with this text.
  isCurrent(noteId: string, contentHash: string): boolean;
  // Called with the HTML of every chunk of a current result.
  complete(noteId: string, contentHash: string, htmlChunks: string[]): void;
}

export function createParseWorker(): WorkerLike {
  return new Worker(new URL("./parseWorker.ts", import.meta.url), {
    type: "module",
  }) as unknown as WorkerLike;
}

export class ParseClient {
  private worker: WorkerLike | null = null;
  private inFlight: { noteId: string; contentHash: string } | null = null;

  constructor(
    private readonly hooks: ParseClientHooks,
    private readonly makeWorker: () => WorkerLike = createParseWorker,
  ) {}

  // Starts a job unless this note with this text is already being parsed.
  start(noteId: string, contentHash: string, chunks: string[]): void {
    if (this.inFlight?.noteId === noteId && this.inFlight.contentHash === contentHash) {
      console.log("[ReadingView] Already parsing", noteId, ", skipping duplicate");
      return;
    }
    const worker = this.ensureWorker();
    if (worker === null) return;
    this.inFlight = { noteId, contentHash };
    worker.postMessage({ type: "parse", noteId, contentHash, chunks });
  }

  isParsing(noteId: string, contentHash: string): boolean {
    return this.inFlight?.noteId === noteId && this.inFlight.contentHash === contentHash;
  }

  dispose(): void {
    this.worker?.terminate();
    this.worker = null;
    this.inFlight = null;
  }

  private ensureWorker(): WorkerLike | null {
    if (this.worker !== null) return this.worker;
    try {
      const worker = this.makeWorker();
      worker.onmessage = (event) => this.onReply(event.data as ParseReply);
      worker.onerror = (event) => {
        console.error("[ReadingView] Worker error:", event.message ?? event);
        this.inFlight = null;
      };
      this.worker = worker;
      return worker;
    } catch (error) {
      console.error("[ReadingView] Worker error:", error);
      return null;
    }
  }

  private clearMark(noteId: string, contentHash: string): void {
    if (this.isParsing(noteId, contentHash)) this.inFlight = null;
  }

  private onReply(reply: ParseReply): void {
    switch (reply.type) {
      case "progress":
        console.debug(`[ReadingView] Worker parsed chunk ${reply.chunkIndex} of ${reply.noteId}`);
        break;
      case "complete":
        if (this.hooks.isCurrent(reply.noteId, reply.contentHash)) {
          this.hooks.complete(reply.noteId, reply.contentHash, reply.htmlChunks);
        } else {
          console.log("[ReadingView] Ignoring stale worker result for", reply.noteId);
        }
        this.clearMark(reply.noteId, reply.contentHash);
        break;
      case "error":
        console.error("[ReadingView] Worker error for", reply.noteId, reply.error);
        this.clearMark(reply.noteId, reply.contentHash);
        break;
    }
  }
}
