// Installs the probe hook when the page address asks for it, and publishes the page-wide
// stores' probes (core/probes.ts says what each one answers).
import { installProbeHook, probesRequested, publishProbe } from "../core/probes";
import type { AppServices } from "./composition";

export function installAppProbes(
  app: Pick<AppServices, "eventBus" | "trailStore">,
  target: Window = window,
): void {
  if (!probesRequested(target.location.search)) return;
  installProbeHook(target);
  const bus = app.eventBus;
  publishProbe(
    "bus",
    {
      listenerTotal: () => bus.totalListeners(),
      emit: (event: string, payload: unknown) => bus.emitSync(event, payload),
      on: (event: string, handler: (payload: unknown) => void) => {
        const subscription = bus.on(event, handler);
        return () => subscription.unsubscribe();
      },
    },
    target,
  );
  const trail = app.trailStore;
  publishProbe(
    "trail",
    {
      items: () => trail.trail.length,
      sessions: () => new Set(trail.trail.map((item) => item.sessionId)).size,
    },
    target,
  );
}
