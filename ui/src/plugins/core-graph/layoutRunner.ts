// Runs the graph view's layout jobs: on the page for small graphs (a slice of steps per
// animation frame), in a module worker for large ones. One job at a time: starting a job
// stops the previous one, and positions of a stopped job are never reported.
import {
  ALPHA_MIN,
  createLayoutSimulation,
  maxIterations,
  readPositions,
  type LayoutInput,
  type LayoutParams,
  type LayoutProgress,
  type LayoutRequest,
} from "./layout";

export type PositionsHandler = (xs: Float64Array, ys: Float64Array, done: boolean) => void;

const FRAME_BUDGET_MS = 8;

export class LayoutRunner {
  private jobId = 0;
  private worker: Worker | null = null;
  private frame: number | null = null;
  private running = false;

  constructor(private readonly onPositions: PositionsHandler) {}

  // A job is under way and has not reported its settled positions yet.
  isRunning(): boolean {
    return this.running;
  }

  start(input: LayoutInput, params: LayoutParams): void {
    this.stop();
    const jobId = ++this.jobId;
    this.running = true;
    if (params.performanceMode) this.startInWorker(jobId, input, params);
    else this.startOnPage(jobId, input, params);
  }

  stop(): void {
    if (this.frame !== null) {
      cancelAnimationFrame(this.frame);
      this.frame = null;
    }
    if (this.worker !== null) {
      const request: LayoutRequest = { type: "stop", jobId: this.jobId };
      this.worker.postMessage(request);
    }
    this.jobId++;
    this.running = false;
  }

  dispose(): void {
    this.stop();
    this.worker?.terminate();
    this.worker = null;
  }

  private startOnPage(jobId: number, input: LayoutInput, params: LayoutParams): void {
    const simulation = createLayoutSimulation(input, params);
    const limit = maxIterations(params.performanceMode);
    const xs = new Float64Array(input.xs.length);
    const ys = new Float64Array(input.ys.length);
    let steps = 0;
    const step = () => {
      this.frame = null;
      if (jobId !== this.jobId) return;
      const end = performance.now() + FRAME_BUDGET_MS;
      while (steps < limit && simulation.alpha() >= ALPHA_MIN && performance.now() < end) {
        simulation.tick();
        steps++;
      }
      const done = steps >= limit || simulation.alpha() < ALPHA_MIN;
      readPositions(simulation, xs, ys);
      if (done) this.running = false;
      this.onPositions(xs, ys, done);
      if (!done) this.frame = requestAnimationFrame(step);
    };
    this.frame = requestAnimationFrame(step);
  }

  private startInWorker(jobId: number, input: LayoutInput, params: LayoutParams): void {
    if (this.worker === null) {
      this.worker = new Worker(new URL("./layoutWorker.ts", import.meta.url), { type: "module" });
      this.worker.onmessage = (event: MessageEvent<LayoutProgress>) => {
        const progress = event.data;
        if (progress.type !== "positions" || progress.jobId !== this.jobId) return;
        if (progress.done) this.running = false;
        this.onPositions(progress.xs, progress.ys, progress.done);
      };
      this.worker.onerror = (event) =>
        console.error("[Graph] Layout worker failed:", event.message);
    }
    const request: LayoutRequest = { type: "start", jobId, input, params };
    this.worker.postMessage(request);
  }
}
