// The graph's force-directed layout: the simulation and its parameters, shared by the page
// (small graphs) and the layout worker (large ones).
import {
  forceCenter,
  forceCollide,
  forceLink,
  forceManyBody,
  forceSimulation,
  type Simulation,
  type SimulationLinkDatum,
  type SimulationNodeDatum,
} from "d3-force";

export interface LayoutParams {
  centerForce: number;
  repelForce: number;
  linkForce: number;
  linkDistance: number;
  performanceMode: boolean;
}

/** Nodes by index, links as pairs of node indices; positions in graph units around the origin. */
export interface LayoutInput {
  xs: Float64Array;
  ys: Float64Array;
  links: Uint32Array; // source0, target0, source1, target1, ...
}

export interface LayoutNode extends SimulationNodeDatum {
  index: number;
}

export const ALPHA_DECAY = 0.08;
export const ALPHA_MIN = 0.01;

export function maxIterations(performanceMode: boolean): number {
  return performanceMode ? 100 : 250;
}

export function createLayoutSimulation(
  input: LayoutInput,
  params: LayoutParams,
): Simulation<LayoutNode, SimulationLinkDatum<LayoutNode>> {
  const nodes: LayoutNode[] = Array.from(input.xs, (x, index) => ({
    index,
    x,
    y: input.ys[index],
  }));
  const links: SimulationLinkDatum<LayoutNode>[] = [];
  for (let i = 0; i + 1 < input.links.length; i += 2) {
    links.push({ source: input.links[i], target: input.links[i + 1] });
  }
  const distance = params.linkDistance * (params.performanceMode ? 0.7 : 1);
  return forceSimulation(nodes)
    .force("charge", forceManyBody<LayoutNode>().strength(-(params.repelForce * 200 + 50)))
    .force(
      "link",
      forceLink<LayoutNode, SimulationLinkDatum<LayoutNode>>(links)
        .strength(params.linkForce * 0.5)
        .distance(distance),
    )
    .force("center", forceCenter<LayoutNode>(0, 0).strength(params.centerForce))
    .force("collide", forceCollide<LayoutNode>(20).strength(0.7))
    .alpha(1)
    .alphaDecay(ALPHA_DECAY)
    .alphaMin(ALPHA_MIN)
    .velocityDecay(0.5)
    .stop();
}

/** Copies the simulation's positions into the two arrays. */
export function readPositions(
  simulation: Simulation<LayoutNode, SimulationLinkDatum<LayoutNode>>,
  xs: Float64Array,
  ys: Float64Array,
): void {
  for (const node of simulation.nodes()) {
    xs[node.index] = node.x ?? 0;
    ys[node.index] = node.y ?? 0;
  }
}

/** Messages between the view and the layout worker. */
export type LayoutRequest =
  | { type: "start"; jobId: number; input: LayoutInput; params: LayoutParams }
  | { type: "stop"; jobId: number };

export interface LayoutProgress {
  type: "positions";
  jobId: number;
  xs: Float64Array;
  ys: Float64Array;
  done: boolean;
}
