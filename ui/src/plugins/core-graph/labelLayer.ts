// Draws the graph's node labels on the renderer's label canvas in slices across frames. Every
// frame the renderer draws clears that canvas; the labels of the nodes on screen are then drawn
// again, a few milliseconds' worth per frame, until all are drawn or the next frame starts over.
// Drawing all of them within the renderer's frame cost tens of milliseconds at ten thousand
// nodes and hundreds at fifty thousand, on every frame of a pan.

export interface LabelData {
  x: number;
  y: number;
  size: number;
  label: string | null;
  hidden?: boolean;
}

// What the layer reads of the renderer, in viewport pixels.
export interface LabelView {
  nodeIds(): readonly string[];
  displayData(id: string): LabelData | undefined;
  framedToViewport(point: { x: number; y: number }): { x: number; y: number };
  scaleSize(size: number): number;
  width(): number;
  height(): number;
  context(): CanvasRenderingContext2D;
  // Whether labels are drawn at all at the current zoom.
  shown(): boolean;
}

export type DrawLabel = (context: CanvasRenderingContext2D, data: LabelData) => void;

const SLICE_MS = 5;
// Labels are drawn a little outside the view too, so that a label whose node is just off the
// edge still shows its part inside.
const MARGIN_X = 150;
const MARGIN_Y = 50;

export class LabelLayer {
  private ids: readonly string[] = [];
  private cursor = 0;
  private drawn: string[] = [];
  private frame: number | null = null;

  constructor(
    private readonly view: LabelView,
    private readonly draw: DrawLabel,
    private readonly now: () => number = () => performance.now(),
  ) {}

  // The renderer drew a frame (and cleared the labels): start again from the first node.
  restart(): void {
    this.cancel();
    this.ids = this.view.nodeIds();
    this.cursor = 0;
    this.drawn = [];
    if (!this.view.shown()) return;
    this.slice();
  }

  // The nodes whose labels were drawn since the renderer's last frame (a label the hover hides
  // included).
  visible(): string[] {
    return this.drawn;
  }

  // Every label of the current frame is drawn.
  complete(): boolean {
    return this.frame === null;
  }

  destroy(): void {
    this.cancel();
    this.ids = [];
  }

  private cancel(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }

  private slice(): void {
    this.frame = null;
    const view = this.view;
    const context = view.context();
    const width = view.width();
    const height = view.height();
    const end = this.now() + SLICE_MS;
    const ids = this.ids;
    let i = this.cursor;
    while (i < ids.length) {
      const id = ids[i++];
      const data = view.displayData(id);
      if (data !== undefined && !data.hidden && data.label) {
        const { x, y } = view.framedToViewport(data);
        if (x >= -MARGIN_X && x <= width + MARGIN_X && y >= -MARGIN_Y && y <= height + MARGIN_Y) {
          this.draw(context, { ...data, x, y, size: view.scaleSize(data.size) });
          this.drawn.push(id);
        }
      }
      if ((i & 63) === 0 && this.now() >= end) break;
    }
    this.cursor = i;
    if (i < ids.length) this.frame = requestAnimationFrame(() => this.slice());
  }
}
