// The ten built-in plugins, registered and started in this order when the root mounts.
import type { PluginDefinition, PluginManifest } from "../core/pluginTypes";
import * as coreBacklinks from "./core-backlinks";
import * as coreBreadcrumb from "./core-breadcrumb";
import * as coreCommands from "./core-commands";
import * as coreFiles from "./core-files";
import * as coreGraph from "./core-graph";
import * as coreOutline from "./core-outline";
import * as coreProperties from "./core-properties";
import * as coreSearch from "./core-search";
import * as coreTags from "./core-tags";
import * as coreWikilinks from "./core-wikilinks";

export interface BuiltinPlugin {
  manifest: PluginManifest;
  plugin: PluginDefinition;
}

export const BUILTIN_PLUGINS: readonly BuiltinPlugin[] = [
  coreCommands,
  coreSearch,
  coreFiles,
  coreGraph,
  coreBacklinks,
  coreOutline,
  coreTags,
  coreProperties,
  coreBreadcrumb,
  coreWikilinks,
];

export const PLUGINS_STARTED_MARK = "tessary:plugins-started";

// What start-up needs of the plugin manager.
export interface PluginHost {
  register(manifest: PluginManifest, definition: PluginDefinition): void;
  enable(id: string): Promise<void>;
  getAllPlugins(): { manifest: PluginManifest }[];
}

// Registers every built-in plugin, then enables them in registration order: every plugin is
// enabled at every start, whatever the stored enabled list holds (turning one off lasts until
// the page closes).
export async function startBuiltinPlugins(
  host: PluginHost,
  plugins = BUILTIN_PLUGINS,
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
