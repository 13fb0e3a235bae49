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

// Labels 50 px wide and 12 high, drawn where `place` puts node i; by default on a grid of
// 70 by 20 px, where no two touch, with every tenth node outside the view.
function layer(
  count: number,
  shown = true,
  place = (i: number) => ({ x: i % 10 === 9 ? 5000 : (i % 10) * 70, y: Math.floor(i / 10) * 20 }),
) {
  let clock = 0;
  const drawn: string[] = [];
  const ids = Array.from({ length: count }, (_, i) => `n${i}`);
  const view: LabelView = {
    nodeIds: () => ids,
    // Node 5 has no label.
    displayData: (id) => {
      const i = Number(id.slice(1));
      return { ...place(i), size: 1, label: i === 5 ? "" : id };
    },
    framedToViewport: (p) => p,
    scaleSize: (size) => size,
    // Node 7's label is faded out.
    labelBox: (data) =>
      data.label === "n7" ? null : { left: data.x - 25, top: data.y, width: 50, height: 12 },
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
      .filter((i) => i % 10 !== 9 && i !== 5 && i !== 7)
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
    expect(labels.visible().length).toBe(268);

    const faded = layer(300, false);
    faded.labels.restart();
    expect([faded.drawn, faded.labels.visible(), faded.labels.complete()]).toEqual([[], [], true]);
    expect(drawn.length).toBeGreaterThan(268);
  });

  it("draws a label only where it covers no label drawn before it", () => {
    // Nodes 0 to 9 in a row 30 px apart: each label overlaps its two neighbours, so every
    // other one has room. Node 10 sits just below node 0, closer than the gap kept free.
    const { labels, drawn } = layer(11, true, (i) =>
      i < 10 ? { x: i * 30, y: 100 } : { x: 0, y: 114 },
    );
    labels.restart();
    while (frames.length > 0) frames.shift()!();
    expect(drawn).toEqual(["n0", "n2", "n4", "n6", "n8"]);
    const boxes = labels.visibleBoxes();
    expect(boxes.map((box) => box.left)).toEqual([-25, 35, 95, 155, 215]);
  });
});
