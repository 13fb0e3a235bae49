// The graph view's drawing surface: a WebGL renderer over a multigraph whose edges are keyed by
// their position in the loaded edge list. The drawing rules' looks are node and edge attributes;
// hover, highlight and label fading are applied by reducers, so restyling never moves a node.
import { MultiDirectedGraph } from "graphology";
import Sigma from "sigma";
import { EdgeArrowProgram, EdgeRectangleProgram } from "sigma/rendering";
import type { Settings } from "sigma/settings";
import type { NodeDisplayData, EdgeDisplayData, PartialButFor } from "sigma/types";
import EdgeCurveProgram, { EdgeCurvedArrowProgram } from "@sigma/edge-curve";
import { createNodeBorderProgram } from "@sigma/node-border";
import {
  labelFontSize,
  withOpacity,
  type Drawing,
  type DrawnEdge,
  type DrawnNode,
} from "./drawing";
import type { LayoutInput } from "./layout";

interface NodeAttributes extends DrawnNode {
  x: number;
  y: number;
}

type EdgeAttributes = DrawnEdge;

export interface RendererCallbacks {
  onClickNode(id: string): void;
  onEnterNode(id: string, x: number, y: number): void;
  onLeaveNode(): void;
}

export interface RendererOptions {
  labelColor: string;
  textFadeThreshold: number;
  linkThickness: number;
  showArrows: boolean;
  performanceMode: boolean;
}

const LABEL_FONT = "Inter, system-ui, sans-serif";
const HOVER_FILL = "rgba(139, 92, 246, 0.95)";
const HOVER_STROKE = "rgba(139, 92, 246, 0.6)";
const HIGHLIGHT_STROKE = "rgba(139, 92, 246, 0.7)";
const DIM_FILL = "rgba(139, 92, 246, 0.15)";
const DIM_STROKE = "rgba(139, 92, 246, 0.08)";
const HIGHLIGHT_EDGE = "rgba(139, 92, 246, 0.6)";
const DIM_EDGE = "rgba(161, 161, 170, 0.04)";
// The zoom range of the view: 0.1 to 4 times.
const MIN_RATIO = 1 / 4;
const MAX_RATIO = 1 / 0.1;

type LabelData = PartialButFor<NodeDisplayData, "x" | "y" | "size" | "label" | "color"> & {
  labelColor?: string;
  labelSize?: number;
  labelWeight?: number;
};

// Labels sit under their node, 6 px down; a transparent label is not drawn at all.
function drawLabel(context: CanvasRenderingContext2D, data: LabelData): void {
  const color = data.labelColor;
  if (!data.label || color === undefined || color === "transparent") return;
  const size = data.labelSize ?? 10;
  context.fillStyle = color;
  context.font = `${data.labelWeight ?? 500} ${size}px ${LABEL_FONT}`;
  context.textAlign = "center";
  context.textBaseline = "top";
  context.fillText(data.label, data.x, data.y + data.size + 6);
}

interface HoverState {
  node: string;
  neighbours: Set<string>;
  edges: Set<string>;
}

export class GraphRenderer {
  private readonly graph = new MultiDirectedGraph<NodeAttributes, EdgeAttributes>({
    allowSelfLoops: true,
  });
  private readonly sigma: Sigma<NodeAttributes, EdgeAttributes>;
  private hover: HoverState | null = null;
  private labelsShown = false;
  private dragged: string | null = null;
  private options: RendererOptions;

