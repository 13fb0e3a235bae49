// File explorer: the left "Files" panel, the file tree's context menu and the file tools.
import type {
  ContextMenuContext,
  Plugin,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
} from "../../core/pluginTypes";
import type { VaultStore } from "../../core/hostStores";
import { withLocalContext } from "../../core/localContext";
import { FileExplorer } from "./FileExplorer";
import { FilesStoresContext, type FilesStores } from "./filesStores";
import { errorText } from "../../core/errorText";
import { ICONS } from "../../shared/icons";

const manifest: PluginManifest = {
  id: "core-files",
  name: "File Explorer",
  version: "1.0.0",
  description: "Browse and manage vault files",
  author: "Tessary",
  capabilities: ["ui:sidebar", "vault:read", "vault:write"],
};

export const FILE_TREE_MENU = "file-tree";

/** The page's prompts and clipboard, replaceable in tests. */
export const environment = {
  confirm: (message: string): boolean => window.confirm(message),
  writeClipboard: (text: string): Promise<void> => {
    if (!navigator.clipboard) return Promise.reject(new Error("Clipboard is not available"));
    return navigator.clipboard.writeText(text);
  },
};

const hasNote = (context: ContextMenuContext) =>
  typeof context?.noteId === "string" && context.noteId !== "";

async function deleteNote(api: PluginAPI, vaultStore: VaultStore, noteId: string): Promise<void> {
  if (!environment.confirm("Are you sure you want to delete this note?")) return;
  try {
    // Through the vault store: the tree and the note list follow at once, and the note's
    // tabs go with it (there is nothing left to save them to).
    await vaultStore.deleteNote(noteId);
  } catch (error) {
    api.ui.showNotification(`Failed to delete: ${errorText(error)}`, "error");
    return;
  }
  api.ui.showNotification("Note deleted", "success");
}

async function copyPath(api: PluginAPI, filePath: string): Promise<void> {
  try {
    await environment.writeClipboard(filePath);
  } catch (error) {
    api.ui.showNotification(`Failed to copy path: ${errorText(error)}`, "error");
    return;
  }
  api.ui.showNotification("Path copied to clipboard", "success");
}

export type CoreFilesDeps = FilesStores;

export function createPlugin(deps: CoreFilesDeps): Plugin {
  const { editorStore, vaultStore } = deps;
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      api.ui.registerSidebarPanel({
        id: "files",
        name: "Files",
        icon: ICONS.folder,
        component: withLocalContext(FilesStoresContext, deps, FileExplorer),
        position: "left",
        priority: 100,
      });

      const open = (context: ContextMenuContext) => {
        if (hasNote(context)) return editorStore.openNote(context.noteId as string);
      };
      const entries = [
        { id: "open", label: "Open", icon: "open", callback: open, checkVisible: hasNote },
        {
          id: "open-new-tab",
          label: "Open in New Tab",
          icon: "newFile",
          callback: open,
          checkVisible: hasNote,
        },
        { id: "separator-1", label: "", icon: "", callback: () => {} },
        {
          id: "rename",
          label: "Rename",
          icon: "rename",
          hotkey: "Enter",
          callback: () => api.ui.showNotification("Rename not yet implemented", "info"),
        },
        {
          id: "delete",
          label: "Delete",
          icon: "delete",
          hotkey: "⌫",
          callback: (context: ContextMenuContext) =>
            hasNote(context) ? deleteNote(api, vaultStore, context.noteId as string) : undefined,
          checkVisible: hasNote,
        },
        { id: "separator-2", label: "", icon: "", callback: () => {} },
        {
          id: "reveal",
          label: "Reveal in Finder",
          icon: "reveal",
          callback: () => api.ui.showNotification("Reveal in Finder not yet implemented", "info"),
        },
        {
          id: "copy-path",
          label: "Copy Path",
          icon: "copy",
          callback: (context: ContextMenuContext) => copyPath(api, context.filePath ?? ""),
        },
      ];
      for (const entry of entries) api.ui.registerContextMenu(FILE_TREE_MENU, entry);

      api.tools.register({
        name: "list_files",
        description: "List all files in the vault",
        parameters: [],
        async execute() {
          try {
            return { success: true, files: await api.vault!.listNotes() };
          } catch (error) {
            return { success: false, error: errorText(error) };
          }
        },
      });
      api.tools.register({
        name: "get_file_tree",
        description: "Get the hierarchical file tree of the vault",
        parameters: [],
        async execute() {
          return { success: true, tree: vaultStore.state.fileTree };
        },
      });
    },
  };
  return { manifest, definition };
}
