// The user's application preferences: one reactive record, persisted whole as JSON under
// "tessary:app-settings", and the CSS variables derived from it (accent colour, fonts).
//
// Stored state never stops start-up: an unreadable storage or JSON of the wrong shape gives
// the defaults, and a stored value of the wrong type gives that key's default; each is
// logged. Stored keys the defaults lack are kept and written back. Page thread only.
import { createStore, reconcile, unwrap, type Store } from "solid-js/store";
import { isPlainObject, pageStorage, readJson, writeJson, type KeyValueStorage } from "./persist";
import { useAppServices } from "./serviceContext";

export const SETTINGS_STORAGE_KEY = "tessary:app-settings";

export type DefaultNoteLocation = "root" | "current" | "custom";

export interface AppSettings {
  language: string;
  openLastVaultOnStartup: boolean;
  showLineNumbers: boolean;
  lineWrap: boolean;
  autoSave: boolean;
  vimMode: boolean;
  autoUpdateLinks: boolean;
  defaultNoteLocation: DefaultNoteLocation;
  defaultNotePath: string;
  confirmFileDeletion: boolean;
  accentColor: string;
  showInlineTitle: boolean;
  showTabTitleBar: boolean;
  interfaceFont: string;
  textFont: string;
  monospaceFont: string;
  showBacklinksInDocument: boolean;
  graphShowOrphans: boolean;
  graphShowAttachments: boolean;
  graphShowTags: boolean;
  graphExistingFilesOnly: boolean;
  graphShowArrows: boolean;
  graphTextFadeThreshold: number;
  graphNodeSize: number;
  graphLinkThickness: number;
  graphAnimate: boolean;
  graphCenterForce: number;
  graphRepelForce: number;
  graphLinkForce: number;
  graphLinkDistance: number;
  showOrphans: boolean;
  showAttachments: boolean;
  // Command id to hotkey text ("Mod-Shift-s").
  hotkeyOverrides: Record<string, string>;
}

export type SettingKey = keyof AppSettings;

export interface Preset {
  name: string;
  value: string;
}

export const ACCENT_COLOR_PRESETS: readonly Preset[] = [
  { name: "Blue", value: "#3b82f6" },
  { name: "Purple", value: "#8b5cf6" },
  { name: "Pink", value: "#ec4899" },
  { name: "Red", value: "#ef4444" },
  { name: "Orange", value: "#f97316" },
  { name: "Yellow", value: "#eab308" },
  { name: "Green", value: "#22c55e" },
  { name: "Teal", value: "#14b8a6" },
  { name: "Cyan", value: "#06b6d4" },
];

const SYSTEM_SANS = 'system-ui, -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif';

export const INTERFACE_FONT_PRESETS: readonly Preset[] = [
  { name: "System Default", value: SYSTEM_SANS },
  { name: "Inter", value: '"Inter", system-ui, sans-serif' },
  { name: "SF Pro", value: '"SF Pro Display", system-ui, sans-serif' },
  { name: "Helvetica", value: "Helvetica, Arial, sans-serif" },
];

export const TEXT_FONT_PRESETS: readonly Preset[] = [
  { name: "System Default", value: SYSTEM_SANS },
  { name: "Georgia", value: "Georgia, serif" },
  { name: "Charter", value: "Charter, Georgia, serif" },
  { name: "Palatino", value: '"Palatino Linotype", Palatino, serif' },
  { name: "Inter", value: '"Inter", system-ui, sans-serif' },
];

export const MONOSPACE_FONT_PRESETS: readonly Preset[] = [
  {
    name: "System Default",
    value: 'ui-monospace, SFMono-Regular, "SF Mono", Menlo, Consolas, monospace',
  },
  { name: "JetBrains Mono", value: '"JetBrains Mono", monospace' },
  { name: "Fira Code", value: '"Fira Code", monospace' },
  { name: "Source Code Pro", value: '"Source Code Pro", monospace' },
  { name: "Menlo", value: "Menlo, Monaco, monospace" },
];

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  language: "en",
  openLastVaultOnStartup: true,
  showLineNumbers: true,
  lineWrap: true,
  autoSave: true,
  vimMode: false,
  autoUpdateLinks: true,
  defaultNoteLocation: "root",
  defaultNotePath: "",
  confirmFileDeletion: true,
  accentColor: "#8b5cf6",
  showInlineTitle: true,
  showTabTitleBar: true,
  interfaceFont: INTERFACE_FONT_PRESETS[0].value,
  textFont: TEXT_FONT_PRESETS[0].value,
  monospaceFont: MONOSPACE_FONT_PRESETS[0].value,
  showBacklinksInDocument: false,
  graphShowOrphans: true,
  graphShowAttachments: false,
  graphShowTags: false,
  graphExistingFilesOnly: true,
  graphShowArrows: false,
  graphTextFadeThreshold: 0.5,
  graphNodeSize: 5,
  graphLinkThickness: 2,
  graphAnimate: true,
  graphCenterForce: 0.3,
  graphRepelForce: 0.5,
  graphLinkForce: 0.3,
  graphLinkDistance: 120,
  showOrphans: true,
  showAttachments: false,
  hotkeyOverrides: {},
});

const NOTE_LOCATIONS: readonly string[] = ["root", "current", "custom"];

// Whether a stored value may stand for the key: the default's type, and for the two
// structured keys their exact form.
function fitsKey(key: SettingKey, value: unknown): boolean {
  if (key === "defaultNoteLocation")
    return typeof value === "string" && NOTE_LOCATIONS.includes(value);
  if (key === "hotkeyOverrides") {
    return isPlainObject(value) && Object.values(value).every((v) => typeof v === "string");
  }
  const expected = typeof DEFAULT_SETTINGS[key];
  if (expected === "number") return typeof value === "number" && Number.isFinite(value);
  return typeof value === expected;
}

