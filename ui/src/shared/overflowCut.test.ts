// @vitest-environment jsdom
import { createRoot } from "solid-js";
import { describe, expect, it } from "vitest";
import { createOverflowCut } from "./overflowCut";

// Stands in for the page's resize observer: the test reports the boxes' sizes itself.
class FakeObserver {
  static last: FakeObserver;
  readonly observed = new Set<Element>();
  constructor(readonly callback: ResizeObserverCallback) {
    FakeObserver.last = this;
  }
  observe(element: Element) {
    this.observed.add(element);
  }
  unobserve(element: Element) {
    this.observed.delete(element);
  }
  disconnect() {
    this.observed.clear();
  }
  report(...elements: Element[]) {
    const entries = elements.map((target) => ({ target }) as ResizeObserverEntry);
    this.callback(entries, this as unknown as ResizeObserver);
  }
}

function text(contentWidth: number, boxWidth: number): HTMLElement {
  const element = document.createElement("span");
  Object.defineProperty(element, "scrollWidth", { get: () => contentWidth, configurable: true });
  Object.defineProperty(element, "clientWidth", { get: () => boxWidth });
  return element;
}

describe("createOverflowCut", () => {
  it("cuts only a text wider than its box, again as sizes change, and stops with its owner", () => {
    const long = text(300, 200);
    const short = text(120, 200);
    const dispose = createRoot((dispose) => {
      const cut = createOverflowCut(FakeObserver as never);
      cut(long);
      cut(short);
      return dispose;
    });
    const observer = FakeObserver.last;
    observer.report(long, short);
    expect([long.className, short.className]).toEqual(["cut", ""]);

    Object.defineProperty(long, "scrollWidth", { get: () => 180 });
    observer.report(long);
    expect(long.className).toBe("");

    dispose();
    expect(observer.observed.size).toBe(0);
  });

  it("cuts every text where the page has no resize observer", () => {
    const element = text(10, 200);
    createRoot(() => createOverflowCut(undefined)(element));
    expect(element.className).toBe("cut");
  });
});
