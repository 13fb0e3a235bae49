// The stores and the bus the tags panel works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EventBus } from "../../core/eventBus";
import type { EditorStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";

export interface TagsStores {
  editorStore: EditorStore;
  eventBus: EventBus;
}

export const TagsStoresContext = localContext<TagsStores>("The tags panel's stores");
export const useTagsStores = TagsStoresContext.use;
