// The layout worker: runs one layout job at a time off the page's thread and posts its
// positions about once a second and when it settles. A newer job, or a stop, ends the
// running one between two slices of steps.
import {
  ALPHA_MIN,
  createLayoutSimulation,
  maxIterations,
  readPositions,
  type LayoutProgress,
  type LayoutRequest,
} from "./layout";

const SLICE_MS = 40;
const POST_INTERVAL_MS = 1000;

let currentJob = -1;

function run(request: Extract<LayoutRequest, { type: "start" }>): void {
  const { jobId, input, params } = request;
  currentJob = jobId;
  const simulation = createLayoutSimulation(input, params);
  const limit = maxIterations(params.performanceMode);
  const count = input.xs.length;
  let steps = 0;
  let lastPost = performance.now();

  const post = (done: boolean) => {
    const xs = new Float64Array(count);
    const ys = new Float64Array(count);
    readPositions(simulation, xs, ys);
    const message: LayoutProgress = { type: "positions", jobId, xs, ys, done };
    (self as unknown as Worker).postMessage(message, [xs.buffer, ys.buffer]);
  };

  const slice = () => {
    if (currentJob !== jobId) return;
    const end = performance.now() + SLICE_MS;
    while (steps < limit && simulation.alpha() >= ALPHA_MIN && performance.now() < end) {
      simulation.tick();
      steps++;
    }
    const settled = steps >= limit || simulation.alpha() < ALPHA_MIN;
    if (settled) {
      post(true);
      return;
    }
    if (performance.now() - lastPost >= POST_INTERVAL_MS) {
      lastPost = performance.now();
      post(false);
    }
    setTimeout(slice, 0);
  };
  slice();
}

self.onmessage = (event: MessageEvent<LayoutRequest>) => {
  const request = event.data;
  if (request.type === "start") run(request);
  else if (request.jobId === currentJob) currentJob = -1;
};
