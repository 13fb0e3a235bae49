// The stores the outline panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EditorStore } from "../../core/hostStores";
import { serviceContext } from "../../core/serviceContext";

export interface OutlineStores {
  editorStore: EditorStore;
}

export const OutlineStoresContext = serviceContext<OutlineStores>("The outline panel's stores");
export const useOutlineStores = OutlineStoresContext.use;
