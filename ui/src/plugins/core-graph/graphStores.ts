// The stores the graph view works with: the ones the plugin was made with, provided to the
// view when the plugin registers it.
import type { EditorStore, GraphStore } from "../../core/hostStores";
import { serviceContext } from "../../core/serviceContext";

export interface GraphStores {
  graphStore: GraphStore;
  editorStore: EditorStore;
}

export const GraphStoresContext = serviceContext<GraphStores>("The graph view's stores");
export const useGraphStores = GraphStoresContext.use;
