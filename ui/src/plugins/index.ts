// The ten built-in plugins, made from the stores they work with, and registered and started
// in this order when the root mounts.
import type { Plugin, PluginDefinition, PluginManifest } from "../core/pluginTypes";
import * as coreBacklinks from "./core-backlinks";
import * as coreCommands from "./core-commands";
import * as coreFiles from "./core-files";
import * as coreGraph from "./core-graph";
import * as coreOutline from "./core-outline";
import * as coreProperties from "./core-properties";
import * as coreSearch from "./core-search";
import * as coreTags from "./core-tags";
import * as coreTrail from "./core-trail";
import * as coreWikilinks from "./core-wikilinks";

/** The stores and services the built-in plugins are made with. */
export type BuiltinPluginDeps = coreCommands.CoreCommandsDeps &
  coreFiles.CoreFilesDeps &
  coreGraph.CoreGraphDeps &
  coreBacklinks.CoreBacklinksDeps &
  coreOutline.CoreOutlineDeps &
  coreTags.CoreTagsDeps &
  coreProperties.CorePropertiesDeps &
  coreTrail.CoreTrailDeps &
  coreWikilinks.WikiLinksDeps;

/** Every built-in plugin, each made from the dependencies it names, in start-up order. */
export function builtinPlugins(deps: BuiltinPluginDeps): readonly Plugin[] {
  return [
    coreCommands.createPlugin(deps),
    coreSearch.createPlugin(),
    coreFiles.createPlugin(deps),
    coreGraph.createPlugin(deps),
    coreBacklinks.createPlugin(deps),
    coreOutline.createPlugin(deps),
    coreTags.createPlugin(deps),
    coreProperties.createPlugin(deps),
    coreTrail.createPlugin(deps),
    coreWikilinks.createPlugin(deps),
  ];
}

export const PLUGINS_STARTED_MARK = "tessary:plugins-started";

/** What start-up needs of the plugin manager. */
export interface PluginHost {
  register(manifest: PluginManifest, definition: PluginDefinition): void;
  enable(id: string): Promise<void>;
  getAllPlugins(): { manifest: PluginManifest }[];
  holdChanges(): () => void;
}

/**
 * Registers every built-in plugin, then enables them in registration order: every plugin is
 * enabled at every start, whatever the stored enabled list holds (turning one off lasts until
 * the page closes). The views that show the plugins' contributions hear of them once, when
 * every plugin has had its turn, so the side panels draw once and not at each registration.
 */
export async function startBuiltinPlugins(
  host: PluginHost,
  plugins: readonly Plugin[],
): Promise<void> {
  const release = host.holdChanges();
  try {
    await registerAndEnable(host, plugins);
  } finally {
    release();
  }
  // For start-up timing: the moment every plugin has had its turn.
  performance.mark(PLUGINS_STARTED_MARK);
}

async function registerAndEnable(host: PluginHost, plugins: readonly Plugin[]): Promise<void> {
  for (const { manifest, definition } of plugins) {
    try {
      host.register(manifest, definition);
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
}
