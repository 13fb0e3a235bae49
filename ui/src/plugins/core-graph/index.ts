// Graph view: the main view with its rail button, its toggle command, the two graph tools and
// the plugin's settings section.
import { lazy } from "solid-js";
import type { Plugin, PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import { GraphSection } from "./GraphSection";
import { withLocalContext } from "../../core/localContext";
import { GraphStoresContext, type GraphStores } from "./graphStores";
import { ICONS } from "../../shared/icons";

const manifest: PluginManifest = {
  id: "core-graph",
  name: "Graph View",
  version: "1.0.0",
  description: "Visualize connections between notes",
  author: "Tessary",
  capabilities: ["ui:commands", "graph:read"],
  settingsSections: [{ id: "graph", icon: ICONS.network, order: 80, component: GraphSection }],
};

// The view is loaded with its drawing libraries only when first shown.
const GraphView = lazy(() =>
  import("./GraphView").then((module) => ({ default: module.GraphView })),
);

export type CoreGraphDeps = GraphStores;

export function createPlugin(deps: CoreGraphDeps): Plugin {
  const { graphStore } = deps;
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      api.ui.registerMainView({
        id: "graph",
        name: "Graph View",
        icon: ICONS.graph,
        component: withLocalContext(GraphStoresContext, deps, GraphView),
      });
      api.commands.register({
        id: "toggle-graph",
        name: "Toggle Graph View",
        icon: ICONS.graph,
        hotkey: "Mod-Shift-g",
        callback: () => api.events.emit("ui:panel-toggled", { panel: "graph" }),
      });

      api.tools.register({
        name: "get_graph",
        description: "Get the full knowledge graph with all nodes and edges",
        parameters: [],
        async execute() {
          await graphStore.loadFullGraph();
          if (graphStore.state.error !== null)
            return { success: false, error: graphStore.state.error };
          return { success: true, data: graphStore.state.data };
        },
      });
      api.tools.register({
        name: "get_local_graph",
        description: "Get the local graph around a specific note",
        parameters: [
          {
            name: "noteId",
            type: "string",
            description: "The ID of the note to center on",
            required: true,
          },
          {
            name: "depth",
            type: "number",
            description: "How many hops from the center note",
            required: false,
          },
        ],
        async execute(args: { noteId?: unknown; depth?: unknown }) {
          const noteId = typeof args?.noteId === "string" ? args.noteId : "";
          const depth = typeof args.depth === "number" ? args.depth : 2;
          return { success: true, noteId, depth, neighbors: await api.graph!.getNeighbors(noteId) };
        },
      });
    },
  };
  return { manifest, definition };
}
