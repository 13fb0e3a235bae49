// The graph view's drawing surface: a WebGL renderer over a multigraph whose edges are keyed by
// their position in the loaded edge list. The drawing rules' looks are node and edge attributes;
// hover and highlight are applied by reducers, so restyling never moves a node. Labels are the
// label layer's, the node under the pointer the picker's, a new graph is built in slices.
import { MultiDirectedGraph } from "graphology";
import Sigma from "sigma";
import { EdgeArrowProgram, EdgeRectangleProgram } from "sigma/rendering";
import type { Settings } from "sigma/settings";
import type { NodeDisplayData, EdgeDisplayData } from "sigma/types";
import EdgeCurveProgram, { EdgeCurvedArrowProgram } from "@sigma/edge-curve";
import { createNodeBorderProgram } from "@sigma/node-border";
import { labelFontSize, type Drawing } from "./drawing";
import { withoutInstancing } from "./flatPrograms";
import { hoverEdgeLook, hoverNodeLook, hoverOf, type HoverState } from "./hoverLooks";
import { HoverOverlay } from "./hoverOverlay";
import { LabelLayer, type LabelBox } from "./labelLayer";
import type { LayoutInput } from "./layout";
import { NodePicker } from "./nodePicker";
import { withoutPickingLayer } from "./pickingLayer";
import { PositionUpdate } from "./positionUpdate";
import {
  drawLabel,
  edgeAttributes,
  fadedLabelColour,
  HIGHLIGHT_EDGE_COLOUR,
  LABEL_FONT,
  labelBox,
  labelFont,
  nodeAttributes,
  type EdgeAttributes,
  type LabelData,
  type NodeAttributes,
} from "./rendererLooks";
import { withSlicedDrawing, type SliceProgress } from "./slicedPrograms";
import { SlicedTask } from "./slicedTask";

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

// The wheel is at rest when it has not turned for this long.
const WHEEL_REST_MS = 200;
// The zoom range of the view: 0.1 to 4 times.
const MIN_RATIO = 1 / 4;
const MAX_RATIO = 1 / 0.1;

type Graph = MultiDirectedGraph<NodeAttributes, EdgeAttributes>;

// The renderer's own node lookup under the pointer, which its pointer handlers all go through.
interface NodeLookup {
  getNodeAtPosition(position: { x: number; y: number }): string | null;
}

export class GraphRenderer {
  private graph: Graph = new MultiDirectedGraph({ allowSelfLoops: true });
  private readonly sigma: Sigma<NodeAttributes, EdgeAttributes>;
  private readonly labels: LabelLayer;
  private readonly overlay: HoverOverlay;
  private readonly picker: NodePicker;
  private readonly positions: PositionUpdate<NodeAttributes, EdgeAttributes>;
  private nodeIds: string[] | null = null;
  // The drawn nodes in the order their labels claim room: undimmed before dimmed, larger
  // before smaller. Kept until the nodes or their looks change.
  private labelRanking: string[] | null = null;
  // Label text widths at 10 px, measured once per text.
  private readonly labelWidths = new Map<string, number>();
  // A new graph being built for the renderer.
  private building: SlicedTask | null = null;
  private readonly slices: SliceProgress = { pending: false, drawAll: false };
  private drawingIncomplete = false;
  // The renderer drew a new graph outside an animation frame: its next slice waits a frame.
  private handedOver = false;
  private sliceFrame: number | null = null;
  // The pointer is down on the view's background (a pan), or the wheel turned a moment ago.
  private pressed = false;
  private wheelTimer: ReturnType<typeof setTimeout> | undefined;
  private heldPositions: { ids: readonly string[]; xs: Float64Array; ys: Float64Array } | null =
    null;
  private hover: HoverState | null = null;
  private pendingHover: string | null = null;
  private hoverQueued = false;
  private labelsShown = false;
  private labelSize = 10;
  private dragged: string | null = null;
  private options: RendererOptions;
  // The attribute objects a layout job's positions go to, in the job's node order.
  private positionTargets: {
    ids: readonly string[];
    graph: Graph;
    nodes: (NodeAttributes | undefined)[];
  } | null = null;

