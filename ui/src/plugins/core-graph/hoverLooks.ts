// The looks a hover gives: the hovered node larger and bright, its neighbours and the edges
// that touch it highlighted, everything else dimmed (in performance mode the hover overlay
// dims the rest instead). Reducers of the renderer: they complete its copy of an item's data.
import type { EdgeDisplayData, NodeDisplayData } from "sigma/types";
import type { RendererOptions } from "./graphRenderer";
import {
  DIM_EDGE,
  DIM_FILL,
  DIM_STROKE,
  edgeType,
  HIGHLIGHT_EDGE,
  HIGHLIGHT_STROKE,
  HOVER_FILL,
  HOVER_STROKE,
  type EdgeAttributes,
  type NodeAttributes,
} from "./rendererLooks";

export interface HoverState {
  node: string;
  neighbours: Set<string>;
  edges: Set<string>;
}

// The edges around a node, as far as hovering it needs them.
interface EdgesAround {
  forEachEdge(
    node: string,
    callback: (key: string, attributes: unknown, source: string, target: string) => void,
  ): void;
}

export function hoverOf(graph: EdgesAround, node: string): HoverState {
  const neighbours = new Set<string>();
  const edges = new Set<string>();
  graph.forEachEdge(node, (key, _attributes, source, target) => {
    edges.add(key);
    neighbours.add(source === node ? target : source);
  });
  return { node, neighbours, edges };
}

export function hoverNodeLook(
  node: string,
  data: NodeAttributes & NodeDisplayData,
  hover: HoverState | null,
  options: RendererOptions,
  labelSize: number,
): Partial<NodeDisplayData> {
  data.labelWeight = 500;
  if (hover === null) return data;
  if (node === hover.node) {
    data.size *= 1.5;
    data.color = HOVER_FILL;
    data.borderColor = HOVER_STROKE;
    data.borderSize = Math.min(0.5, 2 / data.size);
    data.labelColor = options.labelColor;
    data.labelSize = 11;
    data.labelWeight = 600;
  } else if (hover.neighbours.has(node)) {
    data.color = HOVER_FILL;
    data.borderColor = HIGHLIGHT_STROKE;
    data.borderSize = Math.min(0.5, 2 / data.size);
    data.labelColor = options.labelColor;
    data.labelSize = labelSize;
    data.highlighted = true;
  } else if (!options.performanceMode) {
    data.color = DIM_FILL;
    data.borderColor = DIM_STROKE;
    data.labelColor = "transparent";
  }
  return data;
}

export function hoverEdgeLook(
  edge: string,
  data: EdgeAttributes & EdgeDisplayData,
  hover: HoverState | null,
  options: RendererOptions,
): Partial<EdgeDisplayData> {
  if (hover === null || options.performanceMode) return data;
  const curved = data.curvature !== 0;
  if (hover.edges.has(edge)) {
    data.color = HIGHLIGHT_EDGE;
    data.size = Math.max(1, options.linkThickness * 0.4);
    data.type = edgeType(curved, options.showArrows);
  } else {
    data.color = DIM_EDGE;
    data.size = 0.3;
    data.type = edgeType(curved, false);
  }
  return data;
}
