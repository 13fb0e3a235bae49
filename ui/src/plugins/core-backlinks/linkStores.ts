// The stores and the bus the link list works with: the ones the plugin was made with, provided to the
// panel when the plugin registers it.
import type { EventBus } from "../../core/eventBus";
import type { EditorStore, VaultStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";

export interface LinkStores {
  editorStore: EditorStore;
  vaultStore: VaultStore;
  eventBus: EventBus;
}

export const LinkStoresContext = localContext<LinkStores>("The link list's stores");
export const useLinkStores = LinkStoresContext.use;
