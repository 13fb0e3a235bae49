// PluginManager: the registered plugins, their lifecycle, and the registries their
// contributions land in (commands, side panels, main views, status-bar items, context-menu
// entries, tools; services live in the service registry), with the right-panel views, settings
// sections and navigation trail their manifests declare. The workspace draws only what these hold; their
// getters are reactive, and `uiVersion` counts the changes of the command, panel, main-view
// and status-bar registries.
//
// Persists plugin settings, plugin storage and the enabled list. Stored state never stops
// start-up: an unreadable key, JSON of the wrong shape or an entry of the wrong type falls
// back to empty for that key or entry, logged. Page thread only; operations interleave at
// their awaits.
import { createSignal, type Accessor } from "solid-js";
import { createStore } from "solid-js/store";
import type { EventBus } from "./eventBus";
import type { ExtensionRegistry } from "./extensionRegistry";
import { isPlainObject, readJson, writeJson, type KeyValueStorage } from "./persist";
import {
  createPluginAPI,
  type ApiCommands,
  type PluginApiHost,
  type WorkspaceAccess,
} from "./pluginApi";
import type {
  BreadcrumbTrail,
  ContextMenuEntry,
  MainView,
  PanelPosition,
  PluginAPI,
  PluginCommand,
  PluginDefinition,
  PluginManifest,
  PluginRecord,
  PluginState,
  Remover,
  RightPanelView,
  RightPanelViewEntry,
  SettingsSection,
  SettingsSectionEntry,
  SidebarPanel,
  StatusBarItem,
  StatusBarPosition,
  ToolDefinition,
} from "./pluginTypes";
import { useAppServices } from "./serviceContext";
import type { ServiceRegistry } from "./serviceRegistry";
import { errorText } from "./errorText";

export const PLUGIN_SETTINGS_KEY = "tessary:plugin-settings";
export const PLUGIN_STORAGE_KEY = "tessary:plugin-storage";
export const ENABLED_PLUGINS_KEY = "tessary:enabled-plugins";

export interface PluginManagerDeps {
  storage: KeyValueStorage | null;
  bus: EventBus;
  services: ServiceRegistry;
  extensions: ExtensionRegistry;
  commands: ApiCommands;
  workspace: WorkspaceAccess;
}

function logError(text: string, error: unknown): void {
  console.error(`[PluginManager] ${text}`, error);
}

// Reads one stored map of plugin id to object; entries of the wrong shape are dropped.
function loadObjectMap(
  storage: KeyValueStorage | null,
  key: string,
  failure: string,
): Record<string, Record<string, unknown>> {
  const read = readJson(storage, key);
  // No prototype: the ids come from storage and may be any text.
  const out: Record<string, Record<string, unknown>> = Object.create(null);
  if (!read.ok) {
    logError(failure, read.error);
    return out;
  }
  if (!read.present) return out;
  if (!isPlainObject(read.value)) {
    logError(failure, new TypeError("not a JSON object"));
    return out;
  }
  for (const [id, value] of Object.entries(read.value)) {
    if (isPlainObject(value)) out[id] = { ...value };
    else logError(failure, new TypeError(`the entry for "${id}" is not an object`));
  }
  return out;
}

function loadEnabledList(storage: KeyValueStorage | null): Set<string> {
  const failure = "Failed to load enabled plugins:";
  const read = readJson(storage, ENABLED_PLUGINS_KEY);
  if (!read.ok) {
    logError(failure, read.error);
    return new Set();
  }
  if (!read.present) return new Set();
  if (!Array.isArray(read.value)) {
    logError(failure, new TypeError("not a JSON array"));
    return new Set();
  }
  const ids = read.value.filter((v): v is string => typeof v === "string");
  if (ids.length !== read.value.length) logError(failure, new TypeError("an entry is no text"));
  return new Set(ids);
}

// An ordered registry: replacing a key keeps its place; a remover removes only the entry it
// registered (or that entry as later edited in place), never a newer registration.
class Registry<T> {
  private readonly slots = new Map<string, { entry: T; owner: object }>();

  constructor(private readonly changed: () => void) {}

  put(key: string, entry: T): Remover {
    const owner = {};
    this.slots.set(key, { entry, owner });
    this.changed();
    return () => {
      if (this.slots.get(key)?.owner !== owner) return;
      this.slots.delete(key);
      this.changed();
    };
  }

  // Replaces an entry in place, keeping its remover valid; false when the key is absent.
  update(key: string, entry: T): boolean {
    const slot = this.slots.get(key);
    if (slot === undefined) return false;
    slot.entry = entry;
    this.changed();
    return true;
  }

  get(key: string): T | undefined {
    return this.slots.get(key)?.entry;
  }

  values(): T[] {
    return [...this.slots.values()].map((slot) => slot.entry);
  }
}

