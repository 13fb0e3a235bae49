// Probes for the browser tests and benchmarks, which check from outside the page's modules what
// the page cannot show on screen, and send the page-wide messages a user's action would. They live under one global,
// `window.tessaryProbes`, which exists only when the page address asks for it with
// `?probes=1` (the browser tests and benchmarks open the page so); the window and a normal
// page never have it, and every `publishProbe` is then a no-op.
//
// What each probe answers:
// - `bus.listenerTotal()`: how many handlers the event bus holds, for leak checks;
//   `bus.emit(event, payload)` sends a bus event as a panel would ("outline:scroll-to-line"),
//   and `bus.on(event, handler)` hears one (answering the function that stops hearing it).
// - `trail.items()`, `trail.sessions()`: the navigation trail's length and its number of
//   sessions, for checks that the trail stays capped.
// - `graph` (only while the graph view is shown): `drawnNodeCount()`, `nodePosition(id)` (a
//   node's place on the screen), `visibleLabels()`, `labelLooks()` (the drawn labels' boxes and
//   colours), `zoom()`, `layoutRunning()`.

export const PROBES_PARAM = "probes";

export type Probes = Record<string, object>;

declare global {
  interface Window {
    tessaryProbes?: Probes;
  }
}

export function probesRequested(search: string): boolean {
  return new URLSearchParams(search).get(PROBES_PARAM) === "1";
}

/** Makes the global that probes are published under. */
export function installProbeHook(target: Window = window): void {
  target.tessaryProbes ??= {};
}

/**
 * Publishes a probe under `name` when the hook is installed; answers the function that
 * withdraws it.
 */
export function publishProbe(name: string, probe: object, target: Window = window): () => void {
  const probes = target.tessaryProbes;
  if (probes === undefined) return () => {};
  probes[name] = probe;
  return () => {
    if (probes[name] === probe) delete probes[name];
  };
}
