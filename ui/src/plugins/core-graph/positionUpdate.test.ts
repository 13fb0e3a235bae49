import { MultiDirectedGraph } from "graphology";
import type Sigma from "sigma";
import { describe, expect, it, vi } from "vitest";
import { PositionUpdate } from "./positionUpdate";

type Call = { fingerprint: number; slot: number; items: unknown[] };

// A renderer as a full re-indexing left it: three nodes and two edges, each with a fingerprint
// and a slot in its program's buffer (slots out of graph order), drawn at their old positions.
function indexedRenderer() {
  const graph = new MultiDirectedGraph();
  graph.addNode("a", { x: 0, y: 0 });
  graph.addNode("b", { x: 1, y: 0 });
  graph.addNode("c", { x: 1, y: 1 });
  graph.addEdgeWithKey("ab", "a", "b");
  graph.addEdgeWithKey("bc", "b", "c");
  const nodeCalls: Call[] = [];
  const edgeCalls: Call[] = [];
  const program = (calls: Call[]) => ({
    process: (fingerprint: number, slot: number, ...items: unknown[]) =>
      calls.push({ fingerprint, slot, items: items.map((item) => ({ ...(item as object) })) }),
  });
  const state = {
    needToProcess: false,
    settings: { autoRescale: true, zIndex: false },
    nodeExtent: { x: [0, 1], y: [0, 1] },
    customBBox: null as { x: [number, number]; y: [number, number] } | null,
    normalizationFunction: null,
    nodeDataCache: {
      a: { x: 0, y: 0, size: 3, type: "bordered" },
      b: { x: 1, y: 0, size: 4, type: "bordered" },
      c: { x: 1, y: 1, size: 5, type: "bordered" },
    } as Record<string, { x: number; y: number; size: number; type: string }>,
    edgeDataCache: {
      ab: { type: "line", color: "#111" },
      bc: { type: "curved", color: "#222" },
    } as Record<string, { type: string; color: string }>,
    nodeIndices: { a: 1, b: 2, c: 3 } as Record<string, number>,
    edgeIndices: { ab: 4, bc: 5 } as Record<string, number>,
    nodeProgramIndex: { a: 2, b: 0, c: 1 } as Record<string, number>,
    edgeProgramIndex: { ab: 0, bc: 0 } as Record<string, number>,
    nodePrograms: { bordered: program(nodeCalls) },
    edgePrograms: { line: program(edgeCalls), curved: program(edgeCalls) },
    scheduleRender: vi.fn(),
    getGraph: () => graph,
  };
  const sigma = state as unknown as Sigma;
  return { graph, state, sigma, nodeCalls, edgeCalls };
}

// The layout moved the nodes to a 40 by 40 square around (10, 10).
function moveToSquare(graph: MultiDirectedGraph) {
  graph.mergeNodeAttributes("a", { x: -10, y: -10 });
  graph.mergeNodeAttributes("b", { x: 30, y: -10 });
  graph.mergeNodeAttributes("c", { x: 30, y: 30 });
}

describe("PositionUpdate", () => {
  it("rewrites each node and edge in its own slot, framed to the new extent, keeping looks", () => {
    const { graph, state, sigma, nodeCalls, edgeCalls } = indexedRenderer();
    moveToSquare(graph);
    expect(new PositionUpdate(sigma).move()).toBe(true);

    expect(state.nodeExtent).toEqual({ x: [-10, 30], y: [-10, 30] });
    const node = (fingerprint: number, slot: number, x: number, y: number, size: number) => ({
      fingerprint,
      slot,
      items: [{ x, y, size, type: "bordered" }],
    });
    expect(nodeCalls).toEqual([node(1, 2, 0, 0, 3), node(2, 0, 1, 0, 4), node(3, 1, 1, 1, 5)]);
    expect(state.nodeDataCache.c).toMatchObject({ x: 1, y: 1 });
    expect(edgeCalls).toEqual([
      {
        fingerprint: 4,
        slot: 0,
        items: [state.nodeDataCache.a, state.nodeDataCache.b, state.edgeDataCache.ab],
      },
      {
        fingerprint: 5,
        slot: 0,
        items: [state.nodeDataCache.b, state.nodeDataCache.c, state.edgeDataCache.bc],
      },
    ]);
    expect(state.scheduleRender).toHaveBeenCalledOnce();
  });

  it("frames to the box a drag holds in place of the new extent", () => {
    const { graph, state, sigma } = indexedRenderer();
    state.customBBox = { x: [-10, 70], y: [-10, 70] };
    moveToSquare(graph);
    expect(new PositionUpdate(sigma).move()).toBe(true);
    expect(state.nodeDataCache.a).toMatchObject({ x: 0, y: 0 });
    expect(state.nodeDataCache.c).toMatchObject({ x: 0.5, y: 0.5 });
  });

  it("writes the data objects a restyle replaced, and reads the places again after a re-indexing", () => {
    const { graph, state, sigma, nodeCalls } = indexedRenderer();
    const update = new PositionUpdate(sigma);
    expect(update.move()).toBe(true);
    state.nodeDataCache.b = { x: 0, y: 0, size: 9, type: "bordered" };
    state.nodeProgramIndex = { a: 0, b: 1, c: 2 };
    state.nodeIndices = { a: 7, b: 8, c: 9 };
    moveToSquare(graph);
    nodeCalls.length = 0;
    expect(update.move()).toBe(true);
    expect(nodeCalls[1]).toEqual({
      fingerprint: 2,
      slot: 0,
      items: [{ x: 1, y: 0, size: 9, type: "bordered" }],
    });
    update.invalidate();
    nodeCalls.length = 0;
    expect(update.move()).toBe(true);
    expect(nodeCalls.map(({ fingerprint, slot }) => [fingerprint, slot])).toEqual([
      [7, 0],
      [8, 1],
      [9, 2],
    ]);
  });

  const unfit: [string, (r: ReturnType<typeof indexedRenderer>) => void][] = [
    ["a re-indexing is already due", ({ state }) => (state.needToProcess = true)],
    ["a node was never indexed", ({ graph }) => graph.addNode("new", { x: 5, y: 5 })],
    ["an edge was never indexed", ({ graph }) => graph.addEdgeWithKey("ca", "c", "a")],
  ];
  it.each(unfit)("leaves the frame to a full re-indexing when %s", (_name, change) => {
    const renderer = indexedRenderer();
    change(renderer);
    moveToSquare(renderer.graph);
    expect(new PositionUpdate(renderer.sigma).move()).toBe(false);
    expect(renderer.state.scheduleRender).not.toHaveBeenCalled();
  });
});
