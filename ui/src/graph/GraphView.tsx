// The graph view: the vault's link graph, or the active note's neighbourhood, drawn in the main
// area with filter, path finding, settings and export. Loading is GraphStore's; styling is the
// drawing rules'; the picture, layout and camera are GraphRenderer's and LayoutRunner's.
import {
  createEffect,
  createMemo,
  createSignal,
  For,
  on,
  onCleanup,
  onMount,
  Show,
  untrack,
  type JSX,
} from "solid-js";
import { useCommandClient } from "../core/commandClient";
import { publishProbe } from "../core/probes";
import { useSettingsStore } from "../core/settingsStore";
import type { GraphData } from "../core/types";
import { useEditorStore } from "../stores/editorStore";
import {
  computeDrawing,
  isPerformanceMode,
  labelColorFor,
  linkCountText,
  pathBarText,
  startPosition,
  statusLineParts,
  tooltipPosition,
  typeFill,
  type PathMode,
} from "./drawing";
import { GraphRenderer, type RendererOptions } from "./graphRenderer";
import { GraphSettingsPanel } from "./GraphSettingsPanel";
import { useGraphStore } from "./graphStore";
import { LayoutRunner } from "./layoutRunner";
import "./graph.css";
import { errorText } from "../core/errorText";

const FILTER_DELAY_MS = 300;
const RELAYOUT_DELAY_MS = 300;
const FALLBACK_SIZE = { width: 800, height: 600 };

interface PathEnd {
  id: string;
  label: string;
}

interface Tooltip {
  id: string;
  left: number;
  top: number;
}

// Read-only view of what is drawn, for tests and diagnostics: a node's place on the screen.
export interface GraphViewProbe {
  nodePosition(id: string): { x: number; y: number } | null;
  drawnNodeCount(): number;
  visibleLabels(): string[];
  zoom(): number;
  layoutRunning(): boolean;
}

function Icon(props: { path: string }): JSX.Element {
  return (
    <svg
      viewBox="0 0 24 24"
      width="16"
      height="16"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <path d={props.path} />
    </svg>
  );
}

const ICONS = {
  settings:
    "M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z",
  path: "M5 19a2 2 0 1 0 0-4 2 2 0 0 0 0 4zM19 9a2 2 0 1 0 0-4 2 2 0 0 0 0 4zM7 17l10-10",
  export: "M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4M7 10l5 5 5-5M12 15V3",
  search: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.35-4.35",
  focus: "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM12 16a4 4 0 1 0 0-8 4 4 0 0 0 0 8z",
  fit: "M8 3H5a2 2 0 0 0-2 2v3M21 8V5a2 2 0 0 0-2-2h-3M3 16v3a2 2 0 0 0 2 2h3M16 21h3a2 2 0 0 0 2-2v-3",
  refresh: "M23 4v6h-6M1 20v-6h6M3.5 9a9 9 0 0 1 14.9-3.4L23 10M1 14l4.6 4.4A9 9 0 0 0 20.5 15",
  clear: "M18 6 6 18M6 6l12 12",
};

function download(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function pageBackground(): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue("--bg-primary").trim();
  return value !== "" ? value : "rgba(15, 15, 20, 1)";
}

