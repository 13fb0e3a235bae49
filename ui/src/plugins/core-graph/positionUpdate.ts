// Moves the drawn nodes to the positions in their graph attributes without the renderer's full
// re-indexing. A full pass rebuilds every per-item index (a string-keyed table per node and per
// edge), reallocates every program's buffer and fills its label grid, which the label layer
// makes unused: at fifty thousand notes that cost a second or more for each set of layout
// positions. Only positions change here, so the frame is worked out again from them, and each
// node's and edge's data is written again where it already stands in its program's buffer,
// with the fingerprint it already has; the programs then upload their buffers before the next
// frame.
import type Sigma from "sigma";
import type Graph from "graphology-types";
import type { Attributes } from "graphology-types";
import { createNormalizationFunction } from "sigma/utils";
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

// Where each drawn item stands in the renderer's indexes, read once after each re-indexing:
// the per-item tables are string-keyed and large, and a layout sends many sets of positions
// between two re-indexings. Only the data objects are looked up at each move, since a
// restyle replaces them.
interface Places {
  graph: unknown;
  nodeIds: string[];
  nodeAttributes: Attributes[];
  nodeFingerprints: Int32Array;
  nodeSlots: Int32Array;
  edgeIds: string[];
  sources: Int32Array;
  targets: Int32Array;
  edgeFingerprints: Int32Array;
  edgeSlots: Int32Array;
}

/** Writes the graph's current node positions into the renderer's drawing. */
export class PositionUpdate<N extends Attributes, E extends Attributes> {
  private places: Places | null = null;

  constructor(private readonly sigma: Sigma<N, E>) {}

  // The renderer re-indexed its drawing (or took another graph): the places are read again.
  invalidate(): void {
    this.places = null;
  }

  // Rewrites every node and edge with the new positions and schedules a frame. Returns false
  // when the drawing is not in a state this can update (a re-indexing is already due, or an
  // item was never indexed): the caller then asks for a full re-indexing.
  move(): boolean {
    const state = this.sigma as unknown as RendererState;
    if (state.needToProcess || !state.settings.autoRescale || state.settings.zIndex) return false;
    const graph = this.sigma.getGraph();
    if (this.places?.graph !== graph) this.places = readPlaces(graph as unknown as Graph, state);
    const places = this.places;
    if (places === null) return false;

    const attributes = places.nodeAttributes;
    const count = attributes.length;
    let minX = Infinity;
    let maxX = -Infinity;
    let minY = Infinity;
    let maxY = -Infinity;
    for (let i = 0; i < count; i++) {
      const { x, y } = attributes[i] as { x: number; y: number };
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
    // The extent the renderer's own indexing gives an empty graph.
    state.nodeExtent =
      count === 0
        ? { x: [0, 1], y: [0, 1] }
        : {
            x: [minX, maxX],
            y: [minY, maxY],
          };
    const normalise = createNormalizationFunction(state.customBBox ?? state.nodeExtent);
    state.normalizationFunction = normalise;

    // A missing data object stops the update; what was written by then is written again by the
    // full re-indexing that follows.
    const nodeCache = state.nodeDataCache;
    const nodePrograms = state.nodePrograms;
    const drawn: RendererState["nodeDataCache"][string][] = new Array(count);
    for (let i = 0; i < count; i++) {
      const data = nodeCache[places.nodeIds[i]];
      if (data === undefined) return this.stale();
      const at = attributes[i] as { x: number; y: number };
      data.x = at.x;
      data.y = at.y;
      normalise.applyTo(data);
      nodePrograms[data.type].process(places.nodeFingerprints[i], places.nodeSlots[i], data);
      drawn[i] = data;
    }
    const edgeCache = state.edgeDataCache;
    const edgePrograms = state.edgePrograms;
    const { edgeIds, sources, targets, edgeFingerprints, edgeSlots } = places;
    for (let i = 0; i < edgeIds.length; i++) {
      const data = edgeCache[edgeIds[i]];
      if (data === undefined) return this.stale();
      edgePrograms[data.type].process(
        edgeFingerprints[i],
        edgeSlots[i],
        drawn[sources[i]],
        drawn[targets[i]],
        data,
      );
    }
    this.sigma.scheduleRender();
    return true;
  }

  private stale(): false {
    this.places = null;
    return false;
  }
}

function readPlaces(graph: Graph, state: RendererState): Places | null {
  const nodeIds = graph.nodes();
  const index = new Map<string, number>();
  const nodeFingerprints = new Int32Array(nodeIds.length);
  const nodeSlots = new Int32Array(nodeIds.length);
  const nodeAttributes: Attributes[] = new Array(nodeIds.length);
  for (let i = 0; i < nodeIds.length; i++) {
    const id = nodeIds[i];
    const fingerprint = state.nodeIndices[id];
    const slot = state.nodeProgramIndex[id];
    if (fingerprint === undefined || slot === undefined) return null;
    index.set(id, i);
    nodeFingerprints[i] = fingerprint;
    nodeSlots[i] = slot;
    nodeAttributes[i] = graph.getNodeAttributes(id);
  }
  const size = graph.size;
  const edgeIds: string[] = new Array(size);
  const sources = new Int32Array(size);
  const targets = new Int32Array(size);
  const edgeFingerprints = new Int32Array(size);
  const edgeSlots = new Int32Array(size);
  let complete = true;
  let i = 0;
  graph.forEachEdge((edge, _attributes, source, target) => {
    const fingerprint = state.edgeIndices[edge];
    const slot = state.edgeProgramIndex[edge];
    if (fingerprint === undefined || slot === undefined) complete = false;
    edgeIds[i] = edge;
    sources[i] = index.get(source)!;
    targets[i] = index.get(target)!;
    edgeFingerprints[i] = fingerprint;
    edgeSlots[i] = slot;
    i++;
  });
  if (!complete) return null;
  return {
    graph,
    nodeIds,
    nodeAttributes,
    nodeFingerprints,
    nodeSlots,
    edgeIds,
    sources,
    targets,
    edgeFingerprints,
    edgeSlots,
  };
}
