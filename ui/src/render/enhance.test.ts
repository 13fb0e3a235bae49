// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

const mermaid = vi.hoisted(() => ({
  initialize: vi.fn(),
  render: vi.fn(async (id: string, text: string) => {
    if (text.includes("bad")) throw new Error("Parse error");
    return { svg: `<svg id="${id}"><text>${text.length}</text></svg>` };
  }),
}));
vi.mock("mermaid", () => ({ default: mermaid }));

import { enhanceRendered } from "./enhance";

// Records observed elements; `reveal` makes them intersect.
class FakeObserver {
  static all: FakeObserver[] = [];
  observed = new Set<Element>();
  disconnected = false;
  constructor(
    private readonly callback: (entries: Partial<IntersectionObserverEntry>[]) => void,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.observed.add(el);
  }
  unobserve(el: Element) {
    this.observed.delete(el);
  }
  disconnect() {
    this.disconnected = true;
    this.observed.clear();
  }
  reveal(el: Element) {
    if (this.observed.has(el)) this.callback([{ target: el, isIntersecting: true }]);
  }
}

function host(html: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = html;
  document.body.replaceChildren(div);
  return div;
}

const math = (n: number) =>
  Array.from(
    { length: n },
    (_, i) => `<span class="math-inline" data-math="${encodeURIComponent(`x_${i}`)}">$x$</span>`,
  ).join("");
const diagrams = (...sources: string[]) =>
  sources
    .map((s) => `<div class="mermaid-container" data-mermaid="${encodeURIComponent(s)}">${s}</div>`)
    .join("");

beforeEach(() => {
  FakeObserver.all = [];
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});

describe("enhanceRendered: math", () => {
  it("typesets nine formulas at once even when lazy", async () => {
    const root = host(math(9));
    expect(await enhanceRendered(root, true)).toBeUndefined();
    expect(root.querySelectorAll(".math-rendered .katex")).toHaveLength(9);
  });

  it("defers ten formulas until each comes within 100px", async () => {
    const root = host(math(10));
    const stop = await enhanceRendered(root, true);
    expect(root.querySelectorAll(".math-rendered")).toHaveLength(0);
    const [observer] = FakeObserver.all;
    expect(observer.options).toEqual({ rootMargin: "100px", threshold: 0 });
    observer.reveal(root.children[3]);
    expect(root.children[3].classList.contains("math-rendered")).toBe(true);
    expect(root.querySelectorAll(".math-rendered")).toHaveLength(1);
    stop!();
    expect(observer.disconnected).toBe(true);
  });

  it("typesets many blocks' formulas a slice per task, a block at once, until stopped", async () => {
    // More blocks than two slices typeset, so a run stopped after its second slice leaves some.
    const BLOCKS = 30;
    let clock = 0;
    const now = vi.spyOn(performance, "now").mockImplementation(() => (clock += 10));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const done = (root: Element) => root.querySelectorAll(".math-rendered .katex").length;
      const blocks = (count: number, each: number) =>
        Array.from(
          { length: count },
          (_, i) => `<p data-source-line="${i}">${math(each)}</p>`,
        ).join("");
      const whole = host(blocks(BLOCKS, 1));
      expect(await enhanceRendered(whole)).toBeTypeOf("function");
      const first = done(whole);
      expect(first).toBeGreaterThan(0);
      expect(first).toBeLessThan(BLOCKS);
      vi.runAllTimers();
      expect(done(whole)).toBe(BLOCKS);

      const stopped = host(blocks(BLOCKS, 1));
      const stop = await enhanceRendered(stopped);
      vi.advanceTimersToNextTimer();
      const before = done(stopped);
      stop!();
      vi.runAllTimers();
      expect(done(stopped)).toBe(before);
      expect(before).toBeLessThan(BLOCKS);

      // Each change inside a block lays all of it out again: its formulas go in one task.
      const oneBlock = host(blocks(1, BLOCKS));
      expect(await enhanceRendered(oneBlock)).toBeUndefined();
      expect(done(oneBlock)).toBe(BLOCKS);
    } finally {
      vi.useRealTimers();
      now.mockRestore();
    }
  }, 30_000);

  it("draws parse errors in place and refuses untrusted commands", async () => {
    const root = host(
      `<div class="math-block" data-math="${encodeURIComponent("\\frac{")}"></div>` +
        `<span class="math-inline" data-math="${encodeURIComponent("\\href{javascript:alert(1)}{x}")}"></span>`,
    );
    await enhanceRendered(root);
    expect(root.querySelector(".math-block")!.classList.contains("math-rendered")).toBe(true);
    expect(root.querySelector("a[href]")).toBeNull();
  });

  it("marks an undecodable formula as an error and keeps its source", async () => {
    const root = host('<span class="math-inline" data-math="%E0%A4%A">$bad$</span>');
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await enhanceRendered(root);
    expect(root.firstElementChild!.className).toBe("math-inline math-error");
    expect(root.textContent).toBe("$bad$");
    warn.mockRestore();
  });
});

