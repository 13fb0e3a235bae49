// The stores the tags panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EditorStore } from "../../core/hostStores";
import { serviceContext } from "../../core/serviceContext";

export interface TagsStores {
  editorStore: EditorStore;
}

export const TagsStoresContext = serviceContext<TagsStores>("The tags panel's stores");
export const useTagsStores = TagsStoresContext.use;