  constructor(container: HTMLElement, options: RendererOptions, callbacks: RendererCallbacks) {
    this.options = options;
    const nodeProgram = withoutPickingLayer(
      withoutInstancing(
        createNodeBorderProgram<NodeAttributes, EdgeAttributes>({
          borders: [
            {
              size: { attribute: "borderSize", defaultValue: 0.1 },
              color: { attribute: "borderColor" },
            },
            { size: { fill: true }, color: { attribute: "color" } },
          ],
        }),
      ),
    );
    const settings: Partial<Settings<NodeAttributes, EdgeAttributes>> = {
      defaultNodeType: "bordered",
      defaultEdgeType: "line",
      nodeProgramClasses: { bordered: nodeProgram },
      edgeProgramClasses: {
        line: withoutPickingLayer(
          withSlicedDrawing(withoutInstancing(EdgeRectangleProgram), this.slices),
        ),
        arrow: withoutPickingLayer(EdgeArrowProgram),
        curved: withoutPickingLayer(
          withSlicedDrawing(withoutInstancing(EdgeCurveProgram), this.slices),
        ),
        curvedArrow: withoutPickingLayer(EdgeCurvedArrowProgram),
      },
      labelFont: LABEL_FONT,
      labelSize: 10,
      labelWeight: "500",
      labelRenderedSizeThreshold: 0,
      // The labels are the label layer's, drawn in slices after each frame.
      renderLabels: false,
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
      allowInvalidContainer: true,
      nodeReducer: (node, data) => this.reduceNode(node, data as NodeAttributes & NodeDisplayData),
      edgeReducer: (edge, data) => this.reduceEdge(edge, data as EdgeAttributes & EdgeDisplayData),
    };
    this.sigma = new Sigma(this.graph, container, settings);
    const sigma = this.sigma;
    const view = {
      nodeIds: () => (this.nodeIds ??= this.graph.nodes()),
      displayData: (id: string) => sigma.getNodeDisplayData(id),
      viewportToFramed: (point: { x: number; y: number }) => sigma.viewportToFramedGraph(point),
      framedToViewport: (point: { x: number; y: number }) => sigma.framedGraphToViewport(point),
      scaleSize: (size: number) => sigma.scaleSize(size),
    };
    this.picker = new NodePicker(view);
    // Picking from the drawn positions spares software WebGL a read back from the GPU on
    // every pointer move.
    (sigma as unknown as NodeLookup).getNodeAtPosition = (position) => this.picker.pick(position);
    const labelContext = sigma.getCanvases().labels.getContext("2d")!;
    this.labels = new LabelLayer(
      {
        ...view,
        nodeIds: () => this.labelOrder(),
        labelBox: (data) => this.labelBoxOf(data as LabelData, labelContext),
        width: () => sigma.getDimensions().width,
        height: () => sigma.getDimensions().height,
        context: () => labelContext,
        shown: () => this.labelsShown,
      },
      (context, data) => this.drawLayerLabel(context, data as LabelData),
    );
    this.positions = new PositionUpdate(sigma);
    sigma.on("afterProcess", () => {
      this.nodeIds = null;
      this.picker.invalidate();
      this.positions.invalidate();
    });
    const canvases = sigma.getCanvases();
    this.overlay = new HoverOverlay({
      edges: canvases.edges,
      nodes: canvases.nodes,
      labels: canvases.labels,
      highlightedEdges: canvases.edgeLabels.getContext("2d")!,
    });
    sigma.on("afterRender", () => {
      this.labels.restart();
      this.drawHoverEdges();
      // A large edge list is drawn a slice per frame: the next frame draws the next slice, and
      // layout positions wait until the whole drawing is on screen. A new graph's first slice
      // is drawn as it is handed over, outside a frame: a slice scheduled from there would go
      // into the same frame, whose showing would then wait for both to be rasterised.
      this.drawingIncomplete = this.slices.pending;
      this.slices.pending = false;
      const handedOver = this.handedOver;
      this.handedOver = false;
      if (!this.drawingIncomplete) this.applyHeldPositions();
      else if (handedOver)
        this.sliceFrame = requestAnimationFrame(() => {
          this.sliceFrame = null;
          this.sigma.scheduleRender();
        });
      else this.sigma.scheduleRender();
    });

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

  // Replaces the drawn nodes and edges. New data, or another set of nodes, builds a new graph
  // (nodes already drawn keep their places; the others take `placeNew(index, count)`) and
  // hands it to the renderer whole: growing the shown graph item by item would have the
  // renderer index each addition. The same nodes only restyle in place. `done` learns, once the
  // drawing is shown, whether any node was added; a drawing replaced before it is shown never
  // calls it.
  setDrawing(
    drawing: Drawing,
    newData: boolean,
    placeNew: (index: number, count: number) => { x: number; y: number },
    done: (added: boolean) => void,
    failed: (error: unknown) => void,
  ): void {
    if (newData || this.building !== null || !this.sameNodes(drawing)) {
      this.rebuild(drawing, placeNew, done, failed);
      return;
    }
    let reindex = false;
    for (const node of drawing.nodes) {
      const attributes = this.graph.getNodeAttributes(node.id);
      if (attributes.size !== node.size) reindex = true;
      Object.assign(attributes, nodeAttributes(node, attributes.x, attributes.y));
    }
    for (const edge of drawing.edges) {
      if (!this.graph.hasEdge(edge.key)) continue;
      const attributes = this.graph.getEdgeAttributes(edge.key);
      const next = edgeAttributes(edge);
      if (attributes.type !== next.type) reindex = true;
      Object.assign(attributes, next);
    }
    this.labelRanking = null;
    this.refreshLooks(reindex);
    done(false);
  }

  setOptions(options: RendererOptions): void {
    const previous = this.options;
    this.options = options;
    const labelsShown = this.zoom() > options.textFadeThreshold;
    const labelsChanged =
      labelsShown !== this.labelsShown ||
      (labelsShown &&
        (options.labelColor !== previous.labelColor ||
          options.textFadeThreshold !== previous.textFadeThreshold));
    const hoverChanged =
      this.hover !== null &&
      (options.labelColor !== previous.labelColor ||
        options.linkThickness !== previous.linkThickness ||
        options.showArrows !== previous.showArrows ||
        options.performanceMode !== previous.performanceMode);
    this.syncOverlay();
    if (!labelsChanged && !hoverChanged) return;
    this.setLabelsShown(labelsShown);
    if (!hoverChanged) {
      this.sigma.scheduleRender();
      return;
    }
    // Hovered edges take arrows when arrows are drawn: a change there changes edge types.
    const arrows = (o: RendererOptions) => o.showArrows && !o.performanceMode;
    this.refreshLooks(arrows(previous) || arrows(options));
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

  // Moves the nodes to a layout job's positions. Only positions change: the looks the
  // reducers gave stay, and the drawn items are rewritten in place, without re-indexing.
  // While the user pans or zooms, or a large drawing is still being filled in, the latest
  // positions wait: each application rewrites the whole drawing and starts its filling over.
  setPositions(ids: readonly string[], xs: Float64Array, ys: Float64Array): void {
    if (this.pressed || this.wheelTimer !== undefined || this.drawingIncomplete) {
      this.heldPositions = { ids, xs, ys };
      return;
    }
    this.applyPositions(ids, xs, ys);
  }

  private applyPositions(ids: readonly string[], xs: Float64Array, ys: Float64Array): void {
    let targets = this.positionTargets;
    if (targets === null || targets.ids !== ids || targets.graph !== this.graph) {
      const graph = this.graph;
      targets = {
        ids,
        graph,
        nodes: ids.map((id) => (graph.hasNode(id) ? graph.getNodeAttributes(id) : undefined)),
      };
      this.positionTargets = targets;
    }
    const dragged = this.dragged === null ? undefined : this.graph.getNodeAttributes(this.dragged);
    const nodes = targets.nodes;
    for (let i = 0; i < nodes.length; i++) {
      const attributes = nodes[i];
      if (attributes === undefined || attributes === dragged) continue;
      attributes.x = xs[i];
      attributes.y = ys[i];
    }
    this.positionsMoved();
  }

  // Where a drawn node is on the screen, in pixels from the container's top left corner.
  viewportPosition(id: string): { x: number; y: number } | null {
    const data = this.sigma.getNodeDisplayData(id);
    return data === undefined ? null : this.sigma.framedGraphToViewport(data);
  }

  // The camera's zoom factor (1 when fitted).
  zoomFactor(): number {
    return this.zoom();
  }

  // The nodes whose labels the last frame drew; none while the labels are faded out.
  visibleLabels(): string[] {
    if (!this.labelsShown) return [];
    return [...this.labels.visible()];
  }

  // Those labels with their boxes on the screen and the colour they were drawn in.
  visibleLabelLooks(): (LabelBox & { id: string; label: string; color: string })[] {
    if (!this.labelsShown) return [];
    const boxes = this.labels.visibleBoxes();
    return this.labels.visible().map((id, i) => {
      const data = this.sigma.getNodeDisplayData(id) as LabelData | undefined;
      return {
        id,
        ...boxes[i],
        label: data?.label ?? "",
        color: data === undefined ? "" : (this.labelColour(data) ?? ""),
      };
    });
  }

  // The nodes of the drawing shown (a drawing still being built is not).
  nodeCount(): number {
    return this.graph.order;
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
    this.reindex();
  }

  // Composes every drawing layer, edges below nodes below labels, over the given background;
  // a WebGL layer keeps its picture only until the frame is shown, so it is drawn right after
  // a synchronous render.
  exportPng(background: string): Promise<Blob | null> {
    this.slices.drawAll = true;
    try {
      this.sigma.refresh();
    } finally {
      this.slices.drawAll = false;
    }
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
    // A hover queued before the view went away must not restyle a dead renderer.
    this.hoverQueued = true;
    this.building?.cancel();
    clearTimeout(this.wheelTimer);
    if (this.sliceFrame !== null) cancelAnimationFrame(this.sliceFrame);
    this.heldPositions = null;
    this.labels.destroy();
    this.sigma.kill();
    this.graph.clear();
  }

  private zoom(): number {
    return 1 / this.sigma.getCamera().ratio;
  }

  private sameNodes(drawing: Drawing): boolean {
    if (drawing.nodes.length !== this.graph.order) return false;
    for (const node of drawing.nodes) if (!this.graph.hasNode(node.id)) return false;
    return true;
  }

  // Builds the new graph in slices (tens of thousands of nodes and edges take seconds to add)
  // and hands it to the renderer whole once built; the graph shown stays until then.
  private rebuild(
    drawing: Drawing,
    placeNew: (index: number, count: number) => { x: number; y: number },
    done: (added: boolean) => void,
    failed: (error: unknown) => void,
  ): void {
    this.building?.cancel();
    const previous = this.graph;
    const graph: Graph = new MultiDirectedGraph({ allowSelfLoops: true });
    const { nodes, edges } = drawing;
    let added = false;
    let next = 0;
    let slices = 0;
    let built = false;
    const slice = (due: () => boolean): boolean => {
      slices++;
      if (built) return true;
      for (; next < nodes.length; next++) {
        const node = nodes[next];
        let position: { x: number; y: number };
        if (previous.hasNode(node.id)) {
          position = previous.getNodeAttributes(node.id);
        } else {
          position = placeNew(next, nodes.length);
          added = true;
        }
        graph.addNode(node.id, nodeAttributes(node, position.x, position.y));
        if ((next & 1023) === 1023 && due()) {
          next++;
          return false;
        }
      }
      for (; next < nodes.length + edges.length; next++) {
        const edge = edges[next - nodes.length];
        if (graph.hasNode(edge.source) && graph.hasNode(edge.target)) {
          graph.addEdgeWithKey(edge.key, edge.source, edge.target, edgeAttributes(edge));
        }
        if ((next & 1023) === 1023 && due()) {
          next++;
          return false;
        }
      }
      // A graph built over several slices is handed over in a task of its own: the renderer's
      // taking it is the largest piece of the work.
      built = true;
      return slices === 1;
    };
    this.building = SlicedTask.start(
      slice,
      () => {
        this.building = null;
        this.show(graph, previous);
        done(added);
      },
      (error) => {
        this.building = null;
        failed(error);
      },
    );
  }

  private show(graph: Graph, previous: Graph): void {
    this.graph = graph;
    this.nodeIds = null;
    this.labelRanking = null;
    this.picker.invalidate();
    if (this.hover !== null && !graph.hasNode(this.hover.node)) this.hover = null;
    else if (this.hover !== null) this.hover = hoverOf(this.graph, this.hover.node);
    this.syncOverlay();
    if (this.dragged !== null && !graph.hasNode(this.dragged)) this.dragged = null;
    this.handedOver = true;
    this.sigma.setGraph(graph);
    this.handedOver = false;
    previous.clear();
  }

  // Positions moved: the renderer works out the frame, the label grid and its buffers again
  // from the looks it holds, without asking the reducers.
  private reindex(): void {
    this.sigma.refresh({ partialGraph: { nodes: [] }, skipIndexation: false, schedule: true });
  }

  // Node attributes took new positions: the drawn items are rewritten where they stand, or,
  // when the renderer is due to re-index anyway, left to that.
  private positionsMoved(): void {
    this.picker.invalidate();
    if (!this.positions.move()) this.reindex();
  }

  // Looks changed everywhere (hover, labels, a restyle): every node and edge is reduced again.
  // Without a change of size or edge type the renderer keeps its indexes and only rewrites its
  // buffers in place.
  private refreshLooks(reindex: boolean): void {
    if (reindex) {
      this.sigma.refresh({ schedule: true });
      return;
    }
    this.sigma.refresh({
      partialGraph: { nodes: this.graph.nodes(), edges: this.graph.edges() },
      skipIndexation: true,
      schedule: true,
    });
  }

  private setLabelsShown(shown: boolean): void {
    this.labelsShown = shown;
    this.labelSize = shown ? labelFontSize(this.zoom(), this.options.textFadeThreshold) : 10;
  }

  // Crossing the fade threshold changes every label at once; the label layer draws them with
  // the next frame. Only the hover's labels are looks of their own.
  private onCameraUpdated(): void {
    const shown = this.zoom() > this.options.textFadeThreshold;
    if (shown === this.labelsShown) return;
    this.setLabelsShown(shown);
    const hover = this.hover;
    if (hover === null) {
      this.sigma.scheduleRender();
      return;
    }
    this.sigma.refresh({
      partialGraph: { nodes: [hover.node, ...hover.neighbours] },
      skipIndexation: true,
      schedule: true,
    });
  }

  // The order in which labels claim room: the hovered node and its neighbours first (their
  // later places then find their own boxes taken), then the ranking.
  private labelOrder(): readonly string[] {
    const ranking = (this.labelRanking ??= this.rankLabels());
    const hover = this.hover;
    return hover === null ? ranking : [hover.node, ...hover.neighbours, ...ranking];
  }

  private rankLabels(): string[] {
    const graph = this.graph;
    const ids = graph.nodes();
    const rank = new Float64Array(ids.length);
    ids.forEach((id, i) => {
      const attributes = graph.getNodeAttributes(id);
      rank[i] = (attributes.labelOpacity < 1 ? 0 : 1000) + attributes.size;
    });
    return Array.from(ids.keys())
      .sort((a, b) => rank[b] - rank[a] || a - b)
      .map((i) => ids[i]);
  }

  // A label's colour: the hover's when it gave one (transparent: none), else the theme's at
  // its node's dimming.
  private labelColour(data: LabelData): string | null {
    if (data.labelColor === "transparent") return null;
    return data.labelColor ?? fadedLabelColour(this.options.labelColor, data.labelOpacity ?? 1);
  }

  private labelBoxOf(data: LabelData, context: CanvasRenderingContext2D): LabelBox | null {
    if (!data.label || this.labelColour(data) === null) return null;
    let width = this.labelWidths.get(data.label);
    if (width === undefined) {
      context.font = labelFont(500, 10);
      width = context.measureText(data.label).width;
      if (this.labelWidths.size >= 200_000) this.labelWidths.clear();
      this.labelWidths.set(data.label, width);
    }
    const size = data.labelSize ?? this.labelSize;
    // A bold label (the hovered node's) runs a little wider.
    const scale = (size / 10) * ((data.labelWeight ?? 500) > 500 ? 1.06 : 1);
    return labelBox({ ...data, labelSize: size }, width * scale);
  }

  // A label of the label layer: faded out below the threshold, hidden when the hover dims its
  // node, else in the look the hover gave it or the zoom's, at its node's dimming.
  private drawLayerLabel(context: CanvasRenderingContext2D, data: LabelData): void {
    const color = this.labelColour(data);
    if (color === null) return;
    drawLabel(context, {
      ...data,
      labelColor: color,
      labelSize: data.labelSize ?? this.labelSize,
    });
  }

  // The renderer reports leaving one node and entering the next in one go: the look follows
  // the last of them, once.
  private setHover(node: string | null): void {
    this.pendingHover = node;
    if (this.hoverQueued) return;
    this.hoverQueued = true;
    queueMicrotask(() => {
      this.hoverQueued = false;
      this.applyHover(this.pendingHover);
    });
  }

  // Hover into or out of the graph restyles every node and edge (the rest dims); from one
  // node to another only the two neighbourhoods change. The hovered node and its neighbours
  // are drawn on the renderer's hover layer, above the rest, so nothing is re-ordered (the
  // highlighted edges keep their places under edges dimmed to near transparency); edge types
  // change with hover only when arrows are drawn.
  private applyHover(node: string | null): void {
    const previous = this.hover;
    const next = node === null || !this.graph.hasNode(node) ? null : hoverOf(this.graph, node);
    if (previous === null && next === null) return;
    if (previous !== null && next !== null && previous.node === next.node) return;
    this.hover = next;
    try {
      if (this.options.performanceMode) {
        this.overlay.setDimmed(next !== null);
        const nodes = new Set<string>();
        for (const hover of [previous, next]) {
          if (hover === null) continue;
          nodes.add(hover.node);
          for (const neighbour of hover.neighbours) nodes.add(neighbour);
        }
        this.sigma.refresh({
          partialGraph: { nodes: [...nodes].filter((id) => this.graph.hasNode(id)) },
          skipIndexation: true,
          schedule: true,
        });
        return;
      }
      const retype = this.options.showArrows && !this.options.performanceMode;
      if (previous === null || next === null || retype) {
        this.refreshLooks(retype);
        return;
      }
      const nodes = new Set([previous.node, ...previous.neighbours, next.node, ...next.neighbours]);
      const edges = new Set([...previous.edges, ...next.edges]);
      this.sigma.refresh({
        partialGraph: { nodes: [...nodes], edges: [...edges] },
        skipIndexation: true,
        schedule: true,
      });
    } catch (error) {
      console.error(
        node === null
          ? "[Graph] Error clearing element states:"
          : "[Graph] Error setting element states:",
        error,
      );
    }
  }

  private syncOverlay(): void {
    this.overlay.setDimmed(this.hover !== null && this.options.performanceMode);
  }

  private drawHoverEdges(): void {
    const hover = this.hover;
    if (hover === null || !this.options.performanceMode) return;
    const ends: { source: { x: number; y: number }; target: { x: number; y: number } }[] = [];
    for (const edge of hover.edges) {
      const source = this.sigma.getNodeDisplayData(this.graph.source(edge));
      const target = this.sigma.getNodeDisplayData(this.graph.target(edge));
      if (source === undefined || target === undefined) continue;
      ends.push({
        source: this.sigma.framedGraphToViewport(source),
        target: this.sigma.framedGraphToViewport(target),
      });
    }
    this.overlay.drawEdges(
      ends,
      HIGHLIGHT_EDGE_COLOUR,
      Math.max(1, this.options.linkThickness * 0.4),
    );
  }

  private reduceNode(
    node: string,
    data: NodeAttributes & NodeDisplayData,
  ): Partial<NodeDisplayData> {
    return hoverNodeLook(node, data, this.hover, this.options, this.labelSize);
  }

  private reduceEdge(
    edge: string,
    data: EdgeAttributes & EdgeDisplayData,
  ): Partial<EdgeDisplayData> {
    return hoverEdgeLook(edge, data, this.hover, this.options);
  }

  // Dragging a node moves it (and only it); the view's frame is held still meanwhile so the
  // other nodes do not jump. While it moves only the node and its edges are redrawn; the
  // frame is worked out again once it is let go.
  private installDragging(): void {
    const captor = this.sigma.getMouseCaptor();
    this.sigma.on("downNode", ({ node }) => {
      this.dragged = node;
      this.sigma.setCustomBBox(this.sigma.getBBox());
    });
    captor.on("mousemovebody", (event) => {
      if (this.dragged === null) return;
      const point = this.sigma.viewportToGraph(event);
      const attributes = this.graph.getNodeAttributes(this.dragged);
      attributes.x = point.x;
      attributes.y = point.y;
      this.picker.invalidate();
      this.sigma.refresh({
        partialGraph: { nodes: [this.dragged], edges: this.graph.edges(this.dragged) },
        skipIndexation: true,
        schedule: true,
      });
      event.preventSigmaDefault();
      event.original.preventDefault();
      event.original.stopPropagation();
    });
    const release = () => {
      if (this.pressed) {
        this.pressed = false;
        this.applyHeldPositions();
      }
      if (this.dragged === null) return;
      this.dragged = null;
      this.sigma.setCustomBBox(null);
      this.positionsMoved();
    };
    captor.on("mouseup", release);
    captor.on("mouseleave", release);
    // The renderer reports a press on a node (downNode) before this.
    captor.on("mousedown", () => {
      if (this.dragged === null) this.pressed = true;
    });
    captor.on("wheel", () => {
      clearTimeout(this.wheelTimer);
      this.wheelTimer = setTimeout(() => {
        this.wheelTimer = undefined;
        this.applyHeldPositions();
      }, WHEEL_REST_MS);
    });
  }

  private applyHeldPositions(): void {
    const held = this.heldPositions;
    if (held === null || this.pressed || this.wheelTimer !== undefined || this.drawingIncomplete)
      return;
    this.heldPositions = null;
    this.applyPositions(held.ids, held.xs, held.ys);
  }
}
