// PluginManager: the registered plugins and their lifecycle. Their contributions land in the
// plugin registries (commands, side panels, main views, status-bar items, context-menu
// entries, tools; services live in the service registry) and their settings, storage and the
// enabled list in the plugin store; the manager also reads the right-panel views, settings
// sections and navigation trail their manifests declare. The workspace draws only what these
// hold; the getters are reactive, and `uiVersion` counts the changes of the command, panel,
// main-view and status-bar registries. While `holdChanges` holds, those getters' readers hear of
// the changes once, at the release. Page thread only; operations interleave at their awaits.
import { createStore } from "solid-js/store";
import { createSignal } from "solid-js";
import type { EventBus } from "./eventBus";
import type { ExtensionRegistry } from "./extensionRegistry";
import type { KeyValueStorage } from "./persist";
import {
  createPluginAPI,
  type ApiCommands,
  type PluginApiHost,
  type WorkspaceAccess,
} from "./pluginApi";
import { createChangeGate } from "./changeGate";
import { createPluginRegistries, readOnlyView } from "./pluginRegistries";
import { createPluginStore } from "./pluginStore";
import type {
  NavigationTrailView,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
  PluginRecord,
  PluginState,
  Remover,
  RightPanelView,
  RightPanelViewEntry,
  SettingsSection,
  SettingsSectionEntry,
} from "./pluginTypes";
import { useAppServices } from "./serviceContext";
import type { ServiceRegistry } from "./serviceRegistry";
import { errorText } from "./errorText";

export interface PluginManagerDeps {
  storage: KeyValueStorage | null;
  bus: EventBus;
  services: ServiceRegistry;
  extensions: ExtensionRegistry;
  commands: ApiCommands;
  workspace: WorkspaceAccess;
}

// What the registered plugins' manifests declare, in one list sorted by `order` (stable: equal
// orders keep the order of registration), each as `entry` makes it from its plugin id. The
// entries are made once per declaration, so a view that keys on them keeps its content when
// the plugins' states change.
function declared<T extends { order: number }, E>(
  records: readonly PluginRecord[],
  pick: (manifest: PluginManifest) => readonly T[] | undefined,
  made: WeakMap<T, E>,
  entry: (pluginId: string, declaration: T) => E,
): E[] {
  const out: [T, E][] = [];
  for (const record of records) {
    for (const declaration of pick(record.manifest) ?? []) {
      let value = made.get(declaration);
      if (value === undefined) {
        value = entry(record.manifest.id, declaration);
        made.set(declaration, value);
      }
      out.push([declaration, value]);
    }
  }
  return out.sort((a, b) => a[0].order - b[0].order).map(([, value]) => value);
}

