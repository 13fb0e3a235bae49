// The hover look of a large drawing, at the cost of the hovered node's neighbourhood alone.
// Restyling every node and edge to dim them cost hundreds of milliseconds at fifty thousand
// notes; here the page dims the whole node and edge layers instead (the default fill and edge
// colours at these opacities come out at the dimmed looks' own alphas) and hides the label layer,
// while the hovered node and its neighbours are drawn in their looks on the renderer's hover
// layer above, and the edges that touch the hovered node on a canvas above the dimmed edges.

// Default node fill alpha 0.7 and edge alpha 0.12 become the dimmed 0.15 and 0.04.
const NODE_LAYER_OPACITY = "0.21";
const EDGE_LAYER_OPACITY = "0.33";

export interface OverlayLayers {
  edges: HTMLCanvasElement;
  nodes: HTMLCanvasElement;
  labels: HTMLCanvasElement;
  // A 2D canvas above the nodes, cleared by the renderer at each frame.
  highlightedEdges: CanvasRenderingContext2D;
}

export interface OverlayEdge {
  source: { x: number; y: number };
  target: { x: number; y: number };
}

export class HoverOverlay {
  private dimmed = false;

  constructor(private readonly layers: OverlayLayers) {}

  setDimmed(dimmed: boolean): void {
    if (dimmed === this.dimmed) return;
    this.dimmed = dimmed;
    const { edges, nodes, labels } = this.layers;
    edges.style.opacity = dimmed ? EDGE_LAYER_OPACITY : "";
    nodes.style.opacity = dimmed ? NODE_LAYER_OPACITY : "";
    labels.style.visibility = dimmed ? "hidden" : "";
  }

  // Draws the hovered node's edges, ends in viewport pixels, after a frame of the renderer.
  drawEdges(edges: readonly OverlayEdge[], color: string, width: number): void {
    if (!this.dimmed) return;
    const context = this.layers.highlightedEdges;
    context.save();
    context.strokeStyle = color;
    context.lineWidth = width;
    context.beginPath();
    for (const { source, target } of edges) {
      context.moveTo(source.x, source.y);
      context.lineTo(target.x, target.y);
    }
    context.stroke();
    context.restore();
  }
}
