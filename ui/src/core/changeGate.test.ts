import { describe, expect, it } from "vitest";
import { createEffect, createRoot, createSignal } from "solid-js";
import { createChangeGate } from "./changeGate";

describe("change gate", () => {
  it("passes notifications at once when not held", () => {
    const gate = createChangeGate();
    const heard: string[] = [];
    gate.notify(() => heard.push("a"));
    expect(heard).toEqual(["a"]);
  });

  it("keeps each distinct notification until the last hold is released, then runs them in one batch", () => {
    const gate = createChangeGate();
    const [a, setA] = createSignal(0);
    const [b, setB] = createSignal(0);
    const bumpA = () => setA((v) => v + 1);
    const bumpB = () => setB((v) => v + 1);
    const seen: string[] = [];
    const dispose = createRoot((d) => {
      createEffect(() => seen.push(`${a()} ${b()}`));
      return d;
    });
    const outer = gate.hold();
    const inner = gate.hold();
    gate.notify(bumpA);
    gate.notify(bumpB);
    gate.notify(bumpA);
    inner();
    inner();
    expect(seen).toEqual(["0 0"]);
    outer();
    expect(seen).toEqual(["0 0", "1 1"]);
    gate.notify(bumpA);
    dispose();
    expect(seen).toEqual(["0 0", "1 1", "2 1"]);
  });
});
