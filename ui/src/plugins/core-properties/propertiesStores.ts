// The stores the properties panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EditorStore } from "../../core/hostStores";
import { serviceContext } from "../../core/serviceContext";

export interface PropertiesStores {
  editorStore: EditorStore;
}

export const PropertiesStoresContext = serviceContext<PropertiesStores>(
  "The properties panel's stores",
);
export const usePropertiesStores = PropertiesStoresContext.use;
