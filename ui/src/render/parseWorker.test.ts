import { describe, expect, it, vi } from "vitest";
import { ParseClient, type WorkerLike } from "./parseClient";
import { handleParseMessage, type ParseReply } from "./parseWorkerHandler";

describe("handleParseMessage", () => {
  it("posts progress per chunk, then all chunks, carrying the text's hash", () => {
    const replies: ParseReply[] = [];
    handleParseMessage(
      { type: "parse", noteId: "n", contentHash: "h", chunks: ["# a", "![[b.png]]"] },
      (reply) => replies.push(reply),
    );
    expect(replies.map((r) => r.type)).toEqual(["progress", "progress", "complete"]);
    const done = replies[2] as Extract<ParseReply, { type: "complete" }>;
    expect(done.contentHash).toBe("h");
    expect(done.htmlChunks[0]).toContain("<h1");
    // Image names stay raw for the page to resolve when it shows them.
    expect(done.htmlChunks[1]).toContain('data-needs-path-resolution="true" src="b.png"');
  });

  it("reports a failure and stops", () => {
    const replies: ParseReply[] = [];
    const render = vi.fn(() => {
      throw new Error("boom");
    });
    handleParseMessage(
      { type: "parse", noteId: "n", contentHash: "h", chunks: ["a", "b"] },
      (r) => replies.push(r),
      render,
    );
    expect(replies).toEqual([{ type: "error", noteId: "n", contentHash: "h", error: "boom" }]);
    expect(render).toHaveBeenCalledTimes(1);
  });

  it.each([[null], [{ type: "other" }], [{ type: "parse", noteId: "n" }]])(
    "ignores %j",
    (message) => {
      const post = vi.fn();
      handleParseMessage(message, post);
      expect(post).not.toHaveBeenCalled();
    },
  );
});

class FakeWorker implements WorkerLike {
  posted: unknown[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  postMessage(message: unknown) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: ParseReply) {
    this.onmessage?.({ data } as MessageEvent);
  }
}

function setup(current: { noteId: string; hash: string }) {
  const worker = new FakeWorker();
  const complete = vi.fn();
  const makeWorker = vi.fn(() => worker);
  const client = new ParseClient(
    {
      isCurrent: (noteId, hash) => noteId === current.noteId && hash === current.hash,
      complete,
    },
    makeWorker,
  );
  return { worker, complete, client, makeWorker };
}

describe("ParseClient", () => {
  it("starts one job per note and text, on one worker", () => {
    const { worker, client, makeWorker } = setup({ noteId: "a", hash: "1" });
    client.start("a", "1", ["x"]);
    client.start("a", "1", ["x"]);
    client.start("a", "2", ["y"]);
    expect(worker.posted).toHaveLength(2);
    expect(makeWorker).toHaveBeenCalledTimes(1);
  });

  it("stores only results for the note and text shown, and frees the note for a new job", () => {
    const current = { noteId: "a", hash: "1" };
    const { worker, client, complete } = setup(current);
    client.start("a", "1", ["x"]);
    current.noteId = "b";
    worker.reply({ type: "complete", noteId: "a", contentHash: "1", htmlChunks: ["<p>x</p>"] });
    expect(complete).not.toHaveBeenCalled();
    current.noteId = "a";
    client.start("a", "1", ["x"]);
    expect(worker.posted).toHaveLength(2);
    worker.reply({ type: "complete", noteId: "a", contentHash: "1", htmlChunks: ["<p>x</p>"] });
    expect(complete).toHaveBeenCalledWith("a", "1", ["<p>x</p>"]);
  });

  it("drops a result made from an older text of the same note", () => {
    const current = { noteId: "a", hash: "2" };
    const { worker, client, complete } = setup(current);
    client.start("a", "1", ["old"]);
    worker.reply({ type: "complete", noteId: "a", contentHash: "1", htmlChunks: ["<p>old</p>"] });
    expect(complete).not.toHaveBeenCalled();
  });

  it("clears the mark on an error and terminates the worker on dispose", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { worker, client } = setup({ noteId: "a", hash: "1" });
    client.start("a", "1", ["x"]);
    worker.reply({ type: "error", noteId: "a", contentHash: "1", error: "boom" });
    expect(client.isParsing("a", "1")).toBe(false);
    expect(error).toHaveBeenCalledWith("[ReadingView] Worker error for", "a", "boom");
    error.mockRestore();
    client.dispose();
    expect(worker.terminated).toBe(true);
  });
});