// A read-only object view of a keyed collection whose reads go through reactive getters.
function readOnlyView<T>(
  read: (key: string) => T | undefined,
  keys: () => string[],
): Readonly<Record<string, T>> {
  return new Proxy({} as Record<string, T>, {
    get: (_t, key) => (typeof key === "string" ? read(key) : undefined),
    has: (_t, key) => typeof key === "string" && read(key) !== undefined,
    ownKeys: () => keys(),
    getOwnPropertyDescriptor: (_t, key) => {
      if (typeof key !== "string") return undefined;
      const value = read(key);
      return value === undefined
        ? undefined
        : { value, enumerable: true, configurable: true, writable: false };
    },
    set: () => false,
    deleteProperty: () => false,
    defineProperty: () => false,
  });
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
  const { storage, bus } = deps;

  // Records are replaced, never changed in place, behind one change counter: the manifests
  // and API objects plugins hand over stay exactly as given, and a view that reads a record
  // through `plugins` or the getters follows its changes.
  const records = new Map<string, PluginRecord>();
  const [recordsVersion, setRecordsVersion] = createSignal(0);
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

  const [uiVersion, setUiVersion] = createSignal(0);
  const bumpUi = () => setUiVersion((v) => v + 1);
  // Menus and tools do not bump `uiVersion`; their own counters keep their getters reactive.
  const [menuVersion, setMenuVersion] = createSignal(0);
  const bumpMenus = () => setMenuVersion((v) => v + 1);
  const [toolVersion, setToolVersion] = createSignal(0);
  const bumpTools = () => setToolVersion((v) => v + 1);

  const commandRegistry = new Registry<PluginCommand>(bumpUi);
  const panelRegistry = new Registry<SidebarPanel>(bumpUi);
  const mainViewRegistry = new Registry<MainView>(bumpUi);
  const madeViews = new WeakMap<RightPanelView, RightPanelViewEntry>();
  const madeSections = new WeakMap<SettingsSection, SettingsSectionEntry>();
  const statusRegistry = new Registry<StatusBarItem>(bumpUi);
  const menuRegistries = new Map<string, Registry<ContextMenuEntry>>();
  const toolRegistry = new Registry<ToolDefinition>(bumpTools);

  // Plugin settings are plain objects behind a change counter: a reactive store cannot hold a
  // key whose value is undefined, and such a key must still hide the declared default.
  const settingsData = loadObjectMap(
    storage,
    PLUGIN_SETTINGS_KEY,
    "Failed to load persisted settings:",
  );
  const [settingsVersion, setSettingsVersion] = createSignal(0);
  const settingsChanged = () => setSettingsVersion((v) => v + 1);
  const readSettings = (id: string): Record<string, unknown> | undefined => {
    settingsVersion();
    return Object.hasOwn(settingsData, id) ? settingsData[id] : undefined;
  };
  const pluginSettings = readOnlyView<Readonly<Record<string, unknown>>>(readSettings, () => {
    settingsVersion();
    return Object.keys(settingsData);
  });

  const storageData = new Map<string, Map<string, unknown>>();
  for (const [id, values] of Object.entries(
    loadObjectMap(storage, PLUGIN_STORAGE_KEY, "Failed to load persisted storage:"),
  )) {
    storageData.set(id, new Map(Object.entries(values)));
  }

  const enabledOnStartup = loadEnabledList(storage);

  function persist(key: string, value: unknown, failure: string): void {
    const written = writeJson(storage, key, value);
    if (!written.ok) logError(failure, written.error);
  }
  const persistSettings = () =>
    persist(PLUGIN_SETTINGS_KEY, settingsData, "Failed to persist settings:");
  const persistStorage = () => {
    const out: Record<string, Record<string, unknown>> = Object.create(null);
    for (const [id, values] of storageData) out[id] = Object.fromEntries(values);
    persist(PLUGIN_STORAGE_KEY, out, "Failed to persist storage:");
  };
  const persistEnabled = () =>
    persist(
      ENABLED_PLUGINS_KEY,
      [...records.values()].filter((r) => r.state === "enabled").map((r) => r.manifest.id),
      "Failed to persist enabled plugins:",
    );

  function updateRecord(id: string, change: (record: PluginRecord) => PluginRecord): void {
    const record = records.get(id);
    if (record === undefined) return;
    records.set(id, change(record));
    setRecordsVersion((v) => v + 1);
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

  function menuRegistry(menuId: string): Registry<ContextMenuEntry> {
    let registry = menuRegistries.get(menuId);
    if (registry === undefined) {
      registry = new Registry(bumpMenus);
      menuRegistries.set(menuId, registry);
    }
    return registry;
  }

  function getCommands(): PluginCommand[] {
    uiVersion();
    return commandRegistry.values();
  }

  function getTools(): ToolDefinition[] {
    toolVersion();
    return toolRegistry.values();
  }

  async function executeCommand(commandId: string): Promise<void> {
    const command = commandRegistry.get(commandId);
    if (command === undefined) return;
    await command.callback();
  }

  async function emitLifecycle(
    event: "plugin:loaded" | "plugin:enabled" | "plugin:disabled" | "plugin:unloaded",
    pluginId: string,
  ): Promise<void> {
    await bus.emit(event, { pluginId });
  }

  function storageOf(id: string): Map<string, unknown> {
    let values = storageData.get(id);
    if (values === undefined) {
      values = new Map();
      storageData.set(id, values);
    }
    return values;
  }

  const host: PluginApiHost = {
    bus,
    services: deps.services,
    extensions: deps.extensions,
    commands: deps.commands,
    workspace: deps.workspace,

    registerCommand: (pluginId, command) => {
      const key = `${pluginId}:${command.id}`;
      return commandRegistry.put(key, { ...command, id: key });
    },
    executeCommand,
    getCommands,
    registerSidebarPanel: (pluginId, panel) => {
      const key = `${pluginId}:${panel.id}`;
      return panelRegistry.put(key, { ...panel, id: key });
    },
    registerMainView: (pluginId, view) => {
      const key = `${pluginId}:${view.id}`;
      return mainViewRegistry.put(key, { ...view, id: key });
    },
    registerStatusBarItem: (pluginId, item) => {
      const key = `${pluginId}:${item.id}`;
      return statusRegistry.put(key, { ...item, id: key });
    },
    registerContextMenuEntry: (pluginId, menuId, entry) => {
      const key = `${pluginId}:${entry.id}`;
      return menuRegistry(menuId).put(key, { ...entry, id: key });
    },
    registerTool: (pluginId, tool) => {
      const name = `${pluginId}.${tool.name}`;
      return toolRegistry.put(name, { ...tool, name });
    },
    getTools,
    async executeTool(name, args) {
      const tool = toolRegistry.get(name);
      if (tool === undefined) throw new Error(`Tool "${name}" not found`);
      return await tool.execute(args);
    },

    settingsOf: (pluginId) =>
      Object.hasOwn(settingsData, pluginId) ? settingsData[pluginId] : undefined,
    async setSetting(pluginId, key, value) {
      const settings = (settingsData[pluginId] ??= {});
      settings[key] = value;
      settingsChanged();
      persistSettings();
      await bus.emit("plugin:settings-changed", { pluginId, settings: { ...settings } });
    },

    storageGet: (pluginId, key) => storageData.get(pluginId)?.get(key),
    storageSet(pluginId, key, value) {
      storageOf(pluginId).set(key, value);
      persistStorage();
    },
    storageDelete(pluginId, key) {
      storageData.get(pluginId)?.delete(key);
      persistStorage();
    },
    storageClear(pluginId) {
      storageData.delete(pluginId);
      persistStorage();
    },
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
    pluginSettings,
    // Nothing sets these; they are the manager's overall status for views that show one.
    state: createStore({ loading: false, error: null as string | null })[0],
    uiVersion: uiVersion as Accessor<number>,

    // Stores the plugin as "unloaded", replacing any plugin with the same id.
    register(manifest: PluginManifest, definition: PluginDefinition): void {
      const id = manifest.id;
      definitions.set(id, definition);
      records.set(id, { manifest, state: "unloaded", settings: {} });
      setRecordsVersion((v) => v + 1);
    },
    load,
    enable,
    disable,
    unload,

    getPlugin: readRecord,
    getAllPlugins: readAll,
    getEnabledPlugins: (): PluginRecord[] => readAll().filter((r) => r.state === "enabled"),

    getCommands,
    getCommand: (commandId: string): PluginCommand | undefined => {
      uiVersion();
      return commandRegistry.get(commandId);
    },
    // Without a position, every panel; "left" also takes the panels that give none.
    getSidebarPanels(position?: PanelPosition): SidebarPanel[] {
      uiVersion();
      const all = panelRegistry.values();
      if (position === undefined) return all;
      return all.filter((p) => (p.position ?? "left") === position);
    },
    // Without a position, every item; an item that gives none sits on the right.
    getMainViews(): MainView[] {
      uiVersion();
      return mainViewRegistry.values();
    },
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
    getBreadcrumbTrail(): BreadcrumbTrail | undefined {
      return readAll().find((record) => record.manifest.breadcrumbTrail)?.manifest.breadcrumbTrail;
    },
    getStatusBarItems(position?: StatusBarPosition): StatusBarItem[] {
      uiVersion();
      const all = statusRegistry.values();
      if (position === undefined) return all;
      return all.filter((item) => (item.position ?? "right") === position);
    },
    getContextMenuItems(menuId: string): ContextMenuEntry[] {
      menuVersion();
      return menuRegistries.get(menuId)?.values() ?? [];
    },
    getTools,
    executeCommand,

    wasEnabledOnStartup: (id: string): boolean => enabledOnStartup.has(id),

    getPluginSettings: (id: string): Record<string, unknown> => readSettings(id) ?? {},
    setPluginSettings(id: string, settings: Record<string, unknown>): void {
      settingsData[id] = { ...settings };
      settingsChanged();
      persistSettings();
      void bus.emit("plugin:settings-changed", { pluginId: id, settings: { ...settings } });
    },

    updateCommandHotkey(commandId: string, hotkey: string): void {
      const command = commandRegistry.get(commandId);
      if (command === undefined) return;
      commandRegistry.update(commandId, { ...command, hotkey });
      void bus.emit("command:hotkey-changed", { commandId, hotkey });
    },
  };
}

export type PluginManager = ReturnType<typeof createPluginManager>;

export const usePluginManager = (): PluginManager => useAppServices().pluginManager;