  constructor(container: HTMLElement, options: RendererOptions, callbacks: RendererCallbacks) {
    this.options = options;
    const nodeProgram = createNodeBorderProgram<NodeAttributes, EdgeAttributes>({
      borders: [
        {
          size: { attribute: "borderSize", defaultValue: 0.1 },
          color: { attribute: "borderColor" },
        },
        { size: { fill: true }, color: { attribute: "color" } },
      ],
    });
    const settings: Partial<Settings<NodeAttributes, EdgeAttributes>> = {
      defaultNodeType: "bordered",
      defaultEdgeType: "line",
      nodeProgramClasses: { bordered: nodeProgram },
      edgeProgramClasses: {
        line: EdgeRectangleProgram,
        arrow: EdgeArrowProgram,
        curved: EdgeCurveProgram,
        curvedArrow: EdgeCurvedArrowProgram,
      },
      labelFont: LABEL_FONT,
      labelSize: 10,
      labelWeight: "500",
      labelRenderedSizeThreshold: 0,
      defaultDrawNodeLabel: drawLabel as Settings<
        NodeAttributes,
        EdgeAttributes
      >["defaultDrawNodeLabel"],
      defaultDrawNodeHover: drawLabel as Settings<
        NodeAttributes,
        EdgeAttributes
      >["defaultDrawNodeHover"],
      stagePadding: 40,
      minCameraRatio: MIN_RATIO,
      maxCameraRatio: MAX_RATIO,
      zIndex: true,
      allowInvalidContainer: true,
      nodeReducer: (node, data) => this.reduceNode(node, data),
      edgeReducer: (edge, data) => this.reduceEdge(edge, data),
    };
    this.sigma = new Sigma(this.graph, container, settings);

    this.sigma.on("clickNode", ({ node }) => callbacks.onClickNode(node));
    // The renderer reports a second click that follows quickly as a double click only: it is
    // still a click on a note (choosing a path's two ends is two quick clicks), and it must
    // not zoom the view.
    this.sigma.on("doubleClickNode", ({ node, preventSigmaDefault }) => {
      preventSigmaDefault();
      callbacks.onClickNode(node);
    });
    this.sigma.on("enterNode", ({ node, event }) => {
      this.setHover(node);
      callbacks.onEnterNode(node, event.x, event.y);
    });
    this.sigma.on("leaveNode", () => {
      this.setHover(null);
      callbacks.onLeaveNode();
    });
    this.sigma.getCamera().on("updated", () => this.onCameraUpdated());
    this.installDragging();
  }

  // Replaces the drawn nodes and edges. With `newData` the edges are rebuilt (their keys are
  // positions in a new list); otherwise nodes and edges keep their places and only restyle.
  // Nodes without a position take `placeNew(index, count)`; answers whether any node was added.
  setDrawing(
    drawing: Drawing,
    newData: boolean,
    placeNew: (index: number, count: number) => { x: number; y: number },
  ): boolean {
    const keep = new Set(drawing.nodes.map((node) => node.id));
    for (const id of this.graph.nodes()) if (!keep.has(id)) this.graph.dropNode(id);
    if (newData) this.graph.clearEdges();
    let added = false;
    drawing.nodes.forEach((node, index) => {
      if (this.graph.hasNode(node.id)) {
        this.graph.mergeNodeAttributes(node.id, node);
      } else {
        this.graph.addNode(node.id, { ...node, ...placeNew(index, drawing.nodes.length) });
        added = true;
      }
    });
    for (const edge of drawing.edges) {
      if (this.graph.hasEdge(edge.key)) this.graph.mergeEdgeAttributes(edge.key, edge);
      else if (this.graph.hasNode(edge.source) && this.graph.hasNode(edge.target)) {
        this.graph.addEdgeWithKey(edge.key, edge.source, edge.target, edge);
      }
    }
    const drawnEdges = new Set(drawing.edges.map((edge) => edge.key));
    for (const key of this.graph.edges()) {
      if (!drawnEdges.has(key)) this.graph.dropEdge(key);
    }
    if (this.hover !== null && !this.graph.hasNode(this.hover.node)) this.hover = null;
    return added;
  }

  setOptions(options: RendererOptions): void {
    const fadeChanged = options.textFadeThreshold !== this.options.textFadeThreshold;
    this.options = options;
    if (fadeChanged) this.labelsShown = this.zoom() > options.textFadeThreshold;
    this.sigma.refresh({ skipIndexation: true, schedule: true });
  }

