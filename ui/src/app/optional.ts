// A component from a module that may not be part of the build: the module is looked up by path
// at build time and loaded on first use; without it the answer is null and nothing is drawn.
import { lazy, type Component } from "solid-js";

type Loader = () => Promise<Record<string, unknown>>;

export function optionalComponent<P extends object>(
  modules: Record<string, Loader>,
  exportName: string,
): Component<P> | null {
  const load = Object.values(modules)[0];
  if (load === undefined) return null;
  return lazy(async () => {
    const module = await load();
    const component = module[exportName];
    if (typeof component !== "function")
      throw new Error(`[AppRoot] ${exportName} is missing from its module`);
    return { default: component as Component<P> };
  });
}
