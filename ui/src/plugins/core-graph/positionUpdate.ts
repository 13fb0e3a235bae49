// Moves the drawn nodes to the positions in their graph attributes without the renderer's full
// re-indexing. A full pass rebuilds every per-item index (a string-keyed table per node and per
// edge), reallocates every program's buffer and fills its label grid, which the label layer
// makes unused: at fifty thousand notes that cost a second or more for each set of layout
// positions. Only positions change here, so the frame is worked out again from them, and each
// node's and edge's data is written again where it already stands in its program's buffer,
// with the fingerprint it already has; the programs then upload their buffers before the next
// frame.
import type Sigma from "sigma";
import type { Attributes } from "graphology-types";
import { createNormalizationFunction, graphExtent } from "sigma/utils";
import type { NormalizationFunction } from "sigma/utils";

type Extent = { x: [number, number]; y: [number, number] };

interface ItemProgram {
  process(fingerprint: number, position: number, a: unknown, b?: unknown, c?: unknown): void;
}

// The parts of the renderer's private state a full re-indexing keeps up to date, which this
// update keeps as a re-indexing would leave them.
interface RendererState {
  needToProcess: boolean;
  settings: { autoRescale: boolean; zIndex: boolean };
  nodeExtent: Extent;
  customBBox: Extent | null;
  normalizationFunction: NormalizationFunction;
  nodeDataCache: Record<string, { x: number; y: number; type: string }>;
  edgeDataCache: Record<string, { type: string }>;
  nodeIndices: Record<string, number>;
  edgeIndices: Record<string, number>;
  nodeProgramIndex: Record<string, number>;
  edgeProgramIndex: Record<string, number>;
  nodePrograms: Record<string, ItemProgram>;
  edgePrograms: Record<string, ItemProgram>;
}

// Writes the graph's current node positions into the renderer's drawing and schedules a frame.
// Returns false when the drawing is not in a state this can update (a re-indexing is already
// due, or a node or edge was never indexed): the caller then asks for a full re-indexing.
export function movePositions<N extends Attributes, E extends Attributes>(
  sigma: Sigma<N, E>,
): boolean {
  const state = sigma as unknown as RendererState;
  if (state.needToProcess || !state.settings.autoRescale || state.settings.zIndex) return false;
  const graph = sigma.getGraph();
  const nodes = state.nodeDataCache;
  const nodeIndices = state.nodeIndices;
  const nodeSlots = state.nodeProgramIndex;
  const edges = state.edgeDataCache;
  const edgeIndices = state.edgeIndices;
  const edgeSlots = state.edgeProgramIndex;
  const nodePrograms = state.nodePrograms;
  const edgePrograms = state.edgePrograms;
  state.nodeExtent = graphExtent(graph);
  const normalise = createNormalizationFunction(state.customBBox ?? state.nodeExtent);
  state.normalizationFunction = normalise;
  // An item the renderer never indexed stops the update; what was written by then is written
  // again by the full re-indexing that follows.
  let complete = true;
  graph.forEachNode((node, attributes) => {
    const data = nodes[node];
    const slot = nodeSlots[node];
    if (data === undefined || slot === undefined) {
      complete = false;
      return;
    }
    data.x = attributes.x as number;
    data.y = attributes.y as number;
    normalise.applyTo(data);
    nodePrograms[data.type].process(nodeIndices[node], slot, data);
  });
  if (!complete) return false;
  graph.forEachEdge((edge, _attributes, source, target) => {
    const data = edges[edge];
    const slot = edgeSlots[edge];
    if (!complete || data === undefined || slot === undefined) {
      complete = false;
      return;
    }
    edgePrograms[data.type].process(edgeIndices[edge], slot, nodes[source], nodes[target], data);
  });
  if (!complete) return false;
  sigma.scheduleRender();
  return true;
}
