import { describe, expect, it } from "vitest";
import { NodePicker, type PickingView } from "./nodePicker";

// Framed coordinates are viewport pixels scaled by 1/100, and sizes are drawn as given.
function view(nodes: Record<string, { x: number; y: number; size: number; hidden?: boolean }>) {
  const picking: PickingView = {
    nodeIds: () => Object.keys(nodes),
    displayData: (id) => nodes[id],
    viewportToFramed: (p) => ({ x: p.x / 100, y: p.y / 100 }),
    framedToViewport: (p) => ({ x: p.x * 100, y: p.y * 100 }),
    scaleSize: (size) => size,
  };
  return picking;
}

describe("NodePicker", () => {
  it("answers the last drawn node whose disc holds the point", () => {
    const nodes = {
      a: { x: 1, y: 1, size: 10 },
      b: { x: 1.05, y: 1, size: 10 },
      far: { x: 5, y: 5, size: 4 },
      hidden: { x: 3, y: 3, size: 10, hidden: true },
    };
    const picker = new NodePicker(view(nodes));
    const cases: [{ x: number; y: number }, string | null][] = [
      [{ x: 100, y: 100 }, "b"],
      [{ x: 92, y: 100 }, "a"],
      [{ x: 114, y: 100 }, "b"],
      [{ x: 116, y: 100 }, null],
      [{ x: 500, y: 503 }, "far"],
      [{ x: 500, y: 505 }, null],
      [{ x: 300, y: 300 }, null],
      [{ x: -1000, y: 2000 }, null],
    ];
    for (const [point, expected] of cases)
      expect([point, picker.pick(point)]).toEqual([point, expected]);
  });

  it("follows moved nodes once told, and answers nothing without nodes", () => {
    const nodes: Record<string, { x: number; y: number; size: number }> = {
      a: { x: 1, y: 1, size: 5 },
      b: { x: 9, y: 9, size: 5 },
    };
    const picker = new NodePicker(view(nodes));
    expect(picker.pick({ x: 100, y: 100 })).toBe("a");
    nodes.a = { x: 2, y: 8, size: 5 };
    picker.invalidate();
    expect([picker.pick({ x: 100, y: 100 }), picker.pick({ x: 200, y: 800 })]).toEqual([null, "a"]);
    expect(new NodePicker(view({})).pick({ x: 0, y: 0 })).toBeNull();
  });
});