export function GraphView(props: { onOpenNote?: (noteId: string) => void }): JSX.Element {
  const commandClient = useCommandClient();
  const settingsStore = useSettingsStore();
  const editorStore = useEditorStore();
  const graphStore = useGraphStore();
  const settings = settingsStore.state;
  const [mode, setMode] = createSignal<"full" | "local">("full");
  const [depth, setDepth] = createSignal(2);
  const [filterText, setFilterText] = createSignal("");
  const [filter, setFilter] = createSignal("");
  const [filterOpen, setFilterOpen] = createSignal(false);
  const [tooltip, setTooltip] = createSignal<Tooltip | null>(null);
  const [settingsOpen, setSettingsOpen] = createSignal(false);
  const [pathMode, setPathMode] = createSignal<PathMode>("off");
  const [pathStart, setPathStart] = createSignal<PathEnd | null>(null);
  const [pathEnd, setPathEnd] = createSignal<PathEnd | null>(null);
  const [path, setPath] = createSignal<string[]>([]);
  const [findingPath, setFindingPath] = createSignal(false);
  const [exportOpen, setExportOpen] = createSignal(false);
  const [failure, setFailure] = createSignal<string | null>(null);
  const [size, setSize] = createSignal(FALLBACK_SIZE);

  let container!: HTMLDivElement;
  let renderer: GraphRenderer | null = null;
  let layoutIds: string[] = [];
  let filterTimer: ReturnType<typeof setTimeout> | undefined;
  let relayoutTimer: ReturnType<typeof setTimeout> | undefined;
  let pathRequest = 0;
  let drawnData: GraphData | null = null;
  let drawnPerformanceMode: boolean | null = null;

  const data = () => graphStore.state.data;
  const activeNoteId = (): string | null => editorStore.getActiveTab()?.noteId ?? null;
  const performanceMode = createMemo(() => isPerformanceMode(data()));
  // The theme store sets the page's theme attribute after its mode changes: read the
  // background once that attribute has changed.
  const [themeTick, setThemeTick] = createSignal(0);
  const themeObserver = new MutationObserver(() => setThemeTick((tick) => tick + 1));
  themeObserver.observe(document.documentElement, {
    attributes: true,
    attributeFilter: ["data-theme", "style"],
  });
  onCleanup(() => themeObserver.disconnect());
  const labelColor = createMemo(() => {
    themeTick();
    return labelColorFor(
      getComputedStyle(document.documentElement).getPropertyValue("--bg-primary"),
    );
  });
  const nodesById = createMemo(() => new Map((data()?.nodes ?? []).map((node) => [node.id, node])));
  const labelOf = (id: string) => {
    const node = nodesById().get(id);
    return node === undefined ? id : node.label !== "" ? node.label : node.id;
  };

  const layout = new LayoutRunner((xs, ys) => {
    if (renderer === null) return;
    try {
      renderer.setPositions(layoutIds, xs, ys);
    } catch (error) {
      console.error("[Graph] Failed to apply layout positions:", error);
    }
  });

  function startLayout(): void {
    if (renderer === null) return;
    const { ids, input } = renderer.layoutInput();
    layoutIds = ids;
    if (ids.length === 0) {
      layout.stop();
      return;
    }
    layout.start(input, {
      centerForce: settings.graphCenterForce,
      repelForce: settings.graphRepelForce,
      linkForce: settings.graphLinkForce,
      linkDistance: settings.graphLinkDistance,
      performanceMode: performanceMode(),
    });
  }

  // What the view loads for its mode, depth and active note.
  function loadForView(force: boolean): void {
    const active = activeNoteId();
    if (mode() === "local") {
      if (active !== null) void graphStore.loadLocalGraph(active, depth());
      return;
    }
    if (force || graphStore.state.viewMode === "local" || graphStore.state.data === null) {
      void graphStore.loadFullGraph();
    }
  }

  function clearPath(): void {
    pathRequest++;
    setPathMode("off");
    setPathStart(null);
    setPathEnd(null);
    setPath([]);
    setFindingPath(false);
  }

  async function requestPath(start: PathEnd, end: PathEnd): Promise<void> {
    const mine = ++pathRequest;
    const dataAtRequest = data();
    setFindingPath(true);
    try {
      const answer = await commandClient.findShortestPath(start.id, end.id);
      const current =
        mine === pathRequest &&
        pathMode() === "selecting" &&
        pathStart()?.id === start.id &&
        pathEnd()?.id === end.id &&
        data() === dataAtRequest;
      if (!current) return;
      setPath(answer ?? []);
      setPathMode("showing");
    } catch (error) {
      if (mine !== pathRequest) return;
      console.error("Failed to find path:", error);
      setPath([]);
    } finally {
      if (mine === pathRequest) setFindingPath(false);
    }
  }

  function onClickNode(id: string): void {
    if (pathMode() === "selecting") {
      const start = pathStart();
      if (start === null) {
        setPathStart({ id, label: labelOf(id) });
      } else if (id !== start.id && !findingPath()) {
        const end = { id, label: labelOf(id) };
        setPathEnd(end);
        void requestPath(start, end);
      }
      return;
    }
    if (props.onOpenNote !== undefined) props.onOpenNote(id);
    else void editorStore.openNoteInPlace(id);
  }

  const drawing = createMemo(() => {
    const current = data();
    if (current === null) return null;
    return computeDrawing(current, {
      activeNoteId: activeNoteId(),
      filter: filter(),
      showOrphans: settings.graphShowOrphans,
      pathMode: pathMode(),
      path: path(),
      pathStartId: pathStart()?.id ?? null,
      pathEndId: pathEnd()?.id ?? null,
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

  onMount(() => {
    try {
      renderer = new GraphRenderer(container, rendererOptions(), {
        onClickNode,
        onEnterNode: (id, x, y) => {
          const width = container.clientWidth > 0 ? container.clientWidth : null;
          setTooltip({ id, ...tooltipPosition(x, y, width) });
        },
        onLeaveNode: () => setTooltip(null),
      });
    } catch (error) {
      console.error("[Graph] Failed to create the graph view:", error);
      setFailure(errorText(error));
    }
    const measure = () => {
      const width = container.clientWidth;
      const height = container.clientHeight;
      setSize(width > 0 && height > 0 ? { width, height } : FALLBACK_SIZE);
      renderer?.resize();
    };
    const observer = new ResizeObserver(measure);
    observer.observe(container);
    measure();
    const probe: GraphViewProbe = {
      nodePosition: (id) => renderer?.viewportPosition(id) ?? null,
      drawnNodeCount: () => drawing()?.nodes.length ?? 0,
      visibleLabels: () => renderer?.visibleLabels() ?? [],
      zoom: () => renderer?.zoomFactor() ?? 1,
      layoutRunning: () => layout.isRunning(),
    };
    const withdrawProbe = publishProbe("graph", probe);
    onCleanup(() => {
      observer.disconnect();
      withdrawProbe();
    });
    loadForView(true);
  });

  onCleanup(() => {
    clearTimeout(filterTimer);
    clearTimeout(relayoutTimer);
    pathRequest++;
    layout.dispose();
    renderer?.destroy();
    renderer = null;
  });

  // New data or changed inputs: restyle in place; lay out again only when nodes were added,
  // the data is new or the drawing changed between normal and performance mode.
  createEffect(() => {
    const current = drawing();
    if (renderer === null || current === null) {
      if (current === null && renderer !== null && drawnData !== null) {
        renderer.setDrawing({ nodes: [], edges: [], performanceMode: false }, true, () => ({
          x: 0,
          y: 0,
        }));
        layout.stop();
        drawnData = null;
      }
      return;
    }
    const currentData = untrack(data);
    const newData = currentData !== drawnData;
    const { width, height } = untrack(size);
    try {
      // Fitting first lets the new drawing's first frame show it fitted: fitting after it
      // would cost the renderer a second full frame.
      if (newData) renderer.fit(false);
      const added = renderer.setDrawing(current, newData, (index, count) =>
        startPosition(index, count, width, height, Math.random),
      );
      const modeChanged = drawnPerformanceMode !== current.performanceMode;
      drawnData = currentData;
      drawnPerformanceMode = current.performanceMode;
      if (added || newData || modeChanged) startLayout();
    } catch (error) {
      console.error("[Graph] Failed to draw the graph:", error);
      setFailure(errorText(error));
    }
  });

  createEffect(() => {
    const options = rendererOptions();
    renderer?.setOptions(options);
  });

  // The forces: a moving slider lays out again once it rests.
  createEffect(
    on(
      () => [
        settings.graphCenterForce,
        settings.graphRepelForce,
        settings.graphLinkForce,
        settings.graphLinkDistance,
        settings.graphAnimate,
      ],
      () => {
        clearTimeout(relayoutTimer);
        relayoutTimer = setTimeout(startLayout, RELAYOUT_DELAY_MS);
      },
      { defer: true },
    ),
  );

  createEffect(on([mode, depth, activeNoteId], () => loadForView(false), { defer: true }));
  createEffect(on(graphStore.reloadToken, () => loadForView(true), { defer: true }));
  // A path belongs to the data it was found on.
  createEffect(on(data, () => clearPath(), { defer: true }));

  function onFilterInput(text: string): void {
    setFilterText(text);
    clearTimeout(filterTimer);
    filterTimer = setTimeout(() => setFilter(text.trim().toLowerCase()), FILTER_DELAY_MS);
  }

  function toggleFilterBox(): void {
    if (filterOpen()) {
      setFilterOpen(false);
      return;
    }
    clearTimeout(filterTimer);
    setFilterText("");
    setFilter("");
    setFilterOpen(true);
  }

  const matchingCount = () => {
    const current = data();
    if (current === null) return 0;
    const text = filter();
    return current.nodes.filter((node) =>
      (node.label !== "" ? node.label : node.id).toLowerCase().includes(text),
    ).length;
  };

  function togglePathMode(): void {
    if (pathMode() === "off") {
      clearPath();
      setPathMode("selecting");
    } else {
      clearPath();
    }
  }

  function focusActive(): void {
    const active = activeNoteId();
    if (active === null) return;
    if (mode() === "local") void graphStore.loadLocalGraph(active, depth());
    else if (renderer?.hasNode(active)) renderer.focusNode(active);
  }

  async function exportPng(): Promise<void> {
    setExportOpen(false);
    try {
      const blob = await renderer?.exportPng(pageBackground());
      if (blob === null || blob === undefined) throw new Error("the drawing gave no image");
      download("graph.png", blob);
    } catch (error) {
      console.error("Failed to export PNG:", error);
    }
  }

  // The drawing is raster only; the vector file wraps that picture.
  async function exportSvg(): Promise<void> {
    setExportOpen(false);
    try {
      const blob = await renderer?.exportPng(pageBackground());
      if (blob === null || blob === undefined) throw new Error("the drawing gave no image");
      const dataUrl = await new Promise<string>((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result));
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(blob);
      });
      const image = await createImageBitmap(blob);
      const svg =
        `<svg xmlns="http://www.w3.org/2000/svg" width="${image.width}" height="${image.height}">` +
        `<image href="${dataUrl}" width="${image.width}" height="${image.height}"/></svg>`;
      download("graph.svg", new Blob([svg], { type: "image/svg+xml" }));
    } catch (error) {
      console.error("Failed to export SVG:", error);
    }
  }

  function exportJson(): void {
    setExportOpen(false);
    const current = data();
    if (current === null) return;
    download(
      "graph-data.json",
      new Blob([JSON.stringify(current, null, 2)], { type: "application/json" }),
    );
  }

  // Read in the markup so that it follows every load: a Show callback would compute it once.
  const statusLine = () => {
    const current = data();
    return current === null ? "" : statusLineParts(current).join(" • ");
  };

  const tooltipNode = () => {
    const shown = tooltip();
    return shown === null ? undefined : nodesById().get(shown.id);
  };

  const barText = () =>
    pathBarText(
      pathMode(),
      findingPath(),
      path(),
      pathStart()?.label ?? null,
      pathEnd()?.label ?? null,
    );

  return (
    <div class="graph-view">
      <div class="graph-toolbar">
        <div class="graph-toolbar-group">
          <button
            type="button"
            class="graph-mode-button"
            classList={{ active: mode() === "full" }}
            title="Show all notes"
            onClick={() => setMode("full")}
          >
            Full
          </button>
          <button
            type="button"
            class="graph-mode-button"
            classList={{ active: mode() === "local" }}
            title="Show notes around current note"
            onClick={() => setMode("local")}
          >
            Local
          </button>
          <Show when={mode() === "local"}>
            <span class="graph-depth-label">Depth:</span>
            <For each={[1, 2, 3]}>
              {(value) => (
                <button
                  type="button"
                  class="graph-depth-button"
                  classList={{ active: depth() === value }}
                  onClick={() => setDepth(value)}
                >
                  {value}
                </button>
              )}
            </For>
          </Show>
        </div>
        <div class="graph-toolbar-group">
          <button
            type="button"
            class="graph-icon-button"
            classList={{ active: settingsOpen() }}
            title="Graph settings"
            onClick={() => setSettingsOpen(!settingsOpen())}
          >
            <Icon path={ICONS.settings} />
          </button>
          <button
            type="button"
            class="graph-icon-button"
            classList={{ active: pathMode() !== "off" }}
            title={pathMode() === "off" ? "Find path between nodes" : "Clear path"}
            onClick={togglePathMode}
          >
            <Icon path={ICONS.path} />
          </button>
          <div class="graph-export">
            <button
              type="button"
              class="graph-icon-button"
              title="Export graph"
              onClick={() => setExportOpen(!exportOpen())}
            >
              <Icon path={ICONS.export} />
            </button>
            <Show when={exportOpen()}>
              <div class="graph-export-menu" role="menu">
                <button type="button" role="menuitem" onClick={() => void exportPng()}>
                  Export as PNG
                </button>
                <button type="button" role="menuitem" onClick={() => void exportSvg()}>
                  Export as SVG
                </button>
                <button type="button" role="menuitem" onClick={exportJson}>
                  Export as JSON
                </button>
              </div>
            </Show>
          </div>
          <button
            type="button"
            class="graph-icon-button"
            classList={{ active: filterOpen() }}
            title="Search nodes"
            onClick={toggleFilterBox}
          >
            <Icon path={ICONS.search} />
          </button>
          <button
            type="button"
            class="graph-icon-button"
            title="Focus on current note"
            disabled={activeNoteId() === null}
            onClick={focusActive}
          >
            <Icon path={ICONS.focus} />
          </button>
          <button
            type="button"
            class="graph-icon-button"
            title="Fit to view"
            onClick={() => renderer?.fit(true)}
          >
            <Icon path={ICONS.fit} />
          </button>
          <button
            type="button"
            class="graph-icon-button"
            title="Refresh graph"
            onClick={() => loadForView(true)}
          >
            <Icon path={ICONS.refresh} />
          </button>
        </div>
      </div>

      <div class="graph-canvas-wrap">
        <div class="graph-canvas" ref={container} onMouseLeave={() => setTooltip(null)} />
        <div class="graph-overlays">
          <Show when={filterOpen()}>
            <div class="graph-filter">
              <div class="graph-filter-box">
                <input
                  type="text"
                  placeholder="Filter nodes..."
                  value={filterText()}
                  onInput={(event) => onFilterInput(event.currentTarget.value)}
                  autofocus
                />
                <Show when={filterText() !== ""}>
                  <button
                    type="button"
                    class="graph-icon-button"
                    title="Clear"
                    onClick={() => onFilterInput("")}
                  >
                    <Icon path={ICONS.clear} />
                  </button>
                </Show>
              </div>
              <div class="graph-filter-count">
                {matchingCount()} of {data()?.nodes.length ?? 0} nodes match
              </div>
            </div>
          </Show>

          <Show when={pathMode() !== "off"}>
            <div class="graph-path-bar">
              <span>{barText()}</span>
              <button
                type="button"
                class="graph-icon-button"
                title="Clear path"
                onClick={clearPath}
              >
                <Icon path={ICONS.clear} />
              </button>
            </div>
          </Show>

          <Show when={graphStore.state.error !== null}>
            <div class="graph-error-line">Could not load the graph: {graphStore.state.error}</div>
          </Show>
        </div>
        <Show when={failure() !== null}>
          <div class="graph-failure">
            <p>The graph cannot be drawn here.</p>
            <p class="graph-failure-detail">{failure()}</p>
          </div>
        </Show>
        <Show when={graphStore.state.loading || graphStore.state.awaitingIndex}>
          <div class="graph-loading">Loading graph...</div>
        </Show>
        <Show when={performanceMode() && !settingsOpen()}>
          <div class="graph-performance-badge">
            Performance mode ({data()?.nodes.length ?? 0} nodes)
          </div>
        </Show>
        <Show when={tooltip()}>
          {(shown) => (
            <div
              class="graph-tooltip"
              style={{ left: `${shown().left}px`, top: `${shown().top}px` }}
            >
              <div class="graph-tooltip-title">{tooltipNode()?.label || shown().id}</div>
              <div class="graph-tooltip-meta">
                {linkCountText(tooltipNode()?.linkCount ?? 0)}
                <Show when={tooltipNode()?.noteType && tooltipNode()?.noteType !== "note"}>
                  <span
                    class="graph-tooltip-type"
                    style={{
                      color: typeFill(tooltipNode()!.noteType),
                      "border-color": typeFill(tooltipNode()!.noteType),
                    }}
                  >
                    {tooltipNode()!.noteType}
                  </span>
                </Show>
              </div>
            </div>
          )}
        </Show>
        <GraphSettingsPanel open={settingsOpen()} onClose={() => setSettingsOpen(false)} />
      </div>

      <div class="graph-status">
        <span class="graph-status-counts">{statusLine()}</span>
        <span class="graph-legend">
          <Show
            when={pathMode() === "showing" && path().length > 0}
            fallback={
              <>
                <span class="graph-legend-item">
                  <i style={{ background: "rgba(34, 197, 94, 0.85)" }} />
                  Active
                </span>
                <span class="graph-legend-item">
                  <i style={{ background: typeFill("note") }} />
                  Note
                </span>
                <span class="graph-legend-item">
                  <i style={{ background: typeFill("concept") }} />
                  Concept
                </span>
                <span class="graph-legend-item">
                  <i class="graph-legend-orphan" />
                  Orphan
                </span>
              </>
            }
          >
            <span class="graph-legend-item">
              <i style={{ background: "rgba(34, 197, 94, 0.85)" }} />
              Start
            </span>
            <span class="graph-legend-item">
              <i style={{ background: "rgba(251, 191, 36, 0.85)" }} />
              Path
            </span>
            <span class="graph-legend-item">
              <i style={{ background: "rgba(239, 68, 68, 0.85)" }} />
              End
            </span>
          </Show>
        </span>
      </div>
    </div>
  );
}

export default GraphView;