function freshDefaults(): AppSettings {
  return { ...DEFAULT_SETTINGS, hotkeyOverrides: {} };
}

/**
 * The record from the stored JSON: the defaults, with each stored key that fits laid over
 * them; stored keys the defaults lack stay as they are.
 */
export function mergeStoredSettings(stored: unknown): AppSettings {
  const settings = freshDefaults() as AppSettings & Record<string, unknown>;
  if (stored === undefined) return settings;
  if (!isPlainObject(stored)) {
    console.error("[SettingsStore] Failed to load settings:", new TypeError("not a JSON object"));
    return settings;
  }
  for (const [key, value] of Object.entries(stored)) {
    if (!(key in DEFAULT_SETTINGS)) {
      settings[key] = value;
    } else if (fitsKey(key as SettingKey, value)) {
      settings[key] = key === "hotkeyOverrides" ? { ...(value as object) } : value;
    } else {
      console.warn(
        `[SettingsStore] Ignoring stored setting ${key} of the wrong type; using the default`,
      );
    }
  }
  return settings;
}

const FALLBACK_RGB: readonly [number, number, number] = [139, 92, 246];

/** The three bytes of "#rrggbb" (the hash optional, any case), or null for any other text. */
export function parseHexColor(color: string): [number, number, number] | null {
  const match = /^#?([0-9a-fA-F]{6})$/.exec(color);
  if (match === null) return null;
  const n = parseInt(match[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

// 15 % towards white in byte steps: 2.55 × 15 rounded.
const HOVER_STEP = 38;

export function accentVariables(color: string): Record<string, string> {
  const rgb = parseHexColor(color) ?? FALLBACK_RGB;
  const hover = rgb.map((b) =>
    Math.min(255, b + HOVER_STEP)
      .toString(16)
      .padStart(2, "0"),
  );
  return {
    "--accent": color,
    "--accent-hover": "#" + hover.join(""),
    "--accent-glow": `rgba(${rgb.join(", ")}, 0.3)`,
  };
}

export interface StyleTarget {
  style: { setProperty(name: string, value: string): void };
}

function pageRoot(): StyleTarget | null {
  return typeof document !== "undefined" ? document.documentElement : null;
}

export function createSettingsStore(
  storage: KeyValueStorage | null = pageStorage(),
  root: StyleTarget | null = pageRoot(),
) {
  const loaded = readJson(storage, SETTINGS_STORAGE_KEY);
  if (!loaded.ok) console.error("[SettingsStore] Failed to load settings:", loaded.error);
  const initial = mergeStoredSettings(loaded.ok ? loaded.value : undefined);
  const [state, setState] = createStore<AppSettings>(initial);

  function persist(): void {
    const written = writeJson(storage, SETTINGS_STORAGE_KEY, unwrap(state));
    if (!written.ok) console.error("[SettingsStore] Failed to persist settings:", written.error);
  }

  function applyAccent(color: string): void {
    if (root === null) return;
    for (const [name, value] of Object.entries(accentVariables(color))) {
      root.style.setProperty(name, value);
    }
  }

  function applyFonts(): void {
    if (root === null) return;
    root.style.setProperty("--font-interface", state.interfaceFont);
    root.style.setProperty("--font-text", state.textFont);
    root.style.setProperty("--font-mono", state.monospaceFont);
  }

  applyAccent(state.accentColor);
  applyFonts();

  return {
    state: state as Store<Readonly<AppSettings>>,

    get<K extends SettingKey>(key: K): AppSettings[K] {
      return state[key];
    },

    set<K extends SettingKey>(key: K, value: AppSettings[K]): void {
      if (key === "hotkeyOverrides") {
        setState("hotkeyOverrides", reconcile({ ...(value as Record<string, string>) }));
      } else {
        (setState as (k: K, v: AppSettings[K]) => void)(key, value);
      }
      persist();
      if (key === "accentColor") applyAccent(state.accentColor);
      if (key === "interfaceFont" || key === "textFont" || key === "monospaceFont") applyFonts();
    },

    // Negates a boolean setting; any other key is left alone and nothing is written.
    toggle(key: SettingKey): void {
      const current = state[key];
      if (typeof current !== "boolean") return;
      (setState as (k: SettingKey, v: boolean) => void)(key, !current);
      persist();
    },

    // Every known key back to its default; keys the defaults lack stay.
    reset(): void {
      const defaults = freshDefaults();
      const { hotkeyOverrides, ...rest } = defaults;
      setState(rest);
      setState("hotkeyOverrides", reconcile(hotkeyOverrides));
      persist();
      applyAccent(state.accentColor);
      applyFonts();
    },

    setHotkeyOverride(commandId: string, hotkey: string): void {
      setState("hotkeyOverrides", commandId, hotkey);
      persist();
    },

    removeHotkeyOverride(commandId: string): void {
      const { [commandId]: _removed, ...others } = unwrap(state.hotkeyOverrides);
      setState("hotkeyOverrides", reconcile(others));
      persist();
    },

    getHotkeyOverride(commandId: string): string | undefined {
      return state.hotkeyOverrides[commandId];
    },

    // The first other command (in the order overrides were made) bound to the same hotkey.
    findHotkeyConflict(hotkey: string, commandId: string): string | null {
      for (const [id, key] of Object.entries(state.hotkeyOverrides)) {
        if (key === hotkey && id !== commandId) return id;
      }
      return null;
    },
  };
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;

export const useSettingsStore = (): SettingsStore => useAppServices().settingsStore;
