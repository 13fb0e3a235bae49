// The graph view's drawing rules: one pure function from the loaded graph records and the view's
// inputs (active note, filter, path, settings) to styled nodes and edges. The view restyles its
// drawing with this result; positions come from the layout, not from here.
import type { PathMode } from "../../core/hostStores";
import type { GraphData } from "../../core/types";

export interface DrawingInputs {
  activeNoteId: string | null;
  // Lower-cased and trimmed; empty means no filter.
  filter: string;
  showOrphans: boolean;
  pathMode: PathMode;
  path: readonly string[];
  pathStartId: string | null;
  pathEndId: string | null;
  nodeSize: number;
  linkThickness: number;
  showArrows: boolean;
}

export interface DrawnNode {
  id: string;
  label: string;
  noteType: string;
  linkCount: number;
  orphan: boolean;
  size: number;
  fill: string;
  stroke: string;
  lineWidth: number;
  dashed: boolean;
  opacity: number;
}

export interface DrawnEdge {
  // The edge's position in the data's edge list: parallel edges stay distinct.
  key: string;
  source: string;
  target: string;
  relation: string;
  width: number;
  color: string;
  dashed: boolean;
  opacity: number;
  arrow: boolean;
  onPath: boolean;
  // Bend of the edge: 0 draws it straight; parallel edges get distinct bends.
  curvature: number;
}

export interface Drawing {
  nodes: DrawnNode[];
  edges: DrawnEdge[];
  performanceMode: boolean;
}

/** Above this many loaded nodes the view draws lighter and lays out in a worker. */
export const PERFORMANCE_NODE_LIMIT = 200;

export const TYPE_FILL: Readonly<Record<string, string>> = {
  concept: "rgba(14, 165, 233, 0.7)",
  hub: "rgba(251, 191, 36, 0.7)",
  project: "rgba(168, 85, 247, 0.7)",
  note: "rgba(139, 92, 246, 0.7)",
};

export function typeFill(noteType: string): string {
  return TYPE_FILL[noteType] ?? TYPE_FILL.note;
}

const TYPE_STROKE: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(TYPE_FILL).map(([type, fill]) => [type, fill.replace(/0\.7\)$/, "0.3)")]),
);

export function typeStroke(noteType: string): string {
  return TYPE_STROKE[noteType] ?? TYPE_STROKE.note;
}

const START = { fill: "rgba(34, 197, 94, 0.85)", stroke: "rgba(34, 197, 94, 0.4)" };
const END = { fill: "rgba(239, 68, 68, 0.85)", stroke: "rgba(239, 68, 68, 0.4)" };
const ON_PATH = { fill: "rgba(251, 191, 36, 0.85)", stroke: "rgba(251, 191, 36, 0.4)" };
const ACTIVE = START;
const ORPHAN_STROKE = "rgba(239, 68, 68, 0.3)";
const EDGE_COLOR = "rgba(161, 161, 170, 0.12)";
const PATH_EDGE_COLOR = "rgba(251, 191, 36, 0.6)";
const ALIAS_EDGE_COLOR = "rgba(251, 191, 36, 0.25)";
const PARALLEL_CURVATURE_STEP = 0.3;

