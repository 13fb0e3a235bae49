// The stores and the bus the outline panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EventBus } from "../../core/eventBus";
import type { EditorStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";

export interface OutlineStores {
  editorStore: EditorStore;
  eventBus: EventBus;
}

export const OutlineStoresContext = localContext<OutlineStores>("The outline panel's stores");
export const useOutlineStores = OutlineStoresContext.use;
