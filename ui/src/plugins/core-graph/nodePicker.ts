// Finds the node under the pointer from where the nodes are drawn, in place of the renderer's
// own picking, which reads a pixel back from its picking layer: with software WebGL that read
// waits for every frame queued before it (seconds at tens of thousands of edges), on each
// pointer move. The nodes are kept in a grid over the renderer's framed coordinates, built again
// only when a pick follows a change of positions.

/** What the picker reads of the renderer. */
export interface PickingView {
  nodeIds(): readonly string[];
  // The node's drawn centre in framed coordinates and its size, or undefined when not drawn.
  displayData(id: string): { x: number; y: number; size: number; hidden?: boolean } | undefined;
  viewportToFramed(point: { x: number; y: number }): { x: number; y: number };
  framedToViewport(point: { x: number; y: number }): { x: number; y: number };
  // A node size in pixels on the screen at the current zoom.
  scaleSize(size: number): number;
}

export class NodePicker {
  private stale = true;
  private ids: readonly string[] = [];
  private heads = new Int32Array(0);
  private next = new Int32Array(0);
  private columns = 0;
  private rows = 0;
  private minX = 0;
  private minY = 0;
  private cell = 1;
  private maxSize = 0;

  constructor(private readonly view: PickingView) {}

  // Positions or sizes changed: the grid is built again at the next pick.
  invalidate(): void {
    this.stale = true;
  }

  // The topmost (last drawn) node whose disc holds the point, in viewport pixels.
  pick(point: { x: number; y: number }): string | null {
    if (this.stale) this.build();
    if (this.ids.length === 0) return null;
    const view = this.view;
    const centre = view.viewportToFramed(point);
    const aside = view.viewportToFramed({ x: point.x + 1, y: point.y });
    const perPixel = Math.hypot(aside.x - centre.x, aside.y - centre.y);
    const reach = view.scaleSize(this.maxSize) * perPixel;
    const fromColumn = this.column(centre.x - reach);
    const toColumn = this.column(centre.x + reach);
    const fromRow = this.row(centre.y - reach);
    const toRow = this.row(centre.y + reach);
    let best = -1;
    for (let row = fromRow; row <= toRow; row++) {
      for (let column = fromColumn; column <= toColumn; column++) {
        for (let i = this.heads[row * this.columns + column]; i !== -1; i = this.next[i]) {
          if (i <= best) continue;
          const data = view.displayData(this.ids[i]);
          if (data === undefined || data.hidden === true) continue;
          const at = view.framedToViewport(data);
          if (Math.hypot(at.x - point.x, at.y - point.y) <= view.scaleSize(data.size)) best = i;
        }
      }
    }
    return best === -1 ? null : this.ids[best];
  }

  private column(x: number): number {
    return Math.min(this.columns - 1, Math.max(0, Math.floor((x - this.minX) / this.cell)));
  }

  private row(y: number): number {
    return Math.min(this.rows - 1, Math.max(0, Math.floor((y - this.minY) / this.cell)));
  }

  private build(): void {
    this.stale = false;
    const ids = this.view.nodeIds();
    this.ids = ids;
    const xs = new Float64Array(ids.length);
    const ys = new Float64Array(ids.length);
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    let maxSize = 0;
    ids.forEach((id, i) => {
      const data = this.view.displayData(id);
      xs[i] = data?.x ?? NaN;
      ys[i] = data?.y ?? NaN;
      if (data === undefined) return;
      minX = Math.min(minX, data.x);
      minY = Math.min(minY, data.y);
      maxX = Math.max(maxX, data.x);
      maxY = Math.max(maxY, data.y);
      maxSize = Math.max(maxSize, data.size);
    });
    this.maxSize = maxSize;
    if (minX > maxX) {
      this.ids = [];
      return;
    }
    // About two nodes a cell.
    const side = Math.max(1, Math.ceil(Math.sqrt(ids.length / 2)));
    this.cell = Math.max(maxX - minX, maxY - minY, 1e-9) / side;
    this.minX = minX;
    this.minY = minY;
    this.columns = Math.floor((maxX - minX) / this.cell) + 1;
    this.rows = Math.floor((maxY - minY) / this.cell) + 1;
    this.heads = new Int32Array(this.columns * this.rows).fill(-1);
    this.next = new Int32Array(ids.length).fill(-1);
    for (let i = 0; i < ids.length; i++) {
      if (Number.isNaN(xs[i])) continue;
      const slot = this.row(ys[i]) * this.columns + this.column(xs[i]);
      this.next[i] = this.heads[slot];
      this.heads[slot] = i;
    }
  }
}
