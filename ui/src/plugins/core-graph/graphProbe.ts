// Read-only view of what the graph view draws, for tests and diagnostics.
import { publishProbe } from "../../core/probes";

export interface GraphViewProbe {
  // A node's place on the screen, in pixels from the canvas's top left corner.
  nodePosition(id: string): { x: number; y: number } | null;
  drawnNodeCount(): number;
  visibleLabels(): string[];
  // The labels drawn: their boxes on the screen and their colours.
  labelLooks(): {
    id: string;
    left: number;
    top: number;
    width: number;
    height: number;
    color: string;
  }[];
  zoom(): number;
  layoutRunning(): boolean;
}

/** Publishes the probe under the page's probes (core/probes.ts); the answer withdraws it. */
export function installGraphProbe(probe: GraphViewProbe): () => void {
  return publishProbe("graph", probe);
}
