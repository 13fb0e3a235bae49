import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_SETTINGS,
  SETTINGS_STORAGE_KEY,
  accentVariables,
  createSettingsStore,
} from "./settingsStore";
import type { KeyValueStorage } from "./persist";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const writes: string[] = [];
  const storage: KeyValueStorage = {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => {
      writes.push(k);
      data.set(k, v);
    },
    removeItem: (k) => void data.delete(k),
  };
  return { storage, data, writes, stored: () => JSON.parse(data.get(SETTINGS_STORAGE_KEY)!) };
}

function styleRoot() {
  const vars = new Map<string, string>();
  return { vars, root: { style: { setProperty: (n: string, v: string) => void vars.set(n, v) } } };
}

afterEach(() => vi.restoreAllMocks());

describe("loading stored settings", () => {
  it("lays stored keys over the defaults and keeps unknown keys through later writes", () => {
    const mem = memoryStorage({
      [SETTINGS_STORAGE_KEY]: JSON.stringify({ vimMode: true, pluginExtra: { a: 1 } }),
    });
    const store = createSettingsStore(mem.storage, null);
    expect(store.state.vimMode).toBe(true);
    expect(store.state.graphLinkDistance).toBe(120);
    store.set("graphNodeSize", 8);
    expect(mem.stored()).toMatchObject({ vimMode: true, graphNodeSize: 8, pluginExtra: { a: 1 } });
  });

  it.each([
    ["unparsable JSON", "{not json", "Failed to load settings"],
    ["an array", "[1,2]", "Failed to load settings"],
    ["a number", "42", "Failed to load settings"],
    ["null", "null", "Failed to load settings"],
  ])("falls back to the defaults for %s, logged", (_name, text, logged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createSettingsStore(
      memoryStorage({ [SETTINGS_STORAGE_KEY]: text }).storage,
      null,
    );
    expect({ ...store.state }).toEqual(DEFAULT_SETTINGS);
    expect(error.mock.calls[0][0]).toContain(`[SettingsStore] ${logged}`);
  });

  it("starts with the defaults when the storage throws on reading", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const throwing: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
      removeItem: () => {},
    };
    const store = createSettingsStore(throwing, null);
    expect(store.state.accentColor).toBe("#8b5cf6");
    store.set("vimMode", true);
    expect(store.state.vimMode).toBe(true);
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      "[SettingsStore] Failed to load settings:",
      "[SettingsStore] Failed to persist settings:",
    ]);
  });

  it("replaces each wrongly typed value by its own default and keeps the rest", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const stored = {
      vimMode: "yes",
      graphNodeSize: "big",
      defaultNoteLocation: "elsewhere",
      hotkeyOverrides: { "core-commands:save": 5 },
      accentColor: "#112233",
      language: 7,
      lineWrap: false,
    };
    const store = createSettingsStore(
      memoryStorage({ [SETTINGS_STORAGE_KEY]: JSON.stringify(stored) }).storage,
      null,
    );
    expect(store.state).toMatchObject({
      vimMode: false,
      graphNodeSize: 5,
      defaultNoteLocation: "root",
      hotkeyOverrides: {},
      accentColor: "#112233",
      language: "en",
      lineWrap: false,
    });
    expect(warn).toHaveBeenCalledTimes(5);
  });
});

describe("accent and font variables", () => {
  it.each([
    ["#ffffff", "#ffffff", "rgba(255, 255, 255, 0.3)"],
    ["#3B82F6", "#61a8ff", "rgba(59, 130, 246, 0.3)"],
    ["101010", "#363636", "rgba(16, 16, 16, 0.3)"],
    // Not a six-digit colour: both derived values come from the default accent.
    ["red", "#b182ff", "rgba(139, 92, 246, 0.3)"],
  ])("%s gives hover %s and glow %s", (color, hover, glow) => {
    expect(accentVariables(color)).toEqual({
      "--accent": color,
      "--accent-hover": hover,
      "--accent-glow": glow,
    });
  });

  it("applies them at start, on set and on reset", () => {
    const { vars, root } = styleRoot();
    const mem = memoryStorage({
      [SETTINGS_STORAGE_KEY]: JSON.stringify({ textFont: "Georgia, serif" }),
    });
    const store = createSettingsStore(mem.storage, root);
    expect(vars.get("--accent")).toBe("#8b5cf6");
    expect(vars.get("--font-text")).toBe("Georgia, serif");
    store.set("accentColor", "#ffffff");
    store.set("monospaceFont", "Menlo, Monaco, monospace");
    expect(vars.get("--accent-hover")).toBe("#ffffff");
    expect(vars.get("--font-mono")).toBe("Menlo, Monaco, monospace");
    store.reset();
    expect(vars.get("--accent")).toBe("#8b5cf6");
    expect(vars.get("--font-text")).toBe(DEFAULT_SETTINGS.textFont);
  });
});

describe("changing settings", () => {
  it("toggles booleans only; a text key changes nothing and writes nothing", () => {
    const mem = memoryStorage();
    const store = createSettingsStore(mem.storage, null);
    store.toggle("defaultNoteLocation");
    expect(mem.writes).toEqual([]);
    store.toggle("graphAnimate");
    expect(store.get("graphAnimate")).toBe(false);
    expect(mem.stored().graphAnimate).toBe(false);
  });

  it("reset restores every known key, empties the overrides and keeps unknown keys", () => {
    const mem = memoryStorage({
      [SETTINGS_STORAGE_KEY]: JSON.stringify({
        vimMode: true,
        extra: 1,
        hotkeyOverrides: { a: "Mod-a" },
      }),
    });
    const store = createSettingsStore(mem.storage, null);
    store.reset();
    expect(store.state.vimMode).toBe(false);
    expect(store.state.hotkeyOverrides).toEqual({});
    expect(mem.stored()).toMatchObject({ extra: 1, hotkeyOverrides: {} });
  });

  it("edits hotkey overrides and finds the first other command with the same hotkey", () => {
    const mem = memoryStorage();
    const store = createSettingsStore(mem.storage, null);
    store.setHotkeyOverride("b:two", "Mod-k");
    store.setHotkeyOverride("a:one", "Mod-k");
    store.setHotkeyOverride("c:three", "Mod-j");
    expect(store.findHotkeyConflict("Mod-k", "a:one")).toBe("b:two");
    expect(store.findHotkeyConflict("Mod-k", "b:two")).toBe("a:one");
    expect(store.findHotkeyConflict("Mod-x", "a:one")).toBeNull();
    store.removeHotkeyOverride("b:two");
    expect(store.getHotkeyOverride("b:two")).toBeUndefined();
    expect(mem.stored().hotkeyOverrides).toEqual({ "a:one": "Mod-k", "c:three": "Mod-j" });
  });
});
