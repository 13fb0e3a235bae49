// The stores and services the file explorer's views work with: the ones the plugin was made with, provided
// to the explorer when the plugin registers it.
import type { CommandClient } from "../../core/commandClient";
import type { EventBus } from "../../core/eventBus";
import type { EditorStore, VaultStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";
import type { ContextMenuStore } from "../../shared/ContextMenu";

export interface FilesStores {
  editorStore: EditorStore;
  vaultStore: VaultStore;
  contextMenu: ContextMenuStore;
  commandClient: CommandClient;
  eventBus: EventBus;
}

export const FilesStoresContext = localContext<FilesStores>("The file explorer's stores");
export const useFilesStores = FilesStoresContext.use;
