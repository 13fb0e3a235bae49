import { describe, expect, it } from "vitest";
import type { GraphData, GraphEdge, GraphNode } from "../../core/types";
import {
  computeDrawing,
  labelColorFor,
  nodeSize,
  pathBarText,
  premultiplied,
  startPosition,
  statusLineParts,
  tooltipPosition,
  withOpacity,
  type DrawingInputs,
} from "./drawing";

const node = (
  id: string,
  noteType = "note",
  linkCount = 1,
  label = id.toUpperCase(),
): GraphNode => ({
  id,
  label,
  noteType,
  linkCount,
  domains: [],
});
const edge = (
  source: string,
  target: string,
  relation: GraphEdge["relation"] = "links_to",
): GraphEdge => ({
  source,
  target,
  relation,
});

const inputs = (overrides: Partial<DrawingInputs> = {}): DrawingInputs => ({
  activeNoteId: null,
  filter: "",
  showOrphans: true,
  pathMode: "off",
  path: [],
  pathStartId: null,
  pathEndId: null,
  nodeSize: 5,
  linkThickness: 2,
  showArrows: true,
  ...overrides,
});

// a -> b -> c, b <-> d both ways, a self-loop on e, an orphan o, an alias edge c -> a.
const fixture: GraphData = {
  nodes: [
    node("a"),
    node("b", "concept"),
    node("c", "hub"),
    node("d", "project"),
    node("e"),
    node("o", "note", 0),
  ],
  edges: [
    edge("a", "b"),
    edge("b", "c"),
    edge("b", "d"),
    edge("d", "b"),
    edge("e", "e"),
    edge("c", "a", "alias_of"),
  ],
};

function manyNodes(count: number): GraphData {
  return { nodes: Array.from({ length: count }, (_, i) => node(`n${i}`)), edges: [] };
}

const byId = <T extends { id: string }>(list: T[], id: string) =>
  list.find((item) => item.id === id)!;

describe("computeDrawing", () => {
  it("switches to performance mode above 200 loaded nodes only", () => {
    expect(computeDrawing(manyNodes(200), inputs()).performanceMode).toBe(false);
    expect(computeDrawing(manyNodes(201), inputs()).performanceMode).toBe(true);
  });

  it("hides orphans when asked, while the status line still counts them", () => {
    const drawn = computeDrawing(fixture, inputs({ showOrphans: false }));
    expect(drawn.nodes.map((n) => n.id)).toEqual(["a", "b", "c", "d", "e"]);
    expect(statusLineParts(fixture)).toEqual(["6 nodes", "6 edges", "1 orphan"]);
  });

  it.each([
    [
      "path start beats everything",
      { pathStartId: "a", path: ["a"], activeNoteId: "a" },
      "a",
      "rgba(34, 197, 94, 0.85)",
      1.5,
    ],
    ["path end", { pathEndId: "c", path: ["c"] }, "c", "rgba(239, 68, 68, 0.85)", 1.5],
    [
      "on the path beats active",
      { path: ["b"], activeNoteId: "b" },
      "b",
      "rgba(251, 191, 36, 0.85)",
      1.5,
    ],
    ["active note", { activeNoteId: "d" }, "d", "rgba(34, 197, 94, 0.85)", 1.5],
    ["type colour", {}, "b", "rgba(14, 165, 233, 0.7)", 1],
    ["orphan keeps its type fill", {}, "o", "rgba(139, 92, 246, 0.7)", 1],
  ] as const)("colours: %s", (_name, overrides, id, fill, lineWidth) => {
    const drawn = byId(computeDrawing(fixture, inputs(overrides)).nodes, id);
    expect([drawn.fill, drawn.lineWidth]).toEqual([fill, lineWidth]);
  });

  it("gives orphans a red, dashed outline outside performance mode", () => {
    const orphan = byId(computeDrawing(fixture, inputs()).nodes, "o");
    expect([orphan.stroke, orphan.dashed]).toEqual(["rgba(239, 68, 68, 0.3)", true]);
  });

  it("dims by filter and by a shown path", () => {
    const filtered = computeDrawing(fixture, inputs({ filter: "b" }));
    expect(filtered.nodes.map((n) => [n.id, n.opacity])).toEqual([
      ["a", 0.15],
      ["b", 1],
      ["c", 0.15],
      ["d", 0.15],
      ["e", 0.15],
      ["o", 0.15],
    ]);
    const nothing = computeDrawing(fixture, inputs({ filter: "zzz" }));
    expect(nothing.nodes.every((n) => n.opacity === 0.15)).toBe(true);
    const path = computeDrawing(fixture, inputs({ pathMode: "showing", path: ["a", "b", "c"] }));
    expect(path.nodes.filter((n) => n.opacity === 1).map((n) => n.id)).toEqual(["a", "b", "c"]);
  });

  it("sets edge opacities by path and filter", () => {
    const shown = computeDrawing(fixture, inputs({ pathMode: "showing", path: ["a", "b", "c"] }));
    expect(shown.edges.map((e) => [e.key, e.opacity, e.onPath])).toEqual([
      ["0", 1, true],
      ["1", 1, true],
      ["2", 0.05, false],
      ["3", 0.05, false],
      ["4", 0.05, false],
      ["5", 0.05, false],
    ]);
    // "No path found": mode showing with an empty path gives every edge 0.6.
    const none = computeDrawing(fixture, inputs({ pathMode: "showing", path: [] }));
    expect(new Set(none.edges.map((e) => e.opacity))).toEqual(new Set([0.6]));
    const filtered = computeDrawing(fixture, inputs({ filter: "b" }));
    expect(filtered.edges.map((e) => e.opacity)).toEqual([0.6, 0.6, 0.6, 0.6, 0.6, 0.6]);
  });

  it("widens path edges and draws arrows except for aliases and in performance mode", () => {
    const drawn = computeDrawing(fixture, inputs({ pathMode: "showing", path: ["a", "b"] }));
    expect(drawn.edges[0].width).toBeCloseTo(0.6 + 0.5);
    expect(drawn.edges[1].width).toBeCloseTo(0.6);
    expect(drawn.edges.map((e) => e.arrow)).toEqual([true, true, true, true, true, false]);
    expect(drawn.edges[5]).toMatchObject({ color: "rgba(251, 191, 36, 0.25)", dashed: true });
    const big: GraphData = { nodes: manyNodes(201).nodes, edges: [edge("n0", "n1")] };
    expect(computeDrawing(big, inputs()).edges[0].arrow).toBe(false);
  });

  it("bends the two directions of a pair apart and leaves single edges and self-loops straight", () => {
    const drawn = computeDrawing(fixture, inputs());
    // A bend is relative to the edge's own direction: seen from b towards d, b->d bends by its
    // curvature and d->b by the negated one; the two must land on opposite sides.
    const fromB = [drawn.edges[2].curvature, -drawn.edges[3].curvature];
    expect(fromB[0]).not.toBe(0);
    expect(fromB[0]).toBeCloseTo(-fromB[1]);
    expect([drawn.edges[0].curvature, drawn.edges[4].curvature]).toEqual([0, 0]);
  });

  it("bends three edges of one pair apart, seen from one end, whatever their order", () => {
    const nodes = [node("a"), node("b"), node("c")];
    const drawn = computeDrawing(
      { nodes, edges: [edge("a", "b"), edge("b", "c"), edge("b", "a"), edge("a", "b")] },
      inputs(),
    );
    const fromA = [drawn.edges[0].curvature, -drawn.edges[2].curvature, drawn.edges[3].curvature];
    expect(new Set(fromA).size).toBe(3);
    expect(fromA).not.toContain(0);
    expect(drawn.edges[1].curvature).toBe(0);
  });

  it("skips edges whose ends are not drawn and labels nodes by id when the title is empty", () => {
    const data: GraphData = { nodes: [node("x", "note", 1, "")], edges: [edge("x", "missing")] };
    const drawn = computeDrawing(data, inputs());
    expect(drawn.edges).toEqual([]);
    expect(drawn.nodes[0].label).toBe("x");
  });
});

