import { describe, expect, it } from "vitest";
import { withoutInstancing } from "./flatPrograms";

// The renderer's base class as far as the wrapper relies on it: the definition is read in the
// constructor, and an item is written at its start index into `array`.
class InstancedShape {
  array = new Float32Array(0);
  ATTRIBUTES_ITEMS_COUNT: number;
  VERTICES: number;

  ATTRIBUTES: { name: string }[];

  constructor() {
    const definition = this.getDefinition();
    this.ATTRIBUTES = definition.ATTRIBUTES;
    this.VERTICES = definition.VERTICES;
    this.ATTRIBUTES_ITEMS_COUNT = definition.ATTRIBUTES.length;
  }

  getDefinition(): {
    VERTICES: number;
    ATTRIBUTES: { name: string }[];
    CONSTANT_ATTRIBUTES?: { name: string }[];
    CONSTANT_DATA?: number[][];
  } {
    return {
      VERTICES: 3,
      ATTRIBUTES: [{ name: "a_id" }, { name: "a_x" }],
      CONSTANT_ATTRIBUTES: [{ name: "a_corner" }, { name: "a_side" }],
      CONSTANT_DATA: [
        [0, 10],
        [1, 11],
        [2, 12],
      ],
    };
  }

  processVisibleItem(index: number, startIndex: number, data: { x: number }): void {
    this.array[startIndex] = index;
    this.array[startIndex + 1] = data.x;
  }

  process(index: number, offset: number, data: { x: number }): void {
    this.processVisibleItem(index, offset * this.VERTICES * this.ATTRIBUTES_ITEMS_COUNT, data);
  }

  reallocate(capacity: number): void {
    this.array = new Float32Array(capacity * this.VERTICES * this.ATTRIBUTES_ITEMS_COUNT);
  }

  // Uploads the data, as the renderer's programs do before every frame.
  uploads: Float32Array[] = [];
  bindProgram(program: { gl: FakeGl }): void {
    program.gl.bindBuffer();
    this.uploads.push(this.array.slice());
  }

  bindAttribute(): number {
    return 4;
  }
}

class FakeGl {
  ARRAY_BUFFER = 1;
  bindBuffer(): void {}
}

describe("withoutInstancing", () => {
  it("turns the shape's constants into attributes repeated for every vertex of every item", () => {
    const Flat = withoutInstancing(InstancedShape);
    const program = new Flat();
    const definition = program.getDefinition();
    expect(definition.CONSTANT_ATTRIBUTES).toBeUndefined();
    expect(definition.ATTRIBUTES.map((attribute) => attribute.name)).toEqual([
      "a_id",
      "a_x",
      "a_corner",
      "a_side",
    ]);

    const stride = program.VERTICES * program.ATTRIBUTES_ITEMS_COUNT;
    program.array = new Float32Array(stride * 2);
    program.processVisibleItem(7, 0, { x: 0.5 });
    program.processVisibleItem(8, stride, { x: -2 });
    expect(Array.from(program.array)).toEqual(
      [
        [7, 0.5, 0, 10, 7, 0.5, 1, 11, 7, 0.5, 2, 12],
        [8, -2, 0, 10, 8, -2, 1, 11, 8, -2, 2, 12],
      ].flat(),
    );
  });

  it("uploads a variant's data again only once an item changed", () => {
    const program = new (withoutInstancing(InstancedShape))();
    const normal = { gl: new FakeGl(), buffer: {} };
    const picking = { gl: new FakeGl(), buffer: {} };
    program.reallocate(1);
    program.process(1, 0, { x: 1 });
    for (let frame = 0; frame < 3; frame++) {
      program.bindProgram(normal);
      program.bindProgram(picking);
    }
    program.process(1, 0, { x: 2 });
    program.bindProgram(normal);
    expect(program.uploads.map((upload) => upload[1])).toEqual([1, 1, 2]);
  });

  it("leaves a program that is not instanced as it draws", () => {
    class Plain extends InstancedShape {
      getDefinition() {
        return { VERTICES: 1, ATTRIBUTES: [{ name: "a_id" }, { name: "a_x" }] };
      }
    }
    const program = new (withoutInstancing(Plain))();
    program.array = new Float32Array(4);
    program.processVisibleItem(3, 2, { x: 4 });
    expect(Array.from(program.array)).toEqual([0, 0, 3, 4]);
  });
});
