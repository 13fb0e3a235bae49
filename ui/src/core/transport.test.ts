import { describe, expect, it, vi } from "vitest";
import {
  BRIDGE_EVENT_EVENT,
  BRIDGE_REQUEST_EVENT,
  BRIDGE_RESPONSE_EVENT,
  CLOSE_HOLD_KIND,
  CLOSE_READY_KIND,
  CLOSE_REQUESTED_EVENT,
  createTransport,
  type TransportEnvironment,
} from "./transport";

type Message = { kind: string; [key: string]: unknown };

function environment(protocol: string, search = ""): TransportEnvironment {
  return {
    location: {
      protocol,
      search,
      origin: protocol === "tessary:" ? "tessary://app" : "http://127.0.0.1:4100",
    },
    document: new EventTarget(),
    fetch: vi.fn(),
    createEventSource: vi.fn(),
    prompt: vi.fn(),
  };
}

// Plays the shell's bridge script: answers every request with what `answer` gives.
function fakeNativeBridge(
  doc: EventTarget,
  answer: (message: Message) => { ok: true; value: unknown } | { ok: false; error: string },
) {
  const seen: Message[] = [];
  doc.addEventListener(BRIDGE_REQUEST_EVENT, (ev) => {
    const { id, message } = JSON.parse((ev as CustomEvent).detail as string);
    seen.push(message);
    const reply = answer(message);
    queueMicrotask(() =>
      doc.dispatchEvent(
        new CustomEvent(BRIDGE_RESPONSE_EVENT, { detail: JSON.stringify({ id, ...reply }) }),
      ),
    );
  });
  const emit = (event: string, payload: unknown) =>
    doc.dispatchEvent(
      new CustomEvent(BRIDGE_EVENT_EVENT, { detail: JSON.stringify({ event, payload }) }),
    );
  return { seen, emit };
}

class FakeEventSource {
  readyState = 0;
  onopen: ((ev: Event) => unknown) | null = null;
  onerror: ((ev: Event) => unknown) | null = null;
  closed = false;
  private readonly target = new EventTarget();
  constructor(readonly url: string) {}
  addEventListener(type: string, listener: (ev: MessageEvent) => void) {
    this.target.addEventListener(type, listener as EventListener);
  }
  removeEventListener(type: string, listener: (ev: MessageEvent) => void) {
    this.target.removeEventListener(type, listener as EventListener);
  }
  close() {
    this.closed = true;
  }
  open() {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }
  fail() {
    this.readyState = 2;
    this.onerror?.(new Event("error"));
  }
  send(event: string, data: string) {
    this.target.dispatchEvent(new MessageEvent(event, { data }));
  }
}

describe("transport selection", () => {
  it.each([
    ["tessary:", "native"],
    ["http:", "http"],
    ["https:", "http"],
  ])("a page served over %s uses the %s transport", (protocol, transport) => {
    expect(createTransport(environment(protocol)).kind).toBe(transport);
  });
});

describe("native transport", () => {
  it("sends the command with its arguments and resolves with the result", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: { phase: "idle" } }));
    const shell = createTransport(env);

    await expect(shell.invoke("get_indexing_status")).resolves.toEqual({ phase: "idle" });
    await shell.invoke("get_note", { id: "n1" });
    expect(bridge.seen).toEqual([
      { kind: "invoke", command: "get_indexing_status", args: {} },
      { kind: "invoke", command: "get_note", args: { id: "n1" } },
    ]);
  });

  it("rejects with the command's error text and keeps concurrent answers apart", async () => {
    const env = environment("tessary:");
    fakeNativeBridge(env.document, (m) =>
      m.command === "get_vault_info"
        ? { ok: false, error: "Vault not opened" }
        : { ok: true, value: m.command },
    );
    const shell = createTransport(env);

    const [a, b] = await Promise.allSettled([
      shell.invoke("get_vault_info"),
      shell.invoke("list_notes"),
    ]);
    expect(a).toEqual({ status: "rejected", reason: "Vault not opened" });
    expect(b).toEqual({ status: "fulfilled", value: "list_notes" });
  });

  it("resolves a null result as null", async () => {
    const env = environment("tessary:");
    fakeNativeBridge(env.document, () => ({ ok: true, value: null }));
    await expect(createTransport(env).invoke("delete_note", { id: "x" })).resolves.toBeNull();
  });

  it("delivers events to listeners until they unlisten, and tells the shell both ways", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: null }));
    const shell = createTransport(env);
    const first = vi.fn();
    const second = vi.fn();

    const unlistenFirst = await shell.listen("vault:indexing-status", first);
    await shell.listen("vault:indexing-status", second);
    bridge.emit("vault:indexing-status", { phase: "reading" });
    bridge.emit("vault:indexing-complete", null);
    expect(first).toHaveBeenCalledWith({
      event: "vault:indexing-status",
      payload: { phase: "reading" },
    });
    expect(second).toHaveBeenCalledTimes(1);

    unlistenFirst();
    unlistenFirst();
    bridge.emit("vault:indexing-status", { phase: "complete" });
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);
    await Promise.resolve();
    expect(bridge.seen.map((m) => [m.kind, m.event])).toEqual([
      ["listen", "vault:indexing-status"],
      ["listen", "vault:indexing-status"],
      ["unlisten", "vault:indexing-status"],
    ]);
  });

  it("a refused subscription rejects and leaves no handler behind", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({
      ok: false,
      error: "Not allowed: listen",
    }));
    const handler = vi.fn();
    await expect(createTransport(env).listen("x", handler)).rejects.toBe("Not allowed: listen");
    bridge.emit("x", 1);
    expect(handler).not.toHaveBeenCalled();
  });

  it("opens the folder dialog with the options unchanged and gives a path or null", async () => {
    const env = environment("tessary:");
    let answer: unknown = "/home/me/notes";
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: answer }));
    const shell = createTransport(env);
    const options = { directory: true, multiple: false, title: "Select Vault Folder" };

    await expect(shell.openDialog(options)).resolves.toBe("/home/me/notes");
    answer = null;
    await expect(shell.openDialog(options)).resolves.toBeNull();
    expect(bridge.seen[0]).toEqual({ kind: "dialog.open", options });
  });

  it("turns a local path into an encoded asset URL", () => {
    const shell = createTransport(environment("tessary:"));
    expect(shell.convertFileSrc("images/a b#1.png")).toBe(
      "asset://localhost/images%2Fa%20b%231.png",
    );
  });
});