describe("drawing helpers", () => {
  it.each([
    [0, 5, false, 6],
    [100, 5, false, 9],
    [100, 10, false, 12],
    [0, 1, false, 4],
    [0, 5, true, 4.8],
    [100, 10, true, 8],
    [0, 1, true, 3],
  ])(
    "node size with %i links at setting %i (performance %s) is %f",
    (links, setting, perf, size) => {
      expect(nodeSize(links, setting, perf)).toBeCloseTo(size);
    },
  );

  it("places start positions around the centre within the rule's band", () => {
    const p = startPosition(0, 4, 800, 600, () => 0);
    expect(p).toEqual({ x: 400 + 600 * 0.35 * 0.1, y: 300 });
    const q = startPosition(1, 4, 800, 600, () => 0.999);
    expect(q.x).toBeCloseTo(400);
    expect(q.y).toBeGreaterThan(300 + 600 * 0.35 * 0.39);
  });

  it("multiplies alpha", () => {
    expect(withOpacity("rgba(14, 165, 233, 0.7)", 0.15)).toBe("rgba(14, 165, 233, 0.105)");
    expect(withOpacity("#ffffff", 0.5)).toBe("rgba(255, 255, 255, 0.5)");
    expect(withOpacity("rgba(1, 2, 3, 0.5)", 1)).toBe("rgba(1, 2, 3, 0.5)");
  });

  // The renderer blends premultiplied colours: a dimmed colour must carry darker channels, or
  // it draws as bright as the undimmed one.
  it.each([
    ["rgba(139, 92, 246, 0.15)", "rgba(21, 14, 37, 0.15)"],
    ["rgba(161, 161, 170, 0.12)", "rgba(19, 19, 20, 0.12)"],
    ["rgba(34, 197, 94, 1)", "rgba(34, 197, 94, 1)"],
    ["#1f2937", "#1f2937"],
  ])("premultiplies %s for the renderer", (color, expected) => {
    expect(premultiplied(color)).toBe(expected);
  });

  it.each([
    ["", "#e5e7eb"],
    ["rgba(15, 15, 20, 1)", "#e5e7eb"],
    ["#0f0f14", "#e5e7eb"],
    ["#f8f9fc", "#1f2937"],
    ["rgb(248 249 252)", "#1f2937"],
  ])("label colour for background %j", (background, color) => {
    expect(labelColorFor(background)).toBe(color);
  });

  it("keeps the tooltip inside the container", () => {
    expect(tooltipPosition(10, 20, 1000)).toEqual({ left: 22, top: 10 });
    expect(tooltipPosition(990, 400, 1000)).toEqual({ left: 850, top: 350 });
    expect(tooltipPosition(100, 100, null)).toEqual({ left: 50, top: 50 });
  });

  it.each([
    ["off", false, [], null, null, ""],
    ["selecting", false, [], null, null, "Click on start node"],
    ["selecting", false, [], "A", null, "Select end node (from: A)"],
    ["selecting", true, [], "A", "B", "Finding path..."],
    ["showing", false, ["a", "b"], "A", "B", "Path: A → 0 hops → B"],
    ["showing", false, ["a", "b", "c"], "A", "C", "Path: A → 1 hops → C"],
    ["showing", false, [], "A", null, "No path found between A and ?"],
  ] as const)("path bar in %s", (mode, finding, path, start, end, text) => {
    expect(pathBarText(mode, finding, path, start, end)).toBe(text);
  });
});
