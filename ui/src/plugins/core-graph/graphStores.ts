// The stores and settings the graph view works with: the ones the plugin was made with, provided to the
// view when the plugin registers it.
import type { EditorStore, GraphStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";
import type { SettingsStore } from "../../core/settingsStore";

export interface GraphStores {
  graphStore: GraphStore;
  editorStore: EditorStore;
  settingsStore: SettingsStore;
}

export const GraphStoresContext = localContext<GraphStores>("The graph view's stores");
export const useGraphStores = GraphStoresContext.use;
