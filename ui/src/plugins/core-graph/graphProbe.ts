// Read-only view of what the graph view draws, for tests and diagnostics.
export interface GraphViewProbe {
  // A node's place on the screen, in pixels from the canvas's top left corner.
  nodePosition(id: string): { x: number; y: number } | null;
  drawnNodeCount(): number;
  visibleLabels(): string[];
  zoom(): number;
  layoutRunning(): boolean;
}

declare global {
  interface Window {
    tessaryGraphProbe?: GraphViewProbe;
  }
}

// Installs the probe; the answer removes it again.
export function installGraphProbe(probe: GraphViewProbe): () => void {
  window.tessaryGraphProbe = probe;
  return () => {
    if (window.tessaryGraphProbe === probe) delete window.tessaryGraphProbe;
  };
}
