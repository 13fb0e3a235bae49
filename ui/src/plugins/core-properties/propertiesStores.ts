// The stores the properties panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EventBus } from "../../core/eventBus";
import type { EditorStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";

export interface PropertiesStores {
  editorStore: EditorStore;
  eventBus: EventBus;
}

export const PropertiesStoresContext = localContext<PropertiesStores>(
  "The properties panel's stores",
);
export const usePropertiesStores = PropertiesStoresContext.use;
