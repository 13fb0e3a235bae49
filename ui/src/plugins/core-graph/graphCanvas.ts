// The graph view's drawing host: puts a GraphRenderer and a LayoutRunner on the view's canvas
// element, follows its size, draws each new drawing (restyling in place where it can), and lays
// out again when nodes were added, the data is new, the drawing changed between normal and
// performance mode, or a force setting came to rest. Call it once the element is on the page,
// inside the component that owns it: both are torn down with that component.
import { createEffect, createSignal, on, onCleanup, untrack, type Accessor } from "solid-js";
import { errorText } from "../../core/errorText";
import type { AppSettings } from "../../core/settingsStore";
import type { GraphData } from "../../core/types";
import { startPosition, type Drawing } from "./drawing";
import { GraphRenderer, type RendererCallbacks, type RendererOptions } from "./graphRenderer";
import { LayoutRunner } from "./layoutRunner";

const RELAYOUT_DELAY_MS = 300;
const FALLBACK_SIZE = { width: 800, height: 600 };

export interface GraphCanvasInputs {
  container: HTMLDivElement;
  data: Accessor<GraphData | null>;
  drawing: Accessor<Drawing | null>;
  options: Accessor<RendererOptions>;
  settings: Readonly<AppSettings>;
  callbacks: RendererCallbacks;
  // A message for the view when the drawing cannot be made or fails.
  onFailure(message: string): void;
}

export interface GraphCanvas {
  renderer(): GraphRenderer | null;
  layoutRunning(): boolean;
}

export function createGraphCanvas(inputs: GraphCanvasInputs): GraphCanvas {
  const { container, settings } = inputs;
  const [size, setSize] = createSignal(FALLBACK_SIZE);
  let renderer: GraphRenderer | null = null;
  let layoutIds: string[] = [];
  let relayoutTimer: ReturnType<typeof setTimeout> | undefined;
  let layoutFrame: number | null = null;
  let drawnData: GraphData | null = null;
  let drawnPerformanceMode: boolean | null = null;

  const layout = new LayoutRunner((xs, ys) => {
    if (renderer === null) return;
    try {
      renderer.setPositions(layoutIds, xs, ys);
    } catch (error) {
      console.error("[Graph] Failed to apply layout positions:", error);
    }
  });

  function startLayoutAfterFrame(): void {
    if (layoutFrame !== null) cancelAnimationFrame(layoutFrame);
    layout.stop();
    layoutFrame = requestAnimationFrame(() => {
      layoutFrame = requestAnimationFrame(() => {
        layoutFrame = null;
        startLayout();
      });
    });
  }

  function startLayout(): void {
    if (layoutFrame !== null) cancelAnimationFrame(layoutFrame);
    layoutFrame = null;
    if (renderer === null) return;
    const { ids, input } = renderer.layoutInput();
    layoutIds = ids;
    if (ids.length === 0) {
      layout.stop();
      return;
    }
    // Called from the drawing effect too: the forces' own effect follows the settings.
    const params = untrack(() => ({
      centerForce: settings.graphCenterForce,
      repelForce: settings.graphRepelForce,
      linkForce: settings.graphLinkForce,
      linkDistance: settings.graphLinkDistance,
      performanceMode: inputs.options().performanceMode,
    }));
    layout.start(input, params);
  }

  function drawingFailed(error: unknown): void {
    console.error("[Graph] Failed to draw the graph:", error);
    inputs.onFailure(errorText(error));
  }

  try {
    renderer = new GraphRenderer(container, untrack(inputs.options), inputs.callbacks);
  } catch (error) {
    console.error("[Graph] Failed to create the graph view:", error);
    inputs.onFailure(errorText(error));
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

  onCleanup(() => {
    observer.disconnect();
    clearTimeout(relayoutTimer);
    if (layoutFrame !== null) cancelAnimationFrame(layoutFrame);
    layout.dispose();
    renderer?.destroy();
    renderer = null;
  });

  createEffect(() => {
    const current = inputs.drawing();
    if (renderer === null || current === null) {
      if (current === null && renderer !== null && drawnData !== null) {
        renderer.setDrawing(
          { nodes: [], edges: [], performanceMode: false },
          true,
          () => ({ x: 0, y: 0 }),
          () => {},
          drawingFailed,
        );
        layout.stop();
        drawnData = null;
      }
      return;
    }
    const currentData = untrack(inputs.data);
    const newData = currentData !== drawnData;
    const { width, height } = untrack(size);
    try {
      // Fitting first lets the new drawing's first frame show it fitted: fitting after it
      // would cost the renderer a second full frame.
      if (newData) renderer.fit(false);
      const modeChanged = drawnPerformanceMode !== current.performanceMode;
      drawnData = currentData;
      drawnPerformanceMode = current.performanceMode;
      renderer.setDrawing(
        current,
        newData,
        (index, count) => startPosition(index, count, width, height, Math.random),
        (added) => {
          // New data is drawn where it starts before the layout moves it: its first frame
          // does not wait for, nor get redrawn by, the layout's first positions.
          if (newData) startLayoutAfterFrame();
          else if (added || modeChanged) startLayout();
        },
        drawingFailed,
      );
    } catch (error) {
      drawingFailed(error);
    }
  });

  createEffect(() => {
    const options = inputs.options();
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

  return {
    renderer: () => renderer,
    layoutRunning: () => layoutFrame !== null || layout.isRunning(),
  };
}
