import { describe, expect, it } from "vitest";
import { createChunkQueue } from "./chunkQueue";

// A page whose frames and later tasks the test runs by hand, in the order they were asked for.
function manualPage() {
  const pending: (() => void)[] = [];
  return {
    timing: {
      frame: (work: () => void) => pending.push(work),
      later: (work: () => void) => pending.push(work),
    },
    step: () => pending.shift()?.(),
    idle: () => pending.length === 0,
  };
}

describe("createChunkQueue", () => {
  it("draws the first chunk at once and each next one after a frame and a task of its own", () => {
    const page = manualPage();
    const queue = createChunkQueue(page.timing);
    const drawn: number[] = [];
    for (const n of [1, 2, 3]) queue.add(() => drawn.push(n));
    expect(drawn).toEqual([1]);
    page.step(); // the frame that lays out chunk 1
    expect(drawn).toEqual([1]);
    page.step(); // the task after it
    expect(drawn).toEqual([1, 2]);
    page.step();
    page.step();
    expect(drawn).toEqual([1, 2, 3]);
    page.step();
    page.step();
    expect(page.idle()).toBe(true);
    queue.add(() => drawn.push(4));
    expect(drawn).toEqual([1, 2, 3, 4]);
  });

  it("goes on after a chunk that fails, and draws nothing once disposed", () => {
    const page = manualPage();
    const queue = createChunkQueue(page.timing);
    const drawn: number[] = [];
    expect(() =>
      queue.add(() => {
        throw new Error("bad chunk");
      }),
    ).toThrow("bad chunk");
    queue.add(() => drawn.push(2));
    queue.add(() => drawn.push(3));
    page.step();
    page.step();
    expect(drawn).toEqual([2]);
    queue.dispose();
    while (!page.idle()) page.step();
    queue.add(() => drawn.push(4));
    expect(drawn).toEqual([2]);
  });
});
