// The renderer's node and edge attributes as the drawing rules' looks give them, the hover
// looks, and the label drawing: colours premultiplied once, for the WebGL programs.
import type { NodeDisplayData, PartialButFor } from "sigma/types";
import { premultiplied, withOpacity, type DrawnEdge, type DrawnNode } from "./drawing";

/**
 * A node's look as the drawing rules give it, ready for the renderer: the reducer only adds
 * what hover and zoom change, so a refresh of thousands of nodes allocates nothing of its own.
 */
export interface NodeAttributes {
  x: number;
  y: number;
  label: string;
  size: number;
  color: string;
  borderColor: string;
  borderSize: number;
  // The node's dimming, which its label takes too.
  labelOpacity: number;
  labelColor?: string;
  labelSize?: number;
  labelWeight?: number;
}

export interface EdgeAttributes {
  size: number;
  color: string;
  type: EdgeType;
  curvature: number;
}

export type EdgeType = "line" | "arrow" | "curved" | "curvedArrow";

export const LABEL_FONT = "Inter, system-ui, sans-serif";
export const HOVER_FILL = premultiplied("rgba(139, 92, 246, 0.95)");
export const HOVER_STROKE = premultiplied("rgba(139, 92, 246, 0.6)");
export const HIGHLIGHT_STROKE = premultiplied("rgba(139, 92, 246, 0.7)");
export const DIM_FILL = premultiplied("rgba(139, 92, 246, 0.15)");
export const DIM_STROKE = premultiplied("rgba(139, 92, 246, 0.08)");
export const HIGHLIGHT_EDGE_COLOUR = "rgba(139, 92, 246, 0.6)";
export const HIGHLIGHT_EDGE = premultiplied(HIGHLIGHT_EDGE_COLOUR);
export const DIM_EDGE = premultiplied("rgba(161, 161, 170, 0.04)");
export type LabelData = PartialButFor<NodeDisplayData, "x" | "y" | "size" | "label" | "color"> & {
  labelOpacity?: number;
  labelColor?: string;
  labelSize?: number;
  labelWeight?: number;
};

// Labels sit under their node, 6 px down; a transparent label is not drawn at all.
const LABEL_OFFSET = 6;

export function drawLabel(context: CanvasRenderingContext2D, data: LabelData): void {
  const color = data.labelColor;
  if (!data.label || color === undefined || color === "transparent") return;
  const size = data.labelSize ?? 10;
  context.fillStyle = color;
  context.font = labelFont(data.labelWeight ?? 500, size);
  context.textAlign = "center";
  context.textBaseline = "top";
  context.fillText(data.label, data.x, data.y + data.size + LABEL_OFFSET);
}

export const labelFont = (weight: number, size: number) => `${weight} ${size}px ${LABEL_FONT}`;

/** Where `drawLabel` puts a label whose text is `textWidth` pixels wide at its size. */
export function labelBox(
  data: LabelData,
  textWidth: number,
): { left: number; top: number; width: number; height: number } {
  const size = data.labelSize ?? 10;
  return {
    left: data.x - textWidth / 2,
    top: data.y + data.size + LABEL_OFFSET,
    width: textWidth,
    height: size * 1.2,
  };
}

// A label colour at a node's dimming, for the canvas (not premultiplied); worked out once.
const fadedColours = new Map<string, string>();

export function fadedLabelColour(color: string, opacity: number): string {
  if (opacity >= 1) return color;
  const key = `${color}|${opacity}`;
  let faded = fadedColours.get(key);
  if (faded === undefined) {
    faded = withOpacity(color, opacity);
    fadedColours.set(key, faded);
  }
  return faded;
}

export function edgeType(curved: boolean, arrow: boolean): EdgeType {
  return curved ? (arrow ? "curvedArrow" : "curved") : arrow ? "arrow" : "line";
}

// The drawing rules use a handful of colours and opacities: each is worked out once.
const blendColours = new Map<string, string>();

function blendColour(color: string, opacity: number): string {
  const key = `${color}|${opacity}`;
  let blended = blendColours.get(key);
  if (blended === undefined) {
    blended = premultiplied(withOpacity(color, opacity));
    blendColours.set(key, blended);
  }
  return blended;
}

export function nodeAttributes(node: DrawnNode, x: number, y: number): NodeAttributes {
  return {
    x,
    y,
    label: node.label,
    size: node.size,
    color: blendColour(node.fill, node.opacity),
    borderColor: blendColour(node.stroke, node.opacity),
    borderSize: Math.min(0.5, node.lineWidth / node.size),
    labelOpacity: node.opacity,
  };
}

export function edgeAttributes(edge: DrawnEdge): EdgeAttributes {
  return {
    size: edge.width,
    color: blendColour(edge.color, edge.opacity),
    type: edgeType(edge.curvature !== 0, edge.arrow),
    curvature: edge.curvature,
  };
}
