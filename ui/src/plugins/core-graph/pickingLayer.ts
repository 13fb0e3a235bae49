// Drawing programs that draw nothing into the renderer's picking layers. The renderer draws
// every node and edge twice a frame, once for the screen and once, in colours that encode
// them, into an off-screen layer it reads back to find what is under the pointer. The node
// picker finds nodes from their drawn positions instead, and edges are never picked, so that
// second drawing (every edge, every frame, in software WebGL) only cost time.

// A node or edge program class of the renderer: its constructor takes the WebGL context, the
// picking layer's framebuffer (none: no picking drawing) and the renderer.
type ProgramClass = new (...args: never[]) => object;
type ProgramConstructor = new (gl: unknown, pickingBuffer: unknown, renderer: unknown) => object;

export function withoutPickingLayer<P extends ProgramClass>(program: P): P {
  const Base = program as unknown as ProgramConstructor;
  class Unpicked extends Base {
    constructor(gl: unknown, _pickingBuffer: unknown, renderer: unknown) {
      super(gl, null, renderer);
    }
  }
  return Unpicked as unknown as P;
}