describe("native transport: the window's close request", () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("answers once every handler has settled, a failing one included", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: null }));
    const shell = createTransport(env);
    let finishSave: () => void = () => {};
    const save = vi.fn(() => new Promise<void>((resolve) => (finishSave = resolve)));
    const failing = vi.fn(async () => {
      throw new Error("disk full");
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    shell.onCloseRequested(save);
    shell.onCloseRequested(failing);
    await flush();
    expect(bridge.seen).toEqual([{ kind: "listen", event: CLOSE_REQUESTED_EVENT }]);

    bridge.emit(CLOSE_REQUESTED_EVENT, null);
    await flush();
    expect(save).toHaveBeenCalledTimes(1);
    expect(failing).toHaveBeenCalledTimes(1);
    expect(bridge.seen.some((m) => m.kind === CLOSE_READY_KIND)).toBe(false);

    finishSave();
    await flush();
    expect(bridge.seen.filter((m) => m.kind === CLOSE_READY_KIND)).toHaveLength(1);
    expect(error.mock.calls[0][0]).toMatch(/^\[Shell\]/);
    error.mockRestore();
  });

  it("holds the request while a handler asks, and stays open when it answers false", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: null }));
    const shell = createTransport(env);
    let answer: (close: boolean) => void = () => {};
    shell.onCloseRequested((request) => {
      request.hold();
      request.hold();
      return new Promise<boolean>((resolve) => (answer = resolve));
    });
    await flush();
    const kinds = () => bridge.seen.map((m) => m.kind).slice(1);

    bridge.emit(CLOSE_REQUESTED_EVENT, null);
    await flush();
    expect(kinds()).toEqual([CLOSE_HOLD_KIND]);
    answer(false);
    await flush();
    expect(kinds()).toEqual([CLOSE_HOLD_KIND]);

    bridge.emit(CLOSE_REQUESTED_EVENT, null);
    await flush();
    answer(true);
    await flush();
    expect(kinds()).toEqual([CLOSE_HOLD_KIND, CLOSE_HOLD_KIND, CLOSE_READY_KIND]);
  });

  it("stops listening when the last handler is removed, and removes each only once", async () => {
    const env = environment("tessary:");
    const bridge = fakeNativeBridge(env.document, () => ({ ok: true, value: null }));
    const shell = createTransport(env);
    const first = vi.fn();
    const removeFirst = shell.onCloseRequested(first);
    const removeSecond = shell.onCloseRequested(vi.fn());
    await flush();
    removeFirst();
    removeFirst();
    await flush();
    expect(bridge.seen.map((m) => m.kind)).toEqual(["listen"]);

    bridge.emit(CLOSE_REQUESTED_EVENT, null);
    await flush();
    expect(first).not.toHaveBeenCalled();
    removeSecond();
    await flush();
    expect(bridge.seen.map((m) => m.kind)).toEqual(["listen", CLOSE_READY_KIND, "unlisten"]);
  });
});