export function isPerformanceMode(data: GraphData | null): boolean {
  return data !== null && data.nodes.length > PERFORMANCE_NODE_LIMIT;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function nodeSize(linkCount: number, sizeSetting: number, performanceMode: boolean): number {
  const z = sizeSetting * 0.6 + 3;
  const q = Math.min(linkCount * 0.3, 3);
  return performanceMode ? clamp(z * 0.8 + q * 0.5, 3, 8) : clamp(z + q, 4, 12);
}

export function matchesFilter(label: string, filter: string): boolean {
  return filter === "" || label.toLowerCase().includes(filter);
}

// What the drawing needs of the data alone, whatever the inputs: worked out once per loaded
// data, since the view restyles the same data on every keystroke of the filter and every hover
// of the path selection.
interface DataIndex {
  connected: Set<string>;
  orphans: number;
  labels: Map<string, string>;
  curvatures: Float64Array;
}

const dataIndexes = new WeakMap<GraphData, DataIndex>();

function indexOf(data: GraphData): DataIndex {
  let index = dataIndexes.get(data);
  if (index === undefined) {
    const connected = new Set<string>();
    for (const edge of data.edges) {
      connected.add(edge.source);
      connected.add(edge.target);
    }
    const labels = new Map<string, string>();
    let orphans = 0;
    for (const node of data.nodes) {
      labels.set(node.id, node.label !== "" ? node.label : node.id);
      if (!connected.has(node.id)) orphans++;
    }
    index = { connected, orphans, labels, curvatures: parallelCurvatures(data) };
    dataIndexes.set(data, index);
  }
  return index;
}

export function orphanCount(data: GraphData): number {
  return indexOf(data).orphans;
}

// Keys of edges joining two consecutive path notes, in either direction.
function pathSteps(path: readonly string[]): Set<string> {
  const steps = new Set<string>();
  for (let i = 0; i + 1 < path.length; i++) {
    steps.add(`${path[i]}\u0000${path[i + 1]}`);
    steps.add(`${path[i + 1]}\u0000${path[i]}`);
  }
  return steps;
}

// Bends for parallel edges: the edges of one unordered pair spread symmetrically around the
// straight line; an edge running the other way bends with the opposite sign so that both
// directions of a pair never overlap. Most pairs have one edge: only pairs seen twice are
// grouped.
function parallelCurvatures(data: GraphData): Float64Array {
  const curvatures = new Float64Array(data.edges.length);
  const first = new Map<string, number>();
  const groups = new Map<string, number[]>();
  data.edges.forEach((edge, index) => {
    if (edge.source === edge.target) return;
    const pair =
      edge.source < edge.target
        ? `${edge.source}\u0000${edge.target}`
        : `${edge.target}\u0000${edge.source}`;
    const seen = first.get(pair);
    if (seen === undefined) {
      first.set(pair, index);
      return;
    }
    const members = groups.get(pair);
    if (members === undefined) groups.set(pair, [seen, index]);
    else members.push(index);
  });
  for (const members of groups.values()) {
    members.forEach((edgeIndex, rank) => {
      const offset = rank - (members.length - 1) / 2;
      const step = offset === 0 ? 0.5 : offset;
      const edge = data.edges[edgeIndex];
      const sign = edge.source < edge.target ? 1 : -1;
      curvatures[edgeIndex] = sign * step * PARALLEL_CURVATURE_STEP;
    });
  }
  return curvatures;
}

export function computeDrawing(data: GraphData, inputs: DrawingInputs): Drawing {
  const performanceMode = isPerformanceMode(data);
  const { connected, labels, curvatures } = indexOf(data);
  const pathSet = new Set(inputs.path);
  const showingPath = inputs.pathMode === "showing" && inputs.path.length > 0;
  const filtering = inputs.filter !== "";
  // Whether each label matches the filter, asked once per note rather than once per edge end.
  const matching = filtering ? new Set<string>() : null;

  const nodes: DrawnNode[] = [];
  for (const node of data.nodes) {
    const orphan = !connected.has(node.id);
    const label = labels.get(node.id)!;
    const matches = !filtering || matchesFilter(label, inputs.filter);
    if (matches && matching !== null) matching.add(node.id);
    if (orphan && !inputs.showOrphans) continue;

    let fill: string;
    let stroke: string;
    let lineWidth = 1.5;
    if (inputs.pathStartId !== null && node.id === inputs.pathStartId) {
      ({ fill, stroke } = START);
    } else if (inputs.pathEndId !== null && node.id === inputs.pathEndId) {
      ({ fill, stroke } = END);
    } else if (pathSet.has(node.id)) {
      ({ fill, stroke } = ON_PATH);
    } else if (inputs.activeNoteId !== null && node.id === inputs.activeNoteId) {
      ({ fill, stroke } = ACTIVE);
    } else {
      fill = typeFill(node.noteType);
      stroke = orphan ? ORPHAN_STROKE : typeStroke(node.noteType);
      lineWidth = 1;
    }
    const dimmed = !matches || (showingPath && !pathSet.has(node.id));
    nodes.push({
      id: node.id,
      label,
      noteType: node.noteType,
      linkCount: node.linkCount,
      orphan,
      size: nodeSize(node.linkCount, inputs.nodeSize, performanceMode),
      fill,
      stroke,
      lineWidth,
      dashed: orphan && !pathSet.has(node.id) && !performanceMode,
      opacity: dimmed ? 0.15 : 1,
    });
  }

  const steps = pathSteps(showingPath ? inputs.path : []);
  const baseWidth = Math.max(0.3, inputs.linkThickness * 0.3);
  const edges: DrawnEdge[] = [];
  data.edges.forEach((edge, index) => {
    if (!labels.has(edge.source) || !labels.has(edge.target)) return;
    const onPath = steps.size > 0 && steps.has(`${edge.source}\u0000${edge.target}`);
    const alias = edge.relation === "alias_of";
    let opacity: number;
    if (onPath) opacity = 1;
    else if (showingPath) opacity = 0.05;
    else if (
      inputs.pathMode !== "showing" &&
      (matching === null || (matching.has(edge.source) && matching.has(edge.target)))
    )
      opacity = 1;
    else opacity = 0.6;
    edges.push({
      key: String(index),
      source: edge.source,
      target: edge.target,
      relation: edge.relation,
      width: onPath ? baseWidth + 0.5 : baseWidth,
      color: onPath ? PATH_EDGE_COLOR : alias ? ALIAS_EDGE_COLOR : EDGE_COLOR,
      dashed: !onPath && alias && !performanceMode,
      opacity,
      arrow: inputs.showArrows && !performanceMode && !alias,
      onPath,
      curvature: curvatures[index],
    });
  });
  return { nodes, edges, performanceMode };
}

/**
 * Start position of the i-th of n drawn nodes, around the centre of a width x height container.
 */
export function startPosition(
  i: number,
  n: number,
  width: number,
  height: number,
  random: () => number,
): { x: number; y: number } {
  const angle = (i / n) * 2 * Math.PI;
  const distance = Math.min(width, height) * 0.35 * (0.1 + random() * 0.3);
  return { x: width / 2 + Math.cos(angle) * distance, y: height / 2 + Math.sin(angle) * distance };
}

/** Multiplies a colour's alpha by an opacity; colours are "rgba(...)" or "#rrggbb". */
export function withOpacity(color: string, opacity: number): string {
  if (opacity >= 1) return color;
  const rgba = /^rgba\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)\s*\)$/.exec(color);
  if (rgba !== null) {
    const alpha = Math.round(Number(rgba[4]) * opacity * 1000) / 1000;
    return `rgba(${rgba[1]}, ${rgba[2]}, ${rgba[3]}, ${alpha})`;
  }
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (hex !== null) {
    const [r, g, b] = [hex[1], hex[2], hex[3]].map((part) => parseInt(part, 16));
    return `rgba(${r}, ${g}, ${b}, ${opacity})`;
  }
  return color;
}

