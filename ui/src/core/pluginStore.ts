// The plugins' persisted state: each plugin's settings object, its storage map, and the ids
// that were enabled when the page last stored them. Stored state never stops start-up: an
// unreadable key, JSON of the wrong shape or an entry of the wrong type falls back to empty
// for that key or entry, logged; a failed write is logged and the memory keeps the change.
// Settings are plain objects behind a change counter: a reactive store cannot hold a key whose
// value is undefined, and such a key must still hide the declared default. Page thread only.
import { createSignal } from "solid-js";
import { isPlainObject, readJson, writeJson, type KeyValueStorage } from "./persist";
import { readOnlyView } from "./pluginRegistries";

export const PLUGIN_SETTINGS_KEY = "tessary:plugin-settings";
export const PLUGIN_STORAGE_KEY = "tessary:plugin-storage";
export const ENABLED_PLUGINS_KEY = "tessary:enabled-plugins";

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

export function createPluginStore(storage: KeyValueStorage | null) {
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

  function storageOf(id: string): Map<string, unknown> {
    let values = storageData.get(id);
    if (values === undefined) {
      values = new Map();
      storageData.set(id, values);
    }
    return values;
  }

  return {
    // Plugin id to settings object, reactive.
    pluginSettings: readOnlyView<Readonly<Record<string, unknown>>>(readSettings, () => {
      settingsVersion();
      return Object.keys(settingsData);
    }),
    readSettings,
    // Not reactive: what the plugin's own API reads.
    settingsOf: (id: string): Record<string, unknown> | undefined =>
      Object.hasOwn(settingsData, id) ? settingsData[id] : undefined,
    // Stores one value and persists; answers a copy of the plugin's whole settings object.
    setSetting(id: string, key: string, value: unknown): Record<string, unknown> {
      const settings = (settingsData[id] ??= {});
      settings[key] = value;
      settingsChanged();
      persistSettings();
      return { ...settings };
    },
    replaceSettings(id: string, settings: Record<string, unknown>): void {
      settingsData[id] = { ...settings };
      settingsChanged();
      persistSettings();
    },

    storageGet: (id: string, key: string): unknown => storageData.get(id)?.get(key),
    storageSet(id: string, key: string, value: unknown): void {
      storageOf(id).set(key, value);
      persistStorage();
    },
    storageDelete(id: string, key: string): void {
      storageData.get(id)?.delete(key);
      persistStorage();
    },
    // Drops the plugin's whole map.
    storageClear(id: string): void {
      storageData.delete(id);
      persistStorage();
    },

    wasEnabledOnStartup: (id: string): boolean => enabledOnStartup.has(id),
    persistEnabled(ids: string[]): void {
      persist(ENABLED_PLUGINS_KEY, ids, "Failed to persist enabled plugins:");
    },
  };
}

export type PluginStore = ReturnType<typeof createPluginStore>;
