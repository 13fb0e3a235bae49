// The composition root: creates every page-wide service and store once, each from its
// dependencies, in the order start-up needs them. Nothing else in the interface creates one;
// components read them through `AppProvider`, other modules take them as arguments.
//
// The order: the command client; the settings (applied to the page at once); the bus; the
// service and extension registries; the plugin manager; the persistent render cache (and the
// note renderer with its in-memory cache); the editor, graph and vault stores; the toasts'
// subscription to the bus (before any plugin can send a notification); the navigation trail;
// the theme and the language (both applied to the document before the first drawing). The
// graph store follows the vault store's announcements on the bus (another vault opening, its
// graph loaded); the hotkey defaults come after the plugin manager, before any plugin
// registers a command; the context menu's state and the window's close question come last.
import { createRoot } from "solid-js";
import {
  createCommandClient,
  type CommandClient,
  type CommandTransport,
} from "../core/commandClient";
import { EventBus } from "../core/eventBus";
import { createExtensionRegistry, type ExtensionRegistry } from "../core/extensionRegistry";
import type { KeyValueStorage } from "../core/persist";
import type { WorkspaceAccess } from "../core/pluginApi";
import { createPluginManager, type PluginManager } from "../core/pluginManager";
import { ServiceRegistry } from "../core/serviceRegistry";
import { createSettingsStore, type SettingsStore } from "../core/settingsStore";
import { createGraphStore, type GraphStore } from "../stores/graphStore";
import { createI18nStore, type I18nStore } from "../i18n";
import { createMarkdownRenderer, type MarkdownRenderer } from "../render/markdownRenderer";
import { RenderCache } from "../render/renderCache";
import { createTrailStore, type TrailStore } from "../stores/trailStore";
import { DocCache, type DocCacheOptions } from "../render/docCache";
import { createEditorStore, type EditorStore } from "../stores/editorStore";
import { createThemeStore, type ThemeStore } from "../stores/themeStore";
import { createCloseQuestions, type CloseQuestions } from "../stores/unloadGuards";
import { createVaultLinks, type VaultLinks } from "../stores/vaultLinks";
import { createVaultStore, type VaultStore } from "../stores/vaultStore";
import { createHotkeyDefaults, type HotkeyDefaults } from "../workspace/settings/hotkeys";
import { createContextMenuStore, type ContextMenuStore } from "../shared/ContextMenu";
import { createToastStore, type ToastStore } from "../workspace/toasts";

export interface AppServices {
  commandClient: CommandClient;
  settingsStore: SettingsStore;
  eventBus: EventBus;
  serviceRegistry: ServiceRegistry;
  extensionRegistry: ExtensionRegistry;
  pluginManager: PluginManager;
  docCache: DocCache;
  markdownRenderer: MarkdownRenderer;
  editorStore: EditorStore;
  graphStore: GraphStore;
  vaultStore: VaultStore;
  vaultLinks: VaultLinks;
  toastStore: ToastStore;
  trailStore: TrailStore;
  themeStore: ThemeStore;
  i18nStore: I18nStore;
  hotkeyDefaults: HotkeyDefaults;
  contextMenu: ContextMenuStore;
  closeQuestions: CloseQuestions;
}

export interface AppEnvironment {
  // The road to the backend: the window's shell, the browser bridge, or a test's fake.
  transport: CommandTransport;
  // The web view's key-value storage; null keeps state in memory for the page's life.
  storage: KeyValueStorage | null;
  docCache?: DocCacheOptions;
}

/** The stores live for the page's life, so their reactive owner is never disposed. */
export function createApp(env: AppEnvironment): AppServices {
  return createRoot(() => {
    const commandClient = createCommandClient(env.transport);
    const settingsStore = createSettingsStore(env.storage);
    const eventBus = new EventBus();
    const serviceRegistry = new ServiceRegistry();
    const extensionRegistry = createExtensionRegistry();

    // The plugin API reads the editor and vault stores, which are created after the manager
    // and before any plugin is loaded.
    let editor: EditorStore | null = null;
    let vault: VaultStore | null = null;
    const workspace: WorkspaceAccess = {
      activeTab() {
        const tab = editor?.getActiveTab();
        return tab === undefined ? null : { noteId: tab.noteId, content: tab.content };
      },
      vaultChanged() {
        vault?.refreshNotes().catch((error: unknown) => {
          console.error("[PluginAPI] Failed to refresh the vault after a plugin's change:", error);
        });
      },
    };
    const pluginManager = createPluginManager({
      storage: env.storage,
      bus: eventBus,
      services: serviceRegistry,
      extensions: extensionRegistry,
      commands: commandClient,
      workspace,
    });

    const docCache = new DocCache(env.docCache);
    void docCache.init();
    const markdownRenderer = createMarkdownRenderer({
      cache: new RenderCache(),
      convertFileSrc: (path) => commandClient.convertFileSrc(path),
    });
    const editorStore = createEditorStore({
      commands: commandClient,
      bus: eventBus,
      cache: docCache,
    });
    editor = editorStore;
    const graphStore = createGraphStore(commandClient, eventBus);
    const vaultStore = createVaultStore({
      commands: commandClient,
      editor: editorStore,
      settings: settingsStore,
      bus: eventBus,
    });
    vault = vaultStore;
    const vaultLinks = createVaultLinks(vaultStore, (noteId) => commandClient.getOutlinks(noteId));

    const toastStore = createToastStore(eventBus);
    const trailStore = createTrailStore({
      storage: env.storage,
      bus: eventBus,
      vaultPath: () => vaultStore.state.info?.path ?? null,
    });
    const themeStore = createThemeStore();
    const i18nStore = createI18nStore();
    const hotkeyDefaults = createHotkeyDefaults(
      () => pluginManager.getCommands(),
      (commandId) => settingsStore.getHotkeyOverride(commandId),
      (commandId, hotkey) => pluginManager.updateCommandHotkey(commandId, hotkey),
    );

    const contextMenu = createContextMenuStore();
    const closeQuestions = createCloseQuestions();

    return {
      commandClient,
      settingsStore,
      eventBus,
      serviceRegistry,
      extensionRegistry,
      pluginManager,
      docCache,
      markdownRenderer,
      editorStore,
      graphStore,
      vaultStore,
      vaultLinks,
      toastStore,
      trailStore,
      themeStore,
      i18nStore,
      hotkeyDefaults,
      contextMenu,
      closeQuestions,
    };
  });
}
