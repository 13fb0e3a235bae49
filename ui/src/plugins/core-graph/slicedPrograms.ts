// Edge programs that draw a large list in slices across frames. With software WebGL each frame
// the page shows waits for its drawing to be rasterised; tens of thousands of edges crossing
// the view made that a second per frame. A wrapped program draws at most SLICE_ITEMS items a
// frame into a texture of its own, which keeps what earlier frames drew, and lays that texture
// over the layer; when the view, the canvas or the data change it starts again from the first
// item. Lists within one slice are drawn directly, as before.

/** Items (edges) drawn per frame: about a tenth of a second of software rasterising. */
export const SLICE_ITEMS = 8_000;
/**
 * Items drawn by the first frame after the items changed. That frame also uploads the whole
 * list and has the software renderer prepare its shaders, which on their own cost about as
 * much as a full slice; a frame that only moved the view draws a full slice at once.
 */
export const FIRST_SLICE_ITEMS = 1_000;

/**
 * Shared by the wrapped programs of one renderer: whether a program has items left to draw (the
 * renderer then draws another frame), and whether the next frame must draw everything (a
 * picture being saved).
 */
export interface SliceProgress {
  pending: boolean;
  drawAll: boolean;
}

interface ProgramInfo {
  gl: WebGLRenderingContext;
}

interface RenderParams {
  matrix: Float32Array | number[];
  width: number;
  height: number;
  pixelRatio: number;
  sizeRatio: number;
  zoomRatio: number;
  correctionRatio: number;
}

// The parts of the renderer's program base class the wrapper works with.
interface Program {
  VERTICES: number;
  verticesCount: number;
  normalProgram: ProgramInfo;
  process(index: number, offset: number, a: unknown, b?: unknown, c?: unknown): void;
  reallocate(capacity: number): void;
  render(params: RenderParams): void;
  drawWebGL(method: number, program: ProgramInfo & { frameBuffer: WebGLFramebuffer | null }): void;
}

type ProgramConstructor = new (...args: unknown[]) => Program;
type ProgramClass = new (...args: never[]) => object;

const BLIT_VERTEX = `
attribute vec2 a_position;
varying vec2 v_uv;
void main() {
  v_uv = a_position * 0.5 + 0.5;
  gl_Position = vec4(a_position, 0.0, 1.0);
}`;

const BLIT_FRAGMENT = `
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
void main() {
  gl_FragColor = texture2D(u_texture, v_uv);
}`;

interface Accumulator {
  framebuffer: WebGLFramebuffer;
  texture: WebGLTexture;
  width: number;
  height: number;
  program: WebGLProgram;
  quad: WebGLBuffer;
  position: number;
}

function compile(gl: WebGLRenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type)!;
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
    throw new Error(`graph layer shader: ${gl.getShaderInfoLog(shader)}`);
  return shader;
}

function createAccumulator(gl: WebGLRenderingContext): Accumulator {
  const program = gl.createProgram()!;
  gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, BLIT_VERTEX));
  gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, BLIT_FRAGMENT));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS))
    throw new Error(`graph layer program: ${gl.getProgramInfoLog(program)}`);
  const quad = gl.createBuffer()!;
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.bindBuffer(gl.ARRAY_BUFFER, null);
  return {
    framebuffer: gl.createFramebuffer()!,
    texture: gl.createTexture()!,
    width: 0,
    height: 0,
    program,
    quad,
    position: gl.getAttribLocation(program, "a_position"),
  };
}

function fitAccumulator(gl: WebGLRenderingContext, target: Accumulator): void {
  const width = gl.drawingBufferWidth;
  const height = gl.drawingBufferHeight;
  if (target.width === width && target.height === height) return;
  target.width = width;
  target.height = height;
  gl.bindTexture(gl.TEXTURE_2D, target.texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.bindTexture(gl.TEXTURE_2D, null);
  gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, target.texture, 0);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
}

// Lays the accumulated texture over the layer, with the layer's own blending.
function blit(gl: WebGLRenderingContext, target: Accumulator): void {
  gl.useProgram(target.program);
  gl.bindBuffer(gl.ARRAY_BUFFER, target.quad);
  gl.enableVertexAttribArray(target.position);
  gl.vertexAttribPointer(target.position, 2, gl.FLOAT, false, 0, 0);
  gl.activeTexture(gl.TEXTURE0);
  gl.bindTexture(gl.TEXTURE_2D, target.texture);
  gl.uniform1i(gl.getUniformLocation(target.program, "u_texture"), 0);
  gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  gl.disableVertexAttribArray(target.position);
  gl.bindTexture(gl.TEXTURE_2D, null);
  gl.bindBuffer(gl.ARRAY_BUFFER, null);
}

export function withSlicedDrawing<P extends ProgramClass>(program: P, progress: SliceProgress): P {
  const Base = program as unknown as ProgramConstructor;

  class Sliced extends Base {
    private version = 0;
    private drawnKey = "";
    private cursor = 0;
    private accumulator: Accumulator | null = null;
    private frameKey = "";
    private drawnVersion = -1;

    process(index: number, offset: number, a: unknown, b?: unknown, c?: unknown): void {
      this.version++;
      super.process(index, offset, a, b, c);
    }

    reallocate(capacity: number): void {
      this.version++;
      super.reallocate(capacity);
    }

    render(params: RenderParams): void {
      this.frameKey = [
        Array.from(params.matrix).join(","),
        params.width,
        params.height,
        params.pixelRatio,
        params.sizeRatio,
        params.zoomRatio,
        params.correctionRatio,
        this.version,
      ].join("|");
      super.render(params);
    }

    drawWebGL(method: number, info: ProgramInfo & { frameBuffer: WebGLFramebuffer | null }): void {
      const total = this.verticesCount;
      const slice = SLICE_ITEMS * this.VERTICES;
      if (info !== this.normalProgram || info.frameBuffer !== null || total <= slice) {
        this.drawnKey = "";
        super.drawWebGL(method, info);
        return;
      }
      const gl = info.gl;
      this.accumulator ??= createAccumulator(gl);
      const target = this.accumulator;
      fitAccumulator(gl, target);
      gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
      let limit = slice;
      if (this.frameKey !== this.drawnKey) {
        this.drawnKey = this.frameKey;
        this.cursor = 0;
        if (this.version !== this.drawnVersion) limit = FIRST_SLICE_ITEMS * this.VERTICES;
        this.drawnVersion = this.version;
        gl.clearColor(0, 0, 0, 0);
        gl.clear(gl.COLOR_BUFFER_BIT);
      }
      const count = progress.drawAll ? total - this.cursor : Math.min(limit, total - this.cursor);
      if (count > 0) gl.drawArrays(method, this.cursor, count);
      this.cursor += count;
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      if (this.cursor < total) progress.pending = true;
      blit(gl, target);
    }
  }
  return Sliced as unknown as P;
}