describe("enhanceRendered: diagrams", () => {
  it("draws two diagrams at once even when lazy, with distinct ids", async () => {
    const root = host(diagrams("graph TD; A-->B", "graph TD; C-->D"));
    await enhanceRendered(root, true);
    const svgs = [...root.querySelectorAll(".mermaid-rendered svg")];
    expect(svgs).toHaveLength(2);
    expect(svgs[0].id).toMatch(/^mermaid-diagram-\d+-\d+$/);
    expect(svgs[0].id).not.toBe(svgs[1].id);
  });

  it("waits for the viewport with three diagrams when lazy", async () => {
    const root = host(diagrams("a", "b", "c"));
    await enhanceRendered(root, true);
    expect(root.querySelectorAll(".mermaid-rendered")).toHaveLength(0);
    expect(FakeObserver.all[0].options.rootMargin).toBe("200px");
  });

  it("shows an error card with the source as text", async () => {
    const root = host(diagrams("bad <img src=x onerror=alert(1)>"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await enhanceRendered(root);
    const card = root.querySelector(".mermaid-error")!;
    expect(card.querySelector(".mermaid-error-message")!.textContent).toBe(
      "Failed to render diagram",
    );
    expect(card.querySelector("pre")!.textContent).toBe("bad <img src=x onerror=alert(1)>");
    expect(card.querySelector("img")).toBeNull();
    warn.mockRestore();
  });

  it("initialises once, strict, with the first theme and locked keys", async () => {
    const config = mermaid.initialize.mock.calls[0][0];
    expect(mermaid.initialize).toHaveBeenCalledTimes(1);
    expect(config.securityLevel).toBe("strict");
    expect(config.startOnLoad).toBe(false);
    expect(config.secure).toEqual(
      expect.arrayContaining(["securityLevel", "themeCSS", "fontFamily", "themeVariables"]),
    );
    expect(config.themeVariables.primaryColor).toBe("rgba(99, 102, 241, 0.3)");
    document.documentElement.setAttribute("data-theme", "light");
    await enhanceRendered(host(diagrams("graph TD; X-->Y")));
    expect(mermaid.initialize).toHaveBeenCalledTimes(1);
    document.documentElement.removeAttribute("data-theme");
  });
});

describe("enhanceRendered: callout folding", () => {
  const callout = (cls: string) =>
    `<div class="callout callout-note ${cls}"><div class="callout-title"><div class="callout-fold-icon"></div>T</div><div class="callout-content">body</div></div>`;

  it("starts folded and toggles once per click", async () => {
    const root = host(callout("callout-folded"));
    await enhanceRendered(root);
    await enhanceRendered(root);
    const box = root.firstElementChild as HTMLElement;
    const content = box.querySelector<HTMLElement>(".callout-content")!;
    const icon = box.querySelector(".callout-fold-icon")!;
    const title = box.querySelector<HTMLElement>(".callout-title")!;
    expect([content.style.display, icon.textContent, title.style.cursor]).toEqual([
      "none",
      "▸",
      "pointer",
    ]);
    title.click();
    expect([content.style.display, icon.textContent]).toEqual(["", "▾"]);
    expect(box.classList.contains("callout-foldable")).toBe(true);
    expect(box.classList.contains("callout-folded")).toBe(false);
    title.click();
    expect([
      content.style.display,
      icon.textContent,
      box.classList.contains("callout-folded"),
    ]).toEqual(["none", "▸", true]);
  });

  it("starts an open one with its content shown", async () => {
    const root = host(callout("callout-foldable"));
    await enhanceRendered(root);
    expect(root.querySelector(".callout-fold-icon")!.textContent).toBe("▾");
  });
});
