// @vitest-environment jsdom
import { cleanup } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const cache = vi.hoisted(() => ({
  get: vi.fn(async (_noteId: string, _hash: string): Promise<unknown> => null),
  set: vi.fn(async () => {}),
  exceedsEntrySize: vi.fn((_texts: readonly string[]) => false),
}));
// The size rule is a module function the view calls directly.
vi.mock("./docCache", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./docCache")>()),
  exceedsEntrySize: cache.exceedsEntrySize,
}));
const client = { getNoteByTitle: vi.fn() };
// Every text the sanitiser is given, to count the passes over a chunk.
const sanitized = vi.hoisted(() => ({ inputs: [] as string[] }));
vi.mock("./sanitize", async (importOriginal) => {
  const real = await importOriginal<typeof import("./sanitize")>();
  return {
    ...real,
    sanitizeHtml: (html: string) => (sanitized.inputs.push(html), real.sanitizeHtml(html)),
    sanitizedFragment: (html: string) => (
      sanitized.inputs.push(html),
      real.sanitizedFragment(html)
    ),
  };
});

import type { AppServices } from "../app/composition";
import { createTestApp, renderWithApp } from "../testing/testApp";
import { loadMathTypesetter } from "./enhance";
import { previewPlacement } from "./LinkPreview";
import type { WorkerLike } from "./parseClient";
import { ReadingView } from "./ReadingView";
import { contentFingerprint } from "./text";

const app = {
  ...createTestApp(),
  docCache: cache,
  commandClient: client,
} as unknown as AppServices;
const { eventBus } = app;

class FakeObserver {
  static all: FakeObserver[] = [];
  observed: Element[] = [];
  constructor(private readonly callback: (entries: Partial<IntersectionObserverEntry>[]) => void) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.observed.push(el);
  }
  unobserve() {}
  disconnect() {
    this.observed = [];
  }
  static reveal(el: Element) {
    for (const o of FakeObserver.all) {
      if (o.observed.includes(el)) o.callback([{ target: el, isIntersecting: true }]);
    }
  }
}