  // The drawn nodes in graph order with their positions and links, for a layout job.
  layoutInput(): { ids: string[]; input: LayoutInput } {
    const ids = this.graph.nodes();
    const index = new Map(ids.map((id, i) => [id, i]));
    const xs = new Float64Array(ids.length);
    const ys = new Float64Array(ids.length);
    ids.forEach((id, i) => {
      const attributes = this.graph.getNodeAttributes(id);
      xs[i] = attributes.x;
      ys[i] = attributes.y;
    });
    const pairs: number[] = [];
    this.graph.forEachEdge((_key, _attributes, source, target) => {
      if (source !== target) pairs.push(index.get(source)!, index.get(target)!);
    });
    return { ids, input: { xs, ys, links: Uint32Array.from(pairs) } };
  }

  setPositions(ids: readonly string[], xs: Float64Array, ys: Float64Array): void {
    const index = new Map(ids.map((id, i) => [id, i]));
    this.graph.updateEachNodeAttributes(
      (id, attributes) => {
        const i = index.get(id);
        if (i === undefined || id === this.dragged) return attributes;
        attributes.x = xs[i];
        attributes.y = ys[i];
        return attributes;
      },
      { attributes: ["x", "y"] },
    );
  }

  // Where a drawn node is on the screen, in pixels from the container's top left corner.
  viewportPosition(id: string): { x: number; y: number } | null {
    const data = this.sigma.getNodeDisplayData(id);
    return data === undefined ? null : this.sigma.framedGraphToViewport(data);
  }

  hasNode(id: string): boolean {
    return this.graph.hasNode(id);
  }

  fit(animate: boolean): void {
    const target = { x: 0.5, y: 0.5, ratio: 1, angle: 0 };
    const camera = this.sigma.getCamera();
    if (animate) void camera.animate(target, { duration: 400 });
    else camera.setState(target);
    // Fitting is a change of the view even when the camera already stood there.
    this.onCameraUpdated();
  }

  focusNode(id: string): void {
    const data = this.sigma.getNodeDisplayData(id);
    if (data === undefined) return;
    const camera = this.sigma.getCamera();
    void camera.animate(
      { x: data.x, y: data.y, ratio: Math.min(camera.ratio, 0.5) },
      { duration: 500 },
    );
  }

  resize(): void {
    this.sigma.resize();
    this.sigma.refresh({ schedule: true });
  }

  // Composes every drawing layer, edges below nodes below labels, over the given background;
  // a WebGL layer keeps its picture only until the frame is shown, so it is drawn right after
  // a synchronous render.
  exportPng(background: string): Promise<Blob | null> {
    this.sigma.refresh();
    const layers = Object.values(this.sigma.getCanvases()).sort((a, b) => {
      const order = (canvas: HTMLCanvasElement) =>
        Array.prototype.indexOf.call(canvas.parentElement?.children ?? [], canvas) as number;
      return order(a) - order(b);
    });
    const width = layers[0]?.width ?? 0;
    const height = layers[0]?.height ?? 0;
    const out = document.createElement("canvas");
    out.width = width;
    out.height = height;
    const context = out.getContext("2d");
    if (context === null) return Promise.resolve(null);
    context.fillStyle = background;
    context.fillRect(0, 0, width, height);
    for (const layer of layers) context.drawImage(layer, 0, 0, width, height);
    return new Promise((resolve) => out.toBlob(resolve, "image/png"));
  }

  destroy(): void {
    this.sigma.kill();
    this.graph.clear();
  }

  private zoom(): number {
    return 1 / this.sigma.getCamera().ratio;
  }

  private onCameraUpdated(): void {
    const shown = this.zoom() > this.options.textFadeThreshold;
    if (shown === this.labelsShown) return;
    this.labelsShown = shown;
    this.sigma.refresh({ skipIndexation: true, schedule: true });
  }

