// Draws the graph's node labels on the renderer's label canvas in slices across frames. Every
// frame the renderer draws clears that canvas; the labels of the nodes on screen are then drawn
// again, a few milliseconds' worth per frame, until all are drawn or the next frame starts over.
// Drawing all of them within the renderer's frame cost tens of milliseconds at ten thousand
// nodes and hundreds at fifty thousand, on every frame of a pan.
//
// A label is drawn only where it covers no label drawn before it in the same frame: the nodes
// come in the order in which their labels claim room (the renderer puts the larger nodes and
// the undimmed ones first), so the screen holds as many labels as fit at the zoom, and the
// rest wait until zooming in gives them room.

export interface LabelData {
  x: number;
  y: number;
  size: number;
  label: string | null;
  hidden?: boolean;
}

/** A label's box on the screen, in viewport pixels. */
export interface LabelBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** What the layer reads of the renderer, in viewport pixels. */
export interface LabelView {
  // The nodes in the order in which their labels claim room.
  nodeIds(): readonly string[];
  displayData(id: string): LabelData | undefined;
  framedToViewport(point: { x: number; y: number }): { x: number; y: number };
  scaleSize(size: number): number;
  // Where the label of a node placed at `data` (viewport position and size) is drawn; null
  // when it draws nothing there (a label faded out by a hover).
  labelBox(data: LabelData): LabelBox | null;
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
// Room kept free around each label, so that neighbouring labels read as separate words.
const GAP_X = 8;
const GAP_Y = 4;

// The boxes taken in this frame, found by the cells of a grid over the screen.
class Room {
  private static readonly CELL = 64;
  private readonly cells = new Map<number, LabelBox[]>();

  // Takes the box when it overlaps no box taken before; answers whether it did.
  take(box: LabelBox): boolean {
    const left = box.left - GAP_X / 2;
    const right = box.left + box.width + GAP_X / 2;
    const top = box.top - GAP_Y / 2;
    const bottom = box.top + box.height + GAP_Y / 2;
    const keys = this.keys(left, top, right, bottom);
    for (const key of keys) {
      for (const other of this.cells.get(key) ?? []) {
        if (
          left < other.left + other.width &&
          other.left < right &&
          top < other.top + other.height &&
          other.top < bottom
        )
          return false;
      }
    }
    const taken = { left, top, width: right - left, height: bottom - top };
    for (const key of keys) {
      const cell = this.cells.get(key);
      if (cell === undefined) this.cells.set(key, [taken]);
      else cell.push(taken);
    }
    return true;
  }

  private keys(left: number, top: number, right: number, bottom: number): number[] {
    const cell = (v: number) => Math.floor((v + 4096) / Room.CELL);
    const keys: number[] = [];
    for (let cx = cell(left); cx <= cell(right); cx++)
      for (let cy = cell(top); cy <= cell(bottom); cy++) keys.push(cx * 65536 + cy);
    return keys;
  }
}

export class LabelLayer {
  private ids: readonly string[] = [];
  private cursor = 0;
  private drawn: string[] = [];
  private boxes: LabelBox[] = [];
  private room = new Room();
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
    this.boxes = [];
    this.room = new Room();
    if (!this.view.shown()) return;
    this.slice();
  }

  // The nodes whose labels were drawn since the renderer's last frame.
  visible(): string[] {
    return this.drawn;
  }

  // The boxes of those labels, in the same order.
  visibleBoxes(): LabelBox[] {
    return this.boxes;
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
          const placed = { ...data, x, y, size: view.scaleSize(data.size) };
          const box = view.labelBox(placed);
          if (box !== null && this.room.take(box)) {
            this.draw(context, placed);
            this.drawn.push(id);
            this.boxes.push(box);
          }
        }
      }
      if ((i & 63) === 0 && this.now() >= end) break;
    }
    this.cursor = i;
    if (i < ids.length) this.frame = requestAnimationFrame(() => this.slice());
  }
}
