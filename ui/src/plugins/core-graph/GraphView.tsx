// The graph view: the vault's link graph, or the active note's neighbourhood, drawn in the main
// area with filter, path finding, settings and export. What is loaded and the path are
// GraphStore's; styling is the drawing rules'; the picture, layout and camera are the canvas
// host's (GraphRenderer and LayoutRunner).
import { createEffect, createMemo, createSignal, on, onMount, Show, type JSX } from "solid-js";
import { computeDrawing, isPerformanceMode, tooltipPosition } from "./drawing";
import { createGraphCanvas, type GraphCanvas } from "./graphCanvas";
import { exportJson, exportPng, exportSvg } from "./graphExport";
import { createGraphFilter } from "./graphFilter";
import { GraphOverlays } from "./GraphOverlays";
import { installGraphProbe } from "./graphProbe";
import type { RendererOptions } from "./graphRenderer";
import { GraphSettingsPanel } from "./GraphSettingsPanel";
import { GraphStatus } from "./GraphStatus";
import { useGraphStores } from "./graphStores";
import { GraphToolbar } from "./GraphToolbar";
import { GraphTooltip, type TooltipPlace } from "./GraphTooltip";
import { createLabelColor } from "./labelColor";
import "./graph.css";

export function GraphView(props: { onOpenNote?: (noteId: string) => void }): JSX.Element {
  const { editorStore, graphStore, settingsStore } = useGraphStores();
  const settings = settingsStore.state;
  const state = graphStore.state;
  const filter = createGraphFilter();
  const [tooltip, setTooltip] = createSignal<TooltipPlace | null>(null);
  const [settingsOpen, setSettingsOpen] = createSignal(false);
  const [failure, setFailure] = createSignal<string | null>(null);
  let container!: HTMLDivElement;
  let canvas: GraphCanvas | null = null;

  const data = () => state.data;
  const activeNoteId = (): string | null => editorStore.getActiveTab()?.noteId ?? null;
  const performanceMode = createMemo(() => isPerformanceMode(data()));
  const labelColor = createLabelColor();
  const nodesById = createMemo(() => new Map((data()?.nodes ?? []).map((node) => [node.id, node])));
  const labelOf = (id: string) => {
    const node = nodesById().get(id);
    return node === undefined ? id : node.label !== "" ? node.label : node.id;
  };
  const renderer = () => canvas?.renderer() ?? null;

  function onClickNode(id: string): void {
    if (graphStore.choosePathNode(id, labelOf(id))) return;
    if (props.onOpenNote !== undefined) props.onOpenNote(id);
    else void editorStore.openNoteInPlace(id);
  }

  const drawing = createMemo(() => {
    const current = data();
    if (current === null) return null;
    return computeDrawing(current, {
      activeNoteId: activeNoteId(),
      filter: filter.filter(),
      showOrphans: settings.graphShowOrphans,
      pathMode: state.pathMode,
      path: state.path,
      pathStartId: state.pathStart?.id ?? null,
      pathEndId: state.pathEnd?.id ?? null,
      nodeSize: settings.graphNodeSize,
      linkThickness: settings.graphLinkThickness,
      showArrows: settings.graphShowArrows,
    });
  });

  const rendererOptions = (): RendererOptions => ({
    labelColor: labelColor(),
    textFadeThreshold: settings.graphTextFadeThreshold,
    linkThickness: settings.graphLinkThickness,
    showArrows: settings.graphShowArrows,
    performanceMode: performanceMode(),
  });

  // Each showing starts from the whole graph, the default depth and no path.
  graphStore.resetView();

  onMount(() => {
    canvas = createGraphCanvas({
      container,
      data,
      drawing,
      options: rendererOptions,
      settings,
      callbacks: {
        onClickNode,
        onEnterNode: (id, x, y) => {
          const width = container.clientWidth > 0 ? container.clientWidth : null;
          setTooltip({ id, ...tooltipPosition(x, y, width) });
        },
        onLeaveNode: () => setTooltip(null),
      },
      onFailure: setFailure,
    });
    const shown = canvas;
    installGraphProbe({
      nodePosition: (id) => shown.renderer()?.viewportPosition(id) ?? null,
      drawnNodeCount: () => shown.renderer()?.nodeCount() ?? drawing()?.nodes.length ?? 0,
      visibleLabels: () => shown.renderer()?.visibleLabels() ?? [],
      labelLooks: () => shown.renderer()?.visibleLabelLooks() ?? [],
      zoom: () => shown.renderer()?.zoomFactor() ?? 1,
      layoutRunning: () => shown.layoutRunning(),
    });
    graphStore.loadForView(activeNoteId(), true);
  });

  createEffect(
    on(
      [() => state.mode, () => state.depth, activeNoteId],
      () => graphStore.loadForView(activeNoteId(), false),
      { defer: true },
    ),
  );
  createEffect(
    on(graphStore.reloadToken, () => graphStore.loadForView(activeNoteId(), true), {
      defer: true,
    }),
  );

  function focusActive(): void {
    const active = activeNoteId();
    if (active === null) return;
    if (state.mode === "local") graphStore.loadForView(active, true);
    else if (renderer()?.hasNode(active)) renderer()?.focusNode(active);
  }

  return (
    <div class="graph-view">
      <GraphToolbar
        activeNoteId={activeNoteId()}
        settingsOpen={settingsOpen()}
        filterOpen={filter.open()}
        onToggleSettings={() => setSettingsOpen(!settingsOpen())}
        onToggleFilter={filter.toggle}
        onFocus={focusActive}
        onFit={() => renderer()?.fit(true)}
        onRefresh={() => graphStore.loadForView(activeNoteId(), true)}
        onExportPng={() => void exportPng(renderer())}
        onExportSvg={() => void exportSvg(renderer())}
        onExportJson={() => exportJson(data())}
      />

      <div class="graph-canvas-wrap">
        <div class="graph-canvas" ref={container} onMouseLeave={() => setTooltip(null)} />
        <GraphOverlays filter={filter} />
        <Show when={failure() !== null}>
          <div class="graph-failure">
            <p>The graph cannot be drawn here.</p>
            <p class="graph-failure-detail">{failure()}</p>
          </div>
        </Show>
        <Show when={state.loading || state.awaitingIndex}>
          <div class="graph-loading">Loading graph...</div>
        </Show>
        <Show when={performanceMode() && !settingsOpen()}>
          <div class="graph-performance-badge">
            Performance mode ({data()?.nodes.length ?? 0} nodes)
          </div>
        </Show>
        <Show when={tooltip()}>
          {(place) => <GraphTooltip place={place()} node={nodesById().get(place().id)} />}
        </Show>
        <GraphSettingsPanel open={settingsOpen()} onClose={() => setSettingsOpen(false)} />
      </div>

      <GraphStatus />
    </div>
  );
}

export default GraphView;
