import { afterEach, describe, expect, it, vi } from "vitest";
import { EventBus } from "./eventBus";

afterEach(() => vi.restoreAllMocks());

describe("one-shot handlers", () => {
  it.each([
    ["emit, emit", ["emit", "emit"]],
    ["emitSync, emit", ["emitSync", "emit"]],
    ["emit, emitSync", ["emit", "emitSync"]],
  ] as const)("run on the first emission only (%s); off does not remove them", async (_n, ways) => {
    const bus = new EventBus();
    const calls: unknown[] = [];
    const handler = (p: unknown) => void calls.push(p);
    bus.once("x", handler);
    bus.off("x", handler);
    for (const [i, way] of ways.entries()) {
      if (way === "emit") await bus.emit("x", i);
      else bus.emitSync("x", i);
    }
    expect(calls).toEqual([0]);
    expect(bus.hasListeners("x")).toBe(false);
  });

  it("a one-shot that re-emits its event synchronously runs once", () => {
    const bus = new EventBus();
    let runs = 0;
    bus.once("again", () => {
      runs++;
      bus.emitSync("again");
    });
    bus.emitSync("again");
    expect(runs).toBe(1);
  });

  it("a one-shot added during an emission belongs to the next one", async () => {
    const bus = new EventBus();
    const calls: string[] = [];
    bus.on("e", () => {
      bus.once("e", () => void calls.push("late"));
    });
    await bus.emit("e");
    expect(calls).toEqual([]);
    await bus.emit("e");
    expect(calls).toEqual(["late"]);
  });

  it("unsubscribe removes from the set it was added to", () => {
    const bus = new EventBus();
    const h = vi.fn();
    bus.on("e", h);
    const sub = bus.once("e", h);
    expect(bus.listenerCount("e")).toBe(2);
    sub.unsubscribe();
    bus.emitSync("e");
    expect(h).toHaveBeenCalledTimes(1);
    expect(bus.listenerCount("e")).toBe(1);
  });
});

describe("emission", () => {
  it("emit starts every handler before awaiting and contains failures", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const bus = new EventBus();
    const order: string[] = [];
    let release!: () => void;
    bus.on("e", async () => {
      order.push("slow start");
      await new Promise<void>((r) => (release = r));
      order.push("slow end");
    });
    bus.on("e", () => {
      throw new Error("boom");
    });
    bus.on("e", async () => {
      order.push("fast");
      throw new Error("later boom");
    });
    const done = bus.emit("e", 1);
    expect(order).toEqual(["slow start", "fast"]);
    release();
    await expect(done).resolves.toBeUndefined();
    expect(order).toEqual(["slow start", "fast", "slow end"]);
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      "Error in event handler for e:",
      "Error in event handler for e:",
    ]);
  });

  it("emitSync calls lasting then one-shot handlers in order and logs async rejections", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const bus = new EventBus();
    const order: string[] = [];
    bus.once("e", () => void order.push("once"));
    bus.on("e", () => void order.push("a"));
    bus.on("e", async () => {
      order.push("b");
      throw new Error("rejected");
    });
    bus.emitSync("e");
    expect(order).toEqual(["a", "b", "once"]);
    await Promise.resolve();
    expect(error).toHaveBeenCalledTimes(1);
  });

  it("removeAllListeners drops one event or all", () => {
    const bus = new EventBus();
    bus.on("a", () => {});
    bus.once("a", () => {});
    bus.on("b", () => {});
    bus.removeAllListeners("a");
    expect([bus.listenerCount("a"), bus.listenerCount("b")]).toEqual([0, 1]);
    bus.removeAllListeners();
    expect(bus.hasListeners("b")).toBe(false);
  });
});