  private setHover(node: string | null): void {
    if (node === null || !this.graph.hasNode(node)) {
      this.hover = null;
    } else {
      const neighbours = new Set<string>();
      const edges = new Set<string>();
      this.graph.forEachEdge(node, (key, _attributes, source, target) => {
        edges.add(key);
        neighbours.add(source === node ? target : source);
      });
      this.hover = { node, neighbours, edges };
    }
    try {
      this.sigma.refresh({ skipIndexation: true, schedule: true });
    } catch (error) {
      console.error(
        node === null
          ? "[Graph] Error clearing element states:"
          : "[Graph] Error setting element states:",
        error,
      );
    }
  }

  private reduceNode(node: string, data: NodeAttributes): Partial<NodeDisplayData> {
    const fadedLabel = this.labelsShown
      ? {
          labelColor: this.options.labelColor,
          labelSize: labelFontSize(this.zoom(), this.options.textFadeThreshold),
        }
      : { labelColor: "transparent", labelSize: 10 };
    const base = {
      x: data.x,
      y: data.y,
      size: data.size,
      label: data.label,
      color: withOpacity(data.fill, data.opacity),
      borderColor: withOpacity(data.stroke, data.opacity),
      borderSize: Math.min(0.5, data.lineWidth / data.size),
      labelWeight: 500,
      ...fadedLabel,
    };
    const hover = this.hover;
    if (hover === null) return base as Partial<NodeDisplayData>;
    if (node === hover.node) {
      const size = data.size * 1.5;
      return {
        ...base,
        size,
        color: HOVER_FILL,
        borderColor: HOVER_STROKE,
        borderSize: Math.min(0.5, 2 / size),
        labelColor: this.options.labelColor,
        labelSize: 11,
        labelWeight: 600,
        forceLabel: true,
        zIndex: 2,
      } as Partial<NodeDisplayData>;
    }
    if (hover.neighbours.has(node)) {
      return {
        ...base,
        color: HOVER_FILL,
        borderColor: HIGHLIGHT_STROKE,
        borderSize: Math.min(0.5, 2 / data.size),
        labelColor: this.options.labelColor,
        forceLabel: true,
        zIndex: 1,
      } as Partial<NodeDisplayData>;
    }
    return {
      ...base,
      color: DIM_FILL,
      borderColor: DIM_STROKE,
      labelColor: "transparent",
    } as Partial<NodeDisplayData>;
  }

  private reduceEdge(edge: string, data: EdgeAttributes): Partial<EdgeDisplayData> {
    const curved = data.curvature !== 0;
    const typeFor = (arrow: boolean) =>
      curved ? (arrow ? "curvedArrow" : "curved") : arrow ? "arrow" : "line";
    const base = {
      color: withOpacity(data.color, data.opacity),
      size: data.width,
      type: typeFor(data.arrow),
      curvature: data.curvature,
    };
    const hover = this.hover;
    if (hover === null) return base;
    if (hover.edges.has(edge)) {
      const arrow = this.options.showArrows && !this.options.performanceMode;
      return {
        ...base,
        color: HIGHLIGHT_EDGE,
        size: Math.max(1, this.options.linkThickness * 0.4),
        type: typeFor(arrow),
        zIndex: 1,
      };
    }
    return { ...base, color: DIM_EDGE, size: 0.3, type: typeFor(false) };
  }

  // Dragging a node moves it (and only it); the view's frame is held still meanwhile so the
  // other nodes do not jump.
  private installDragging(): void {
    const captor = this.sigma.getMouseCaptor();
    this.sigma.on("downNode", ({ node }) => {
      this.dragged = node;
      this.sigma.setCustomBBox(this.sigma.getBBox());
    });
    captor.on("mousemovebody", (event) => {
      if (this.dragged === null) return;
      const point = this.sigma.viewportToGraph(event);
      this.graph.mergeNodeAttributes(this.dragged, { x: point.x, y: point.y });
      event.preventSigmaDefault();
      event.original.preventDefault();
      event.original.stopPropagation();
    });
    const release = () => {
      if (this.dragged === null) return;
      this.dragged = null;
      this.sigma.setCustomBBox(null);
    };
    captor.on("mouseup", release);
    captor.on("mouseleave", release);
  }
}