class FakeWorker implements WorkerLike {
  static made: FakeWorker[] = [];
  posted: { noteId: string; contentHash: string; chunks: string[] }[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(message: never) {
    this.posted.push(message);
  }
  terminate() {
    this.terminated = true;
  }
}
const createWorker = () => new FakeWorker();

const note = (n: number) =>
  Array.from({ length: n }, (_, i) => (i % 10 === 0 ? `# Heading ${i}` : `line ${i}`)).join("\n");
// Enough tasks for the cache lookup, the chunks' first frames and a worker job started after them.
const flush = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

// Chunks that come into view together are drawn one a frame.
const drawQueued = async () => {
  for (let i = 0; i < 40; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

beforeEach(() => {
  FakeObserver.all = [];
  FakeWorker.made = [];
  cache.get.mockReset().mockResolvedValue(null);
  cache.set.mockReset().mockResolvedValue(undefined);
  cache.exceedsEntrySize.mockReset().mockReturnValue(false);
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0));
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "debug").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(content: string, noteId = "n1", notePath = "folder/Note.md") {
  return renderWithApp(app, () => (
    <ReadingView
      content={content}
      noteId={noteId}
      notePath={notePath}
      createWorker={createWorker}
    />
  ));
}

describe("ReadingView: whole notes", () => {
  it("renders a 500-line note whole, without the cache", async () => {
    const { container } = mount(note(500));
    await flush();
    expect(container.querySelector(".reading-chunk")).toBeNull();
    expect(container.querySelectorAll(".reading-view h1")).toHaveLength(50);
    expect(cache.get).not.toHaveBeenCalled();
  });

  it.each([
    ["LF", "\n"],
    ["CRLF", "\r\n"],
  ])("leaves out a %s frontmatter block and keeps the note's source lines", async (_, eol) => {
    const { container } = mount(["---", "k: v", "---", "# Title", "", "text"].join(eol));
    await flush();
    const view = container.querySelector(".reading-view")!;
    expect(view.querySelector("hr, h2")).toBeNull();
    expect(view.textContent).not.toContain("k: v");
    const h1 = view.querySelector("h1")!;
    expect([h1.getAttribute("data-source-line"), h1.getAttribute("data-source-end")]).toEqual([
      "3",
      "4",
    ]);
    expect(view.querySelector("p")!.getAttribute("data-source-line")).toBe("5");
  });

  it("re-renders when the text changes", async () => {
    const [text, setText] = createSignal("# One");
    const { container } = renderWithApp(app, () => (
      <ReadingView content={text()} noteId="n" notePath="" createWorker={createWorker} />
    ));
    await flush();
    setText("# Two");
    await flush();
    expect(container.querySelector("h1")!.textContent).toBe("Two");
  });
});

describe("ReadingView: lazy enhancement", () => {
  it("typesets a long whole note's formulas as they come near", async () => {
    const text = Array.from({ length: 30 }, (_, i) => `$x_${i}$`).join("\n\n".repeat(4));
    const { container } = mount(text);
    await flush();
    const formulas = container.querySelectorAll(".math-inline");
    expect(formulas).toHaveLength(30);
    expect(container.querySelector(".math-rendered")).toBeNull();
    // The typesetter's chunk loads first.
    await loadMathTypesetter();
    await flush();
    FakeObserver.reveal(formulas[0]);
    expect(formulas[0].classList.contains("math-rendered")).toBe(true);
  });
});

describe("ReadingView: long notes", () => {
  it("cuts 501 lines into chunks, renders them near the viewport and fills the cache", async () => {
    const text = note(501);
    const { container } = mount(text);
    await flush();
    const chunks = [...container.querySelectorAll<HTMLElement>(".reading-chunk")];
    expect(chunks.map((c) => c.dataset.startLine)).toEqual([
      "0",
      "100",
      "200",
      "300",
      "400",
      "500",
    ]);
    expect(chunks[5].style.minHeight).toBe("24px");
    expect(chunks[1].innerHTML).toBe("");
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0].posted[0].contentHash).toBe(contentFingerprint(text));

    FakeObserver.reveal(chunks[1]);
    expect(chunks[1].querySelector("h1")!.getAttribute("data-source-line")).toBe("100");
    expect(chunks[1].style.minHeight).toBe("");
    expect(cache.set).not.toHaveBeenCalled();
    for (const chunk of chunks) FakeObserver.reveal(chunk);
    await drawQueued();
    expect(cache.set).toHaveBeenCalledTimes(1);
    const [noteId, record] = cache.set.mock.calls[0] as unknown as [
      string,
      { contentHash: string; htmlChunks: string[] },
    ];
    expect(noteId).toBe("n1");
    expect(record.contentHash).toBe(contentFingerprint(text));
    expect(record.htmlChunks).toHaveLength(6);
    // Stored chunks count lines from their own start.
    expect(record.htmlChunks[1]).toContain('data-source-line="0"');
  });

  // 3 lines of frontmatter before 599 of body: 602 lines in all, the body's 600 in 6 chunks.
  const withFrontmatter = `---\nk: v\n---\n${note(599)}`;

  it("leaves the frontmatter out of chunks, worker jobs and stored records", async () => {
    const { container } = mount(withFrontmatter);
    await flush();
    const chunks = [...container.querySelectorAll<HTMLElement>(".reading-chunk")];
    expect(chunks.map((c) => c.dataset.startLine)).toEqual([
      "2",
      "102",
      "202",
      "302",
      "402",
      "502",
    ]);
    const job = FakeWorker.made[0].posted[0];
    expect(job.chunks).toHaveLength(6);
    expect(job.chunks[0]).not.toContain("k: v");
    for (const chunk of chunks) FakeObserver.reveal(chunk);
    await drawQueued();
    expect(chunks[0].querySelector("hr, h2")).toBeNull();
    expect(chunks[0].querySelector("h1")!.getAttribute("data-source-line")).toBe("3");
    expect(chunks[1].querySelector("h1")!.getAttribute("data-source-line")).toBe("103");
    const [, record] = cache.set.mock.calls[0] as unknown as [
      string,
      { htmlChunks: string[]; chunkMeta: { startLine: number }[] },
    ];
    expect(record.htmlChunks).toHaveLength(6);
    // Stored like the worker's chunks: lines count from the chunk's first line.
    expect(record.htmlChunks[0]).toContain(
      'data-source-line="1" data-source-end="2">Heading 0</h1>',
    );
    expect(record.chunkMeta[1].startLine).toBe(102);
  });

  it("takes a cached record of the body's chunks as a hit", async () => {
    cache.get.mockResolvedValue({
      htmlChunks: Array.from({ length: 6 }, () => '<p data-source-line="1">c</p>'),
    });
    const { container } = mount(withFrontmatter);
    await flush();
    const chunks = container.querySelectorAll(".reading-chunk");
    FakeObserver.reveal(chunks[1]);
    expect(chunks[1].querySelector("p")!.getAttribute("data-source-line")).toBe("103");
    expect(FakeWorker.made).toHaveLength(0);
  });

  it("shows a cache hit through the sanitiser and writes nothing", async () => {
    const text = note(600);
    const poisoned = Array.from({ length: 6 }, (_, i) =>
      i === 0
        ? '<p data-source-line="0">cached<img src="x" onerror="window.hit=1"><script>window.hit=1</script><a href="javascript:alert(1)">j</a></p>'
        : `<p data-source-line="0">chunk ${i}</p>`,
    );
    cache.get.mockResolvedValue({ htmlChunks: poisoned });
    const { container } = mount(text);
    await flush();
    expect(cache.get).toHaveBeenCalledWith("n1", contentFingerprint(text));
    const chunks = [...container.querySelectorAll<HTMLElement>(".reading-chunk")];
    for (const chunk of chunks) FakeObserver.reveal(chunk);
    await drawQueued();
    expect(chunks[0].textContent).toContain("cached");
    expect(chunks[0].querySelector("script, [onerror], a[href]")).toBeNull();
    expect(chunks[2].querySelector("p")!.getAttribute("data-source-line")).toBe("200");
    expect(cache.set).not.toHaveBeenCalled();
    expect(FakeWorker.made).toHaveLength(0);
  });

  it("draws a hit's chunks in the view's first sight at once, each through the sanitiser once", async () => {
    // The view shows 900 pixels: the first 100-line placeholder, not the second.
    const clientHeight = vi
      .spyOn(HTMLElement.prototype, "clientHeight", "get")
      .mockImplementation(function (this: HTMLElement) {
        return this.classList.contains("reading-view-wrapper") ? 900 : 0;
      });
    sanitized.inputs = [];
    const htmlChunks = Array.from({ length: 6 }, (_, i) =>
      i === 0 ? "<p>first<script>window.hit=1</script></p>" : `<p>chunk ${i}</p>`,
    );
    cache.get.mockResolvedValue({ htmlChunks });
    const { container } = mount(note(600));
    await flush();
    const chunks = container.querySelectorAll(".reading-chunk");
    expect(chunks[0].textContent).toBe("first");
    expect(chunks[0].querySelector("script")).toBeNull();
    expect(chunks[1].childNodes).toHaveLength(0);
    expect(sanitized.inputs.filter((html) => html.includes("first"))).toHaveLength(1);
    FakeObserver.reveal(chunks[1]);
    await drawQueued();
    expect(chunks[1].textContent).toBe("chunk 1");
    expect(sanitized.inputs.filter((html) => html.includes("first"))).toHaveLength(1);
    clientHeight.mockRestore();
  });

  it("draws at once the chunks where the view opens, not those above", async () => {
    const clientHeight = vi
      .spyOn(HTMLElement.prototype, "clientHeight", "get")
      .mockImplementation(function (this: HTMLElement) {
        return this.classList.contains("reading-view-wrapper") ? 900 : 0;
      });
    cache.get.mockResolvedValue({
      htmlChunks: Array.from({ length: 6 }, (_, i) => `<p>chunk ${i}</p>`),
    });
    // 100-line placeholders of 24 px a line: the first ends at 2,400 px, above the view opened
    // at 2,700 px and its 200 px margin.
    const { container } = renderWithApp(app, () => (
      <ReadingView content={note(600)} noteId="n1" notePath="" openAt={2700} />
    ));
    await flush();
    const chunks = [...container.querySelectorAll(".reading-chunk")];
    expect(chunks.map((chunk) => chunk.textContent)).toEqual(["", "chunk 1", "", "", "", ""]);
    clientHeight.mockRestore();
  });

  it("reads a cached chunk only when it renders", async () => {
    const read: number[] = [];
    const htmlChunks = new Proxy(
      Array.from({ length: 6 }, (_, i) => `<p>chunk ${i}</p>`),
      {
        get(target, key, receiver) {
          if (typeof key === "string" && /^\d+$/.test(key)) read.push(Number(key));
          return Reflect.get(target, key, receiver);
        },
      },
    );
    cache.get.mockResolvedValue({ htmlChunks });
    const { container } = mount(note(600));
    await flush();
    expect(read).toEqual([]);
    FakeObserver.reveal(container.querySelectorAll(".reading-chunk")[4]);
    expect(read).toEqual([4]);
    expect(container.querySelectorAll(".reading-chunk")[4].textContent).toBe("chunk 4");
  });

  it("stores a worker result only for the text still shown", async () => {
    const [text, setText] = createSignal(note(700));
    renderWithApp(app, () => (
      <ReadingView content={text()} noteId="n1" notePath="" createWorker={createWorker} />
    ));
    await flush();
    const worker = FakeWorker.made[0];
    const first = worker.posted[0];
    setText(note(700) + "\nmore");
    await flush();
    expect(worker.posted).toHaveLength(2);
    worker.onmessage!({
      data: { type: "complete", noteId: "n1", contentHash: first.contentHash, htmlChunks: ["old"] },
    } as MessageEvent);
    expect(cache.set).not.toHaveBeenCalled();
    const second = worker.posted[1];
    worker.onmessage!({
      data: {
        type: "complete",
        noteId: "n1",
        contentHash: second.contentHash,
        htmlChunks: second.chunks.map(() => "<p>x</p>"),
      },
    } as MessageEvent);
    expect(cache.set).toHaveBeenCalledTimes(1);
  });

  it("neither looks up nor renders for the cache a note too large to keep, and draws its chunks", async () => {
    cache.exceedsEntrySize.mockReturnValue(true);
    const { container } = mount(note(700));
    await flush();
    expect(cache.get).not.toHaveBeenCalled();
    expect(FakeWorker.made.flatMap((worker) => worker.posted)).toEqual([]);
    expect(cache.exceedsEntrySize).toHaveBeenCalledWith(
      expect.arrayContaining([expect.stringContaining("line 699")]),
    );
    expect(container.querySelectorAll(".reading-chunk")).toHaveLength(7);
  });

  it("renders on the page when the cache lookup fails", async () => {
    cache.get.mockRejectedValue(new Error("closed"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = mount(note(501));
    await flush();
    expect(container.querySelectorAll(".reading-chunk")).toHaveLength(6);
    expect(error).toHaveBeenCalledWith("[ReadingView] Cache check failed:", expect.any(Error));
  });

  it("terminates its worker when removed", async () => {
    const { unmount } = mount(note(501));
    await flush();
    unmount();
    expect(FakeWorker.made[0].terminated).toBe(true);
  });
});

describe("ReadingView: clicks never navigate", () => {
  const click = (el: Element, init: MouseEventInit = {}) => {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, ...init });
    el.dispatchEvent(event);
    return event;
  };

  it("sends wiki links and tags to the bus", async () => {
    const emit = vi.spyOn(eventBus, "emit");
    const { container } = mount("[[Other Note|see]] and #topic\n\n![[Card]]");
    await flush();
    expect(click(container.querySelector(".wikilink")!).defaultPrevented).toBe(true);
    expect(emit).toHaveBeenCalledWith("link:clicked", {
      sourceId: "n1",
      targetTitle: "Other Note",
      resolved: false,
    });
    click(container.querySelector(".embed-note-link svg")!);
    expect(emit).toHaveBeenCalledWith(
      "link:clicked",
      expect.objectContaining({ targetTitle: "Card" }),
    );
    click(container.querySelector(".tag")!);
    expect(emit).toHaveBeenCalledWith("tag:clicked", { tag: "topic" });
  });

  it.each([
    ["external", "[out](https://example.com)", ["https://example.com"]],
    ["relative", "[rel](other.md)", []],
    ["bare hash", "[top](#)", []],
    ["autolink", "https://example.com/page", ["https://example.com/page"]],
  ])("keeps the page on a %s link, opening a web one beside it", async (_name, text, opens) => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    try {
      const { container } = mount(text);
      await flush();
      expect(click(container.querySelector("a")!).defaultPrevented).toBe(true);
      expect(click(container.querySelector("a")!, { button: 1 }).defaultPrevented).toBe(true);
      expect(open.mock.calls.map(([address]) => address)).toEqual([...opens, ...opens]);
    } finally {
      open.mockRestore();
    }
  });