export function createPluginManager(deps: PluginManagerDeps) {
  const { bus } = deps;
  const gate = createChangeGate();
  const registries = createPluginRegistries(gate);
  const store = createPluginStore(deps.storage);

  // Records are replaced, never changed in place, behind one change counter: the manifests
  // and API objects plugins hand over stay exactly as given, and a view that reads a record
  // through `plugins` or the getters follows its changes.
  const records = new Map<string, PluginRecord>();
  const [recordsVersion, setRecordsVersion] = createSignal(0);
  const bumpRecords = () => setRecordsVersion((v) => v + 1);
  const recordsChanged = () => gate.notify(bumpRecords);
  const readRecord = (id: string): PluginRecord | undefined => {
    recordsVersion();
    return records.get(id);
  };
  const readAll = (): PluginRecord[] => {
    recordsVersion();
    return [...records.values()];
  };
  const plugins = readOnlyView(readRecord, () => {
    recordsVersion();
    return [...records.keys()];
  });
  const definitions = new Map<string, PluginDefinition>();
  const cleanups = new Map<string, Set<Remover>>();
  const madeViews = new WeakMap<RightPanelView, RightPanelViewEntry>();
  const madeSections = new WeakMap<SettingsSection, SettingsSectionEntry>();

  const persistEnabled = () =>
    store.persistEnabled(
      [...records.values()].filter((r) => r.state === "enabled").map((r) => r.manifest.id),
    );

  function updateRecord(id: string, change: (record: PluginRecord) => PluginRecord): void {
    const record = records.get(id);
    if (record === undefined) return;
    records.set(id, change(record));
    recordsChanged();
  }

  function setState(id: string, state: PluginState, error?: string): void {
    updateRecord(id, ({ error: _old, ...rest }) =>
      state === "error" ? { ...rest, state, error } : { ...rest, state },
    );
  }

  function setApi(id: string, api: PluginAPI | undefined): void {
    updateRecord(id, ({ api: _old, ...rest }) => (api === undefined ? rest : { ...rest, api }));
  }

  function cleanupSet(id: string): Set<Remover> {
    let set = cleanups.get(id);
    if (set === undefined) {
      set = new Set();
      cleanups.set(id, set);
    }
    return set;
  }

  function runCleanups(id: string): void {
    const set = cleanups.get(id);
    if (set === undefined) return;
    for (const cleanup of [...set]) {
      try {
        cleanup();
      } catch (error) {
        console.error(`Error in cleanup for plugin "${id}":`, error);
      }
    }
    set.clear();
  }

  async function emitLifecycle(
    event: "plugin:loaded" | "plugin:enabled" | "plugin:disabled" | "plugin:unloaded",
    pluginId: string,
  ): Promise<void> {
    await bus.emit(event, { pluginId });
  }

  const host: PluginApiHost = {
    bus,
    services: deps.services,
    extensions: deps.extensions,
    commands: deps.commands,
    workspace: deps.workspace,

    registerCommand: registries.registerCommand,
    executeCommand: registries.executeCommand,
    getCommands: registries.getCommands,
    registerSidebarPanel: registries.registerSidebarPanel,
    registerMainView: registries.registerMainView,
    registerStatusBarItem: registries.registerStatusBarItem,
    registerContextMenuEntry: registries.registerContextMenuEntry,
    registerTool: registries.registerTool,
    getTools: registries.getTools,
    executeTool: registries.executeTool,

    settingsOf: store.settingsOf,
    async setSetting(pluginId, key, value) {
      const settings = store.setSetting(pluginId, key, value);
      await bus.emit("plugin:settings-changed", { pluginId, settings });
    },

    storageGet: store.storageGet,
    storageSet: store.storageSet,
    storageDelete: store.storageDelete,
    storageClear: store.storageClear,
  };

  async function load(id: string): Promise<void> {
    const record = records.get(id);
    if (record === undefined) throw new Error(`Plugin "${id}" not found`);
    if (record.state !== "unloaded") return;
    const definition = definitions.get(id);
    if (definition === undefined) throw new Error(`Plugin definition for "${id}" not found`);

    setState(id, "loading");
    try {
      for (const dependency of record.manifest.dependencies ?? []) {
        const dep = records.get(dependency);
        if (dep === undefined) {
          throw new Error(`Missing dependency: "${dependency}" required by "${id}"`);
        }
        if (dep.state === "unloaded") await load(dependency);
        const state = records.get(dependency)!.state;
        if (state !== "loaded" && state !== "enabled") {
          throw new Error(`Dependency "${dependency}" is in invalid state: ${state}`);
        }
      }
      const set = cleanupSet(id);
      const api = createPluginAPI(
        record.manifest,
        host,
        (c) => set.add(c),
        (c) => set.delete(c),
      );
      setApi(id, api);
      await definition.onLoad?.(api);
      setState(id, "loaded");
      await emitLifecycle("plugin:loaded", id);
    } catch (error) {
      // A plugin in "error" contributes nothing.
      runCleanups(id);
      setState(id, "error", errorText(error));
      throw error;
    }
  }

  async function enable(id: string): Promise<void> {
    if (records.get(id) === undefined) throw new Error(`Plugin "${id}" not found`);
    if (records.get(id)!.state === "unloaded") await load(id);
    const record = records.get(id)!;
    if (record.state === "enabled") return;
    if (record.state !== "loaded" && record.state !== "disabled") {
      throw new Error(`Cannot enable plugin in state "${record.state}"`);
    }
    const api = record.api;
    if (api === undefined) throw new Error(`Plugin API for "${id}" not found`);
    try {
      await definitions.get(id)?.onEnable?.(api);
      setState(id, "enabled");
      persistEnabled();
      await emitLifecycle("plugin:enabled", id);
    } catch (error) {
      runCleanups(id);
      setState(id, "error", errorText(error));
      throw error;
    }
  }

  async function disable(id: string): Promise<void> {
    const record = records.get(id);
    if (record === undefined || record.state !== "enabled") return;
    try {
      runCleanups(id);
      const api = record.api;
      if (api !== undefined) await definitions.get(id)?.onDisable?.(api);
      setState(id, "disabled");
      persistEnabled();
      await emitLifecycle("plugin:disabled", id);
    } catch (error) {
      console.error(`Error disabling plugin "${id}":`, error);
    }
  }

  async function unload(id: string): Promise<void> {
    if (records.get(id) === undefined) return;
    if (records.get(id)!.state === "enabled") await disable(id);
    const api = records.get(id)!.api;
    const onUnload = definitions.get(id)?.onUnload;
    if (onUnload !== undefined && api !== undefined) {
      try {
        await onUnload(api);
      } catch (error) {
        console.error(`Error in onUnload for plugin "${id}":`, error);
      }
    }
    runCleanups(id);
    cleanups.delete(id);
    deps.services.unregisterAllByPlugin(id);
    setState(id, "unloaded");
    setApi(id, undefined);
    await emitLifecycle("plugin:unloaded", id);
  }

  return {
    // Plugin id to record, in registration order.
    plugins,
    pluginSettings: store.pluginSettings,
    // Nothing sets these; they are the manager's overall status for views that show one.
    state: createStore({ loading: false, error: null as string | null })[0],
    uiVersion: registries.uiVersion,

    // Stores the plugin as "unloaded", replacing any plugin with the same id.
    register(manifest: PluginManifest, definition: PluginDefinition): void {
      const id = manifest.id;
      definitions.set(id, definition);
      records.set(id, { manifest, state: "unloaded", settings: {} });
      recordsChanged();
    },
    /**
     * Holds back the change notifications of the records and registries until the returned
     * release: views that follow them redraw once for a whole run of changes.
     */
    holdChanges: gate.hold,
    load,
    enable,
    disable,
    unload,

    getPlugin: readRecord,
    getAllPlugins: readAll,
    getEnabledPlugins: (): PluginRecord[] => readAll().filter((r) => r.state === "enabled"),

    getCommands: registries.getCommands,
    getCommand: registries.getCommand,
    getSidebarPanels: registries.getSidebarPanels,
    getMainViews: registries.getMainViews,
    // The views every registered plugin declares, by `order`; equal orders keep the order of
    // registration.
    getRightPanelViews(): RightPanelViewEntry[] {
      return declared(
        readAll(),
        (m) => m.rightPanelViews,
        madeViews,
        (pluginId, view) => ({
          ...view,
          id: `${pluginId}:${view.id}`,
          view: view.id,
        }),
      );
    },
    getSettingsSections(): SettingsSectionEntry[] {
      return declared(
        readAll(),
        (m) => m.settingsSections,
        madeSections,
        (pluginId, section) => ({
          ...section,
          id: `${pluginId}:${section.id}`,
          section: section.id,
        }),
      );
    },
    // The first registered plugin's navigation trail.
    getNavigationTrail(): NavigationTrailView | undefined {
      return readAll().find((record) => record.manifest.navigationTrail)?.manifest.navigationTrail;
    },
    getStatusBarItems: registries.getStatusBarItems,
    getContextMenuItems: registries.getContextMenuItems,
    getTools: registries.getTools,
    executeCommand: registries.executeCommand,

    wasEnabledOnStartup: store.wasEnabledOnStartup,

    getPluginSettings: (id: string): Record<string, unknown> => store.readSettings(id) ?? {},
    setPluginSettings(id: string, settings: Record<string, unknown>): void {
      store.replaceSettings(id, settings);
      void bus.emit("plugin:settings-changed", { pluginId: id, settings: { ...settings } });
    },

    updateCommandHotkey(commandId: string, hotkey: string): void {
      if (!registries.setCommandHotkey(commandId, hotkey)) return;
      void bus.emit("command:hotkey-changed", { commandId, hotkey });
    },
  };
}

export type PluginManager = ReturnType<typeof createPluginManager>;

export const usePluginManager = (): PluginManager => useAppServices().pluginManager;
