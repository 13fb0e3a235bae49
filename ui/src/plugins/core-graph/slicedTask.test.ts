import { describe, expect, it } from "vitest";
import { SlicedTask, type SliceScheduler } from "./slicedTask";

// A clock that moves 10 ms at each look, and tasks that run when the test says.
function scheduler() {
  let clock = 0;
  const queued: (() => void)[] = [];
  const fake: SliceScheduler = { now: () => (clock += 10), later: (run) => queued.push(run) };
  return { fake, queued };
}

// Counts to `total`, asking after each item whether the slice is due.
function counting(total: number, seen: number[]) {
  let next = 0;
  return (due: () => boolean) => {
    while (next < total) {
      seen.push(next++);
      if (due()) return next === total;
    }
    return true;
  };
}

describe("SlicedTask", () => {
  it("does small work at once and long work a slice per task, in order", () => {
    const { fake, queued } = scheduler();
    const small: number[] = [];
    let done = 0;
    SlicedTask.start(
      counting(2, small),
      () => done++,
      () => {},
      fake,
    );
    expect([small, done, queued.length]).toEqual([[0, 1], 1, 0]);

    const long: number[] = [];
    SlicedTask.start(
      counting(20, long),
      () => done++,
      () => {},
      fake,
    );
    let tasks = 1;
    while (queued.length > 0) {
      queued.shift()!();
      tasks++;
    }
    expect([long, done, tasks > 2]).toEqual([Array.from({ length: 20 }, (_, i) => i), 2, true]);
  });

  it("stops when cancelled, and hands a failure over instead of finishing", () => {
    const { fake, queued } = scheduler();
    const seen: number[] = [];
    let done = 0;
    const task = SlicedTask.start(
      counting(100, seen),
      () => done++,
      () => {},
      fake,
    );
    task.cancel();
    while (queued.length > 0) queued.shift()!();
    expect(done).toBe(0);
    expect(seen.length).toBeLessThan(100);

    const failures: unknown[] = [];
    SlicedTask.start(
      () => {
        throw new Error("broken");
      },
      () => done++,
      (error) => failures.push(error),
      fake,
    );
    expect([done, String(failures[0])]).toEqual([0, "Error: broken"]);
  });
});
