import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LabelLayer, type LabelView } from "./labelLayer";

// Frames run when the test says; the clock moves one millisecond per label drawn.
let frames: (() => void)[] = [];
beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (run: () => void) => frames.push(run));
  vi.stubGlobal("cancelAnimationFrame", () => {
    frames = [];
  });
});
afterEach(() => vi.unstubAllGlobals());

function layer(count: number, shown = true) {
  let clock = 0;
  const drawn: string[] = [];
  const ids = Array.from({ length: count }, (_, i) => `n${i}`);
  const view: LabelView = {
    nodeIds: () => ids,
    // Every tenth node lies outside the view; node 5 has no label.
    displayData: (id) => {
      const i = Number(id.slice(1));
      return { x: i % 10 === 9 ? 5000 : i, y: 10, size: 1, label: i === 5 ? "" : id };
    },
    framedToViewport: (p) => p,
    scaleSize: (size) => size,
    width: () => 800,
    height: () => 600,
    context: () => ({}) as CanvasRenderingContext2D,
    shown: () => shown,
  };
  const labels = new LabelLayer(
    view,
    (_context, data) => {
      clock += 1;
      drawn.push(data.label!);
    },
    () => clock,
  );
  return { labels, drawn };
}

describe("LabelLayer", () => {
  it("draws the labels on screen a slice per frame until all are drawn", () => {
    const { labels, drawn } = layer(300);
    labels.restart();
    const first = drawn.length;
    expect(first).toBeGreaterThan(0);
    expect(first).toBeLessThan(270);
    while (frames.length > 0) frames.shift()!();
    expect(labels.complete()).toBe(true);
    const expected = Array.from({ length: 300 }, (_, i) => i)
      .filter((i) => i % 10 !== 9 && i !== 5)
      .map((i) => `n${i}`);
    expect(drawn).toEqual(expected);
    expect(labels.visible()).toEqual(expected);
  });

  it("starts over with each frame of the renderer, and draws nothing while faded out", () => {
    const { labels, drawn } = layer(300);
    labels.restart();
    labels.restart();
    expect(frames.length).toBe(1);
    while (frames.length > 0) frames.shift()!();
    expect(labels.visible().length).toBe(269);

    const faded = layer(300, false);
    faded.labels.restart();
    expect([faded.drawn, faded.labels.visible(), faded.labels.complete()]).toEqual([[], [], true]);
    expect(drawn.length).toBeGreaterThan(269);
  });
});
