// Drawing programs without instancing. The renderer's programs draw every node and edge as an
// instance of one small shape; software WebGL (the fallback where there is no GPU) runs each
// instance as a draw of its own, about twelve times slower than the same triangles in one
// plain list, which at ten thousand nodes made every frame cost seconds. These wrappers keep a
// program's shaders and its per-item data as they are and only lay the data out vertex by
// vertex: the per-shape constants become ordinary attributes, repeated for every item.
interface ProgramDefinition {
  VERTICES: number;
  ATTRIBUTES: readonly object[];
  CONSTANT_ATTRIBUTES?: readonly object[];
  CONSTANT_DATA?: readonly (readonly number[])[];
}

// What the renderer keeps of one compiled variant of a program (normal or picking).
interface ProgramInfo {
  gl: WebGLRenderingContext;
  buffer: WebGLBuffer;
}

// The parts of the renderer's program base class the wrapper works with.
interface Program {
  array: Float32Array;
  ATTRIBUTES: readonly object[];
  ATTRIBUTES_ITEMS_COUNT: number;
  getDefinition(): ProgramDefinition;
  process(index: number, offset: number, a: unknown, b?: unknown, c?: unknown): void;
  reallocate(capacity: number): void;
  bindProgram(program: ProgramInfo): void;
  bindAttribute(attribute: object, program: ProgramInfo, offset: number): number;
  // Nodes pass their data; edges their source's, their target's and their own.
  processVisibleItem(index: number, startIndex: number, a: unknown, b?: unknown, c?: unknown): void;
}

type ProgramConstructor = new (...args: unknown[]) => Program;

// A node or edge program class of the renderer.
type ProgramClass = new (...args: never[]) => object;

export function withoutInstancing<P extends ProgramClass>(program: P): P {
  const Instanced = program as unknown as ProgramConstructor;
  const instancedDefinition = (self: Program) => Instanced.prototype.getDefinition.call(self);

  class Flat extends Instanced {
    // One item's own attributes, as the instanced program writes them, and the constants of
    // each vertex of the shape.
    private item: Float32Array | null = null;
    private vertices: Float32Array[] = [];
    private instanced = true;
    // The renderer uploads every program's data before each frame; a pan or zoom changes
    // none of it, and the flat lists are several times the instanced data. A version counts
    // the changes, and each compiled variant's buffer is uploaded again only after one.
    private version = 0;
    private readonly uploaded = new WeakMap<ProgramInfo, number>();

    process(index: number, offset: number, a: unknown, b?: unknown, c?: unknown): void {
      this.version++;
      super.process(index, offset, a, b, c);
    }

    reallocate(capacity: number): void {
      this.version++;
      super.reallocate(capacity);
    }

    bindProgram(program: ProgramInfo): void {
      if (!this.instanced || this.uploaded.get(program) !== this.version) {
        super.bindProgram(program);
        this.uploaded.set(program, this.version);
        return;
      }
      const gl = program.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, program.buffer);
      let offset = 0;
      for (const attribute of this.ATTRIBUTES) {
        offset += this.bindAttribute(attribute, program, offset);
      }
      gl.bindBuffer(gl.ARRAY_BUFFER, null);
    }

    getDefinition(): ProgramDefinition {
      const definition = instancedDefinition(this);
      const { CONSTANT_ATTRIBUTES, CONSTANT_DATA, ...plain } = definition;
      if (CONSTANT_ATTRIBUTES === undefined || CONSTANT_DATA === undefined) return definition;
      return { ...plain, ATTRIBUTES: [...definition.ATTRIBUTES, ...CONSTANT_ATTRIBUTES] };
    }

    processVisibleItem(
      index: number,
      startIndex: number,
      a: unknown,
      b?: unknown,
      c?: unknown,
    ): void {
      if (this.item === null) {
        this.vertices = (instancedDefinition(this).CONSTANT_DATA ?? []).map(
          (vertex: readonly number[]) => Float32Array.from(vertex),
        );
        this.instanced = this.vertices.length > 0;
        const constants = this.vertices[0]?.length ?? 0;
        this.item = new Float32Array(this.ATTRIBUTES_ITEMS_COUNT - constants);
      }
      if (!this.instanced) {
        super.processVisibleItem(index, startIndex, a, b, c);
        return;
      }
      const item = this.item;
      const array = this.array;
      this.array = item;
      try {
        super.processVisibleItem(index, 0, a, b, c);
      } finally {
        this.array = array;
      }
      // The values went through a float array once already, so copying them again keeps the
      // packed colours and picking ids as they were.
      let offset = startIndex;
      const vertices = this.vertices;
      for (let v = 0; v < vertices.length; v++) {
        for (let k = 0; k < item.length; k++) array[offset++] = item[k];
        const vertex = vertices[v];
        for (let k = 0; k < vertex.length; k++) array[offset++] = vertex[k];
      }
    }
  }
  return Flat as unknown as P;
}