/**
 * The colour as the WebGL renderer must be given it: its channels already multiplied by its
 * alpha. The renderer blends as for premultiplied colours, so a plain translucent colour
 * would draw as bright as an opaque one and no dimming would show.
 */
export function premultiplied(color: string): string {
  const rgba = /^rgba\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)\s*\)$/.exec(color);
  if (rgba === null) return color;
  const alpha = Number(rgba[4]);
  const channel = (index: number) => Math.round(Number(rgba[index]) * alpha);
  return `rgba(${channel(1)}, ${channel(2)}, ${channel(3)}, ${alpha})`;
}

/**
 * Label colour: light text on a dark page background, dark text otherwise. The background
 * is judged by its brightness when it is a colour this reads (the bundled style sheet may
 * write the dark theme's "rgba(15, 15, 20, 1)" as "#0f0f14"), else by the dark theme's
 * channel values in its text.
 */
export function labelColorFor(backgroundVariable: string): string {
  const value = backgroundVariable.trim();
  const channels = parseColorChannels(value);
  const dark =
    value === "" ||
    (channels !== null
      ? 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2] < 128
      : ["15", "17", "23", "30"].some((part) => value.includes(part)));
  return dark ? "#e5e7eb" : "#1f2937";
}

function parseColorChannels(value: string): [number, number, number] | null {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})([0-9a-f]{2})?$/i.exec(value);
  if (hex !== null) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((d) => d + d).join("") : hex[1];
    return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as [number, number, number];
  }
  const rgb = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i.exec(value);
  return rgb === null ? null : [Number(rgb[1]), Number(rgb[2]), Number(rgb[3])];
}

export function labelFontSize(zoom: number, threshold: number): number {
  return Math.min(12, 10 + (zoom - threshold) * 4);
}

/** Tooltip corner for a pointer at (x, y) inside a container of the given width. */
export function tooltipPosition(
  x: number,
  y: number,
  containerWidth: number | null,
): { left: number; top: number } {
  const width = containerWidth ?? 200;
  return { left: Math.min(x + 12, width - 150), top: Math.max(y - 50, 10) };
}

export function linkCountText(count: number): string {
  return `${count} ${count === 1 ? "link" : "links"}`;
}

export function pathBarText(
  pathMode: PathMode,
  finding: boolean,
  path: readonly string[],
  startLabel: string | null,
  endLabel: string | null,
): string {
  if (pathMode === "selecting") {
    if (finding) return "Finding path...";
    return startLabel === null ? "Click on start node" : `Select end node (from: ${startLabel})`;
  }
  if (pathMode === "showing") {
    if (path.length > 0) {
      return `Path: ${startLabel ?? "?"} → ${path.length - 2} hops → ${endLabel ?? "?"}`;
    }
    return `No path found between ${startLabel ?? "?"} and ${endLabel ?? "?"}`;
  }
  return "";
}

export function statusLineParts(data: GraphData): string[] {
  const parts = [`${data.nodes.length} nodes`, `${data.edges.length} edges`];
  const orphans = orphanCount(data);
  if (orphans > 0) parts.push(`${orphans} ${orphans === 1 ? "orphan" : "orphans"}`);
  return parts;
}