  it("ticks and unticks a task box where it is drawn, and changes no text", async () => {
    const emitted = vi.spyOn(eventBus, "emit");
    const { container } = mount("- [ ] open\n- [x] done");
    await flush();
    const [open, done] = container.querySelectorAll<HTMLInputElement>("input.task-checkbox");
    open.click();
    done.click();
    expect([open.checked, done.checked]).toEqual([true, false]);
    open.click();
    expect(open.checked).toBe(false);
    expect(emitted).not.toHaveBeenCalled();
  });
});

describe("ReadingView: jump to line", () => {
  it("renders the chunk holding the line, then highlights the nearest block for 2 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { container } = mount(note(501));
      await vi.advanceTimersByTimeAsync(0);
      app.eventBus.emitSync("outline:scroll-to-line", { line: 305 });
      await vi.advanceTimersByTimeAsync(20);
      const chunk = container.querySelector('[data-chunk-index="3"]')!;
      const target = chunk.querySelector(".outline-highlight")!;
      expect(target.getAttribute("data-source-line")).toBe("301");
      await vi.advanceTimersByTimeAsync(2000);
      expect(chunk.querySelector(".outline-highlight")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("lands on the note's line below a frontmatter block", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { container } = mount(`---\nk: v\n---\n${note(599)}`);
      await vi.advanceTimersByTimeAsync(0);
      // "# Heading 100" is the note's line 104.
      app.eventBus.emitSync("outline:scroll-to-line", { line: 104 });
      await vi.advanceTimersByTimeAsync(20);
      const target = container.querySelector('[data-chunk-index="1"] .outline-highlight')!;
      expect(target.textContent).toBe("Heading 100");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("ReadingView: hover preview", () => {
  it("opens after 300 ms, not before, and shows the note rendered", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    client.getNoteByTitle.mockResolvedValue({ content: "# Preview body", filePath: "x/Other.md" });
    try {
      const { container } = mount("[[Other]]");
      await vi.advanceTimersByTimeAsync(0);
      const link = container.querySelector(".wikilink")!;
      link.dispatchEvent(new MouseEvent("pointerover", { bubbles: true }));
      await vi.advanceTimersByTimeAsync(299);
      expect(document.querySelector(".link-preview-popup")).toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(document.querySelector(".link-preview-title")!.textContent).toBe("Other");
      await vi.advanceTimersByTimeAsync(0);
      expect(document.querySelector(".link-preview-markdown h1")!.textContent).toBe("Preview body");
      expect(client.getNoteByTitle).toHaveBeenCalledWith("Other");
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [null, 'Note "Ghost" not found'],
    ["reject", "Failed to load note"],
  ])("shows a message when the note is %s", async (answer, message) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    vi.spyOn(console, "error").mockImplementation(() => {});
    if (answer === "reject") client.getNoteByTitle.mockRejectedValue("boom");
    else client.getNoteByTitle.mockResolvedValue(null);
    try {
      const { container } = mount("[[Ghost]]");
      await vi.advanceTimersByTimeAsync(0);
      container
        .querySelector(".wikilink")!
        .dispatchEvent(new MouseEvent("pointerover", { bubbles: true }));
      await vi.advanceTimersByTimeAsync(300);
      await vi.advanceTimersByTimeAsync(0);
      expect(document.querySelector(".link-preview-error")!.textContent).toBe(message);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("previewPlacement", () => {
  it.each([
    [
      { x: 900, y: 100 },
      { x: 584, y: 120 },
    ],
    [
      { x: 2, y: 100 },
      { x: 16, y: 120 },
    ],
    [
      { x: 100, y: 700 },
      { x: 100, y: 390 },
    ],
    [
      { x: 100, y: 200 },
      { x: 100, y: 220 },
    ],
  ])("places a preview at %j as %j in a 1000x800 window", (at, placed) => {
    expect(previewPlacement(at, { width: 1000, height: 800 })).toEqual(placed);
  });
});
