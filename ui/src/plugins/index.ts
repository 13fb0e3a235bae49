// The ten built-in plugins, made from the stores they work with, and registered and started
// in this order when the root mounts.
import type { PluginDefinition, PluginManifest } from "../core/pluginTypes";
import * as coreBacklinks from "./core-backlinks";
import * as coreTrail from "./core-trail";
import type { CoreTrailDeps } from "./core-trail";
import * as coreCommands from "./core-commands";
import type { CoreCommandsDeps } from "./core-commands";
import * as coreFiles from "./core-files";
import type { CoreFilesDeps } from "./core-files";
import * as coreGraph from "./core-graph";
import type { CoreGraphDeps } from "./core-graph";
import * as coreOutline from "./core-outline";
import * as coreProperties from "./core-properties";
import * as coreSearch from "./core-search";
import * as coreTags from "./core-tags";
import * as coreWikilinks from "./core-wikilinks";
import type { WikiLinksDeps } from "./core-wikilinks";

export interface BuiltinPlugin {
  manifest: PluginManifest;
  plugin: PluginDefinition;
}

/** The stores and services the built-in plugins are made with. */
export type BuiltinPluginDeps = CoreCommandsDeps &
  CoreFilesDeps &
  CoreGraphDeps &
  CoreTrailDeps &
  WikiLinksDeps;

export function builtinPlugins(deps: BuiltinPluginDeps): readonly BuiltinPlugin[] {
  return [
    { manifest: coreCommands.manifest, plugin: coreCommands.createPlugin(deps) },
    coreSearch,
    { manifest: coreFiles.manifest, plugin: coreFiles.createPlugin(deps) },
    { manifest: coreGraph.manifest, plugin: coreGraph.createPlugin(deps) },
    coreBacklinks.createBacklinks(),
    coreOutline,
    coreTags,
    coreProperties,
    {
      manifest: coreTrail.createManifest(deps),
      plugin: coreTrail.createPlugin(deps),
    },
    { manifest: coreWikilinks.manifest, plugin: coreWikilinks.createPlugin(deps) },
  ];
}

export const PLUGINS_STARTED_MARK = "tessary:plugins-started";

/** What start-up needs of the plugin manager. */
export interface PluginHost {
  register(manifest: PluginManifest, definition: PluginDefinition): void;
  enable(id: string): Promise<void>;
  getAllPlugins(): { manifest: PluginManifest }[];
}

/**
 * Registers every built-in plugin, then enables them in registration order: every plugin is
 * enabled at every start, whatever the stored enabled list holds (turning one off lasts until
 * the page closes).
 */
export async function startBuiltinPlugins(
  host: PluginHost,
  plugins: readonly BuiltinPlugin[],
): Promise<void> {
  for (const { manifest, plugin } of plugins) {
    try {
      host.register(manifest, plugin);
    } catch (error) {
      console.error(`[Plugins] Failed to register ${manifest.id}:`, error);
    }
  }
  for (const id of host.getAllPlugins().map((record) => record.manifest.id)) {
    try {
      await host.enable(id);
    } catch (error) {
      console.error(`[Plugins] Failed to enable ${id}:`, error);
    }
  }
  // For start-up timing: the moment every plugin has had its turn.
  performance.mark(PLUGINS_STARTED_MARK);
}
