// Core commands: saving, closing tabs, switching the active tab between reading and editing,
// and opening the sidebar, palette, settings and new-note dialog.
// Closing goes through the editor store's close, which writes a dirty tab before it goes.
import type { EditorStore } from "../../core/hostStores";
import type {
  Plugin,
  PluginAPI,
  PluginCommand,
  PluginDefinition,
  PluginManifest,
} from "../../core/pluginTypes";
import {
  closeAllTabsAsking,
  closeOtherTabsAsking,
  closeTabAsking,
  type AskToClose,
} from "../../shared/tabClosing";
import { ICONS } from "../../shared/icons";

const manifest: PluginManifest = {
  id: "core-commands",
  name: "Core Commands",
  version: "1.0.0",
  description: "Built-in editor commands for Tessary",
  author: "Tessary",
  capabilities: ["ui:commands", "editor:read", "editor:write"],
};

async function saveActiveNote(editorStore: EditorStore) {
  const tab = editorStore.getActiveTab();
  await editorStore.saveActiveTab();
  if (tab === undefined) return { success: true };
  const after = editorStore.state.tabs.find((t) => t.id === tab.id);
  // The store resolves a failed save normally and keeps the tab dirty with its error.
  if (after !== undefined && after.isDirty && after.saveError) {
    return { success: false, error: after.saveError };
  }
  return { success: true };
}

async function closeActiveNote(editorStore: EditorStore) {
  const tab = editorStore.getActiveTab();
  if (tab === undefined) return { success: false, error: "No active tab" };
  const { id, title } = tab;
  // A tab whose text could not be written stays open.
  if (!(await editorStore.closeTab(id))) {
    const kept = editorStore.state.tabs.find((t) => t.id === id);
    return { success: false, error: kept?.saveError ?? "The note could not be saved" };
  }
  return { success: true, closed: title };
}

export interface CoreCommandsDeps {
  editorStore: EditorStore;
  // Asks whether to close tabs whose text could not be written; true to close anyway.
  askToClose: AskToClose;
}

export function createPlugin(deps: CoreCommandsDeps): Plugin {
  const { editorStore, askToClose } = deps;
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      const emit = (event: string, payload?: unknown) => api.events.emit(event, payload);
      const commands: PluginCommand[] = [
        {
          id: "save",
          name: "Save Current Note",
          icon: ICONS.save,
          hotkey: "Mod-s",
          hotkeyIgnores: ["Alt"],
          callback: () => editorStore.saveActiveTab(),
        },
        {
          id: "save-all",
          name: "Save All Notes",
          icon: ICONS.saveAll,
          hotkey: "Mod-Shift-s",
          callback: () => editorStore.saveAllTabs(),
        },
        {
          id: "close-tab",
          name: "Close Current Tab",
          icon: ICONS.close,
          hotkey: "Mod-w",
          hotkeyIgnores: ["Alt"],
          callback: async () => {
            const tab = editorStore.getActiveTab();
            if (tab !== undefined) await closeTabAsking(editorStore, askToClose, tab.id);
          },
          checkEnabled: () => editorStore.getActiveTab() !== undefined,
        },
        {
          id: "close-other-tabs",
          name: "Close Other Tabs",
          icon: ICONS.closeOthers,
          callback: async () => {
            const tab = editorStore.getActiveTab();
            if (tab !== undefined) await closeOtherTabsAsking(editorStore, askToClose, tab.id);
          },
          checkEnabled: () => editorStore.state.tabs.length > 1,
        },
        {
          id: "close-all-tabs",
          name: "Close All Tabs",
          icon: ICONS.closeAll,
          callback: () => closeAllTabsAsking(editorStore, askToClose),
          checkEnabled: () => editorStore.state.tabs.length > 0,
        },
        {
          id: "toggle-sidebar",
          name: "Toggle Sidebar",
          icon: ICONS.sidebar,
          hotkey: "Mod-b",
          callback: () => emit("ui:sidebar-toggled", { visible: true }),
        },
        {
          id: "show-hide-sidebar",
          name: "Show or Hide Sidebar",
          icon: ICONS.sidebar,
          hotkey: "Mod-\\",
          callback: () => emit("ui:sidebar-toggled", { visible: true }),
        },
        {
          id: "open-command-palette",
          name: "Open Command Palette",
          icon: ICONS.palette,
          hotkey: "Mod-k",
          hotkeyIgnores: ["Alt"],
          callback: () => emit("ui:command-palette-opened"),
        },
        {
          id: "open-settings",
          name: "Open Settings",
          icon: ICONS.settings,
          hotkey: "Mod-,",
          hotkeyIgnores: ["Alt"],
          callback: () => emit("ui:settings-opened"),
        },
        {
          id: "new-note",
          name: "New Note",
          icon: ICONS.plus,
          hotkey: "Mod-n",
          hotkeyIgnores: ["Alt"],
          callback: () => emit("ui:new-note-opened"),
        },
        {
          id: "toggle-view-mode",
          name: "Toggle Reading View",
          icon: ICONS.book,
          hotkey: "Mod-e",
          hotkeyIgnores: ["Shift", "Alt"],
          callback: () => {
            if (editorStore.getActiveTab() !== undefined) editorStore.toggleViewMode();
          },
        },
      ];
      for (const command of commands) api.commands.register(command);

      api.tools.register({
        name: "save_note",
        description: "Save the currently active note to disk",
        parameters: [],
        execute: () => saveActiveNote(editorStore),
      });
      api.tools.register({
        name: "close_note",
        description: "Close the currently active note tab",
        parameters: [],
        execute: () => closeActiveNote(editorStore),
      });
    },
  };
  return { manifest, definition };
}