describe("HTTP transport", () => {
  function httpTransport(fetchImpl: TransportEnvironment["fetch"], search = "?token=s3cret") {
    const env = environment("http:", search);
    env.fetch = vi.fn(fetchImpl);
    return { env, shell: createTransport(env) };
  }

  it("posts the arguments with the page's token and resolves with the JSON result", async () => {
    const { env, shell } = httpTransport(async () => new Response('{"isIndexing":false}'));
    await expect(shell.invoke("get_indexing_status", { a: 1 })).resolves.toEqual({
      isIndexing: false,
    });
    expect(env.fetch).toHaveBeenCalledWith("http://127.0.0.1:4100/invoke/get_indexing_status", {
      method: "POST",
      headers: { Authorization: "Bearer s3cret", "Content-Type": "application/json" },
      body: '{"a":1}',
    });
  });

  it("sends a body of megabytes as a blob of the same JSON", async () => {
    const { env, shell } = httpTransport(async () => new Response("null"));
    const content = "line\n".repeat(20_000);
    await shell.invoke("update_note", { id: "n", content });
    const body = vi.mocked(env.fetch).mock.calls[0][1].body as Blob;
    expect(body).toBeInstanceOf(Blob);
    expect(JSON.parse(await body.text())).toEqual({ id: "n", content });
  });

  it.each([
    [
      "a command's error (400, the text as a JSON string)",
      new Response('"Vault not opened"', { status: 400 }),
      "Vault not opened",
    ],
    [
      "an unknown command (404)",
      new Response('"Command nope not found"', { status: 404 }),
      "Command nope not found",
    ],
    [
      "an error text with quotes and a line break",
      new Response('"Note \\"a\\"\\nnot found"', { status: 400 }),
      'Note "a"\nnot found',
    ],
    ["a body that is no JSON", new Response("Unauthorized", { status: 401 }), "Unauthorized"],
    ["an empty body", new Response("", { status: 500 }), "HTTP 500"],
  ])("rejects with the error text of %s", async (_name, response, text) => {
    const { shell } = httpTransport(async () => response);
    await expect(shell.invoke("get_vault_info")).rejects.toBe(text);
  });

  it("rejects when the backend cannot be reached or no token is given", async () => {
    const { shell } = httpTransport(async () => {
      throw new TypeError("Failed to fetch");
    });
    await expect(shell.invoke("list_notes")).rejects.toBe(
      "Cannot reach the backend: Failed to fetch",
    );

    const { env, shell: noToken } = httpTransport(async () => new Response("null"), "");
    await expect(noToken.invoke("list_notes")).rejects.toMatch(/token/);
    expect(env.fetch).not.toHaveBeenCalled();
  });

  it("listens over one event stream and closes it when the last listener leaves", async () => {
    const sources: FakeEventSource[] = [];
    const env = environment("http:", "?token=a%26b");
    env.createEventSource = (url) => {
      const source = new FakeEventSource(url);
      sources.push(source);
      return source;
    };
    const shell = createTransport(env);
    const status = vi.fn();
    const complete = vi.fn();

    const pending = shell.listen("vault:indexing-status", status);
    sources[0].open();
    const stopStatus = await pending;
    const stopComplete = await shell.listen("vault:indexing-complete", complete);
    expect(sources).toHaveLength(1);
    expect(sources[0].url).toBe("http://127.0.0.1:4100/events?token=a%26b");

    sources[0].send("vault:indexing-status", '{"phase":"indexing"}');
    sources[0].send("vault:indexing-complete", "null");
    expect(status).toHaveBeenCalledWith({
      event: "vault:indexing-status",
      payload: { phase: "indexing" },
    });
    expect(complete).toHaveBeenCalledWith({ event: "vault:indexing-complete", payload: null });

    stopStatus();
    sources[0].send("vault:indexing-status", '{"phase":"complete"}');
    expect(status).toHaveBeenCalledTimes(1);
    expect(sources[0].closed).toBe(false);
    stopComplete();
    expect(sources[0].closed).toBe(true);
  });

  it("rejects a subscription when the event stream cannot be opened", async () => {
    const sources: FakeEventSource[] = [];
    const env = environment("http:", "?token=t");
    env.createEventSource = (url) => {
      const source = new FakeEventSource(url);
      sources.push(source);
      return source;
    };
    const pending = createTransport(env).listen("vault:indexing-status", vi.fn());
    sources[0].fail();
    await expect(pending).rejects.toBe("Cannot reach the backend's events");
    expect(sources[0].closed).toBe(true);
  });

  it("asks for the folder path in place of the native dialog", async () => {
    const env = environment("http:", "?token=t");
    const shell = createTransport(env);
    env.prompt = vi.fn(() => " /home/me/vault ");
    await expect(shell.openDialog({ directory: true, title: "Select Vault Folder" })).resolves.toBe(
      "/home/me/vault",
    );
    expect(env.prompt).toHaveBeenCalledWith("Select Vault Folder");
    env.prompt = vi.fn(() => null);
    await expect(shell.openDialog({ directory: true })).resolves.toBeNull();
  });

  it("gives the bridge's vault-file URL with the token, as an image sends no header", () => {
    const shell = createTransport(environment("http:", "?token=a%26b"));
    expect(shell.convertFileSrc("img/a b#1.png")).toBe(
      "http://127.0.0.1:4100/vault-file/img%2Fa%20b%231.png?token=a%26b",
    );
  });

  it("registers nothing for the window's close request", () => {
    const env = environment("http:", "?token=t");
    env.createEventSource = vi.fn();
    const remove = createTransport(env).onCloseRequested(vi.fn());
    expect(env.createEventSource).not.toHaveBeenCalled();
    expect(() => remove()).not.toThrow();
  });
});
