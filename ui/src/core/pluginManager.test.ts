import { afterEach, describe, expect, it, vi } from "vitest";
import { createEffect, createRoot } from "solid-js";
import type { Extension } from "@codemirror/state";
import { EventBus } from "./eventBus";
import { createExtensionRegistry } from "./extensionRegistry";
import type { KeyValueStorage } from "./persist";
import type { ActiveTabView, ApiCommands } from "./pluginApi";
import { createPluginManager } from "./pluginManager";
import { ENABLED_PLUGINS_KEY, PLUGIN_SETTINGS_KEY, PLUGIN_STORAGE_KEY } from "./pluginStore";
import type { PluginAPI, PluginDefinition, PluginManifest } from "./pluginTypes";
import { ServiceRegistry } from "./serviceRegistry";

afterEach(() => vi.restoreAllMocks());

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const storage: KeyValueStorage = {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
  return { storage, data, json: (k: string) => JSON.parse(data.get(k) ?? "null") };
}

function setup(initial: Record<string, string> = {}, commandOverrides: Partial<ApiCommands> = {}) {
  const mem = memoryStorage(initial);
  const bus = new EventBus();
  const services = new ServiceRegistry();
  const extensions = createExtensionRegistry();
  const sent: string[] = [];
  const commands = new Proxy(commandOverrides, {
    get(target, name: string) {
      return async (...args: unknown[]) => {
        sent.push(name);
        const override = (target as Record<string, (...a: unknown[]) => unknown>)[name];
        if (override) return override(...args);
        throw "Vault not opened";
      };
    },
  }) as ApiCommands;
  let active: ActiveTabView | null = null;
  const workspace = {
    activeTab: () => active,
    vaultChanged: vi.fn(),
  };
  const manager = createPluginManager({
    storage: mem.storage,
    bus,
    services,
    extensions,
    commands,
    workspace,
  });
  const events: string[] = [];
  for (const e of ["plugin:loaded", "plugin:enabled", "plugin:disabled", "plugin:unloaded"]) {
    bus.on(e, (p) => void events.push(`${e} ${(p as { pluginId: string }).pluginId}`));
  }
  return {
    manager,
    mem,
    bus,
    services,
    extensions,
    sent,
    events,
    workspace,
    setActive: (tab: ActiveTabView | null) => void (active = tab),
  };
}

function manifest(id: string, extra: Partial<PluginManifest> = {}): PluginManifest {
  return { id, name: id, version: "1.0.0", description: "", author: "", ...extra };
}

// Registers a plugin whose hooks log into `log` and hand out its API.
function plugin(
  env: ReturnType<typeof setup>,
  id: string,
  extra: Partial<PluginManifest> = {},
  hooks: PluginDefinition = {},
) {
  const log: string[] = [];
  let api: PluginAPI | undefined;
  env.manager.register(manifest(id, extra), {
    onLoad: async (a) => {
      api = a;
      log.push("load");
      await hooks.onLoad?.(a);
    },
    onEnable: async (a) => {
      log.push("enable");
      await hooks.onEnable?.(a);
    },
    onDisable: async (a) => {
      log.push("disable");
      await hooks.onDisable?.(a);
    },
    onUnload: async (a) => {
      log.push("unload");
      await hooks.onUnload?.(a);
    },
  });
  return { log, api: () => api! };
}

const stateOf = (env: ReturnType<typeof setup>, id: string) => env.manager.getPlugin(id)?.state;

describe("lifecycle", () => {
  it("walks unloaded → loaded → enabled → disabled → enabled → unloaded with its events", async () => {
    const env = setup();
    const p = plugin(env, "p");
    expect(stateOf(env, "p")).toBe("unloaded");
    await env.manager.enable("p");
    expect(stateOf(env, "p")).toBe("enabled");
    expect(env.manager.getPlugin("p")?.api).toBe(p.api());
    await env.manager.disable("p");
    expect(stateOf(env, "p")).toBe("disabled");
    await env.manager.enable("p");
    await env.manager.unload("p");
    expect(stateOf(env, "p")).toBe("unloaded");
    expect(env.manager.getPlugin("p")?.api).toBeUndefined();
    expect(p.log).toEqual(["load", "enable", "disable", "enable", "disable", "unload"]);
    expect(env.events).toEqual([
      "plugin:loaded p",
      "plugin:enabled p",
      "plugin:disabled p",
      "plugin:enabled p",
      "plugin:disabled p",
      "plugin:unloaded p",
    ]);
  });

  it("loads dependencies first without enabling them", async () => {
    const env = setup();
    const dep = plugin(env, "dep");
    plugin(env, "p", { dependencies: ["dep"] });
    await env.manager.enable("p");
    expect([stateOf(env, "dep"), stateOf(env, "p")]).toEqual(["loaded", "enabled"]);
    expect(dep.log).toEqual(["load"]);
  });

  it.each([
    [
      "an unknown plugin",
      (env: ReturnType<typeof setup>) => env.manager.load("nope"),
      'Plugin "nope" not found',
      undefined,
    ],
    [
      "enable of an unknown plugin",
      (env: ReturnType<typeof setup>) => env.manager.enable("nope"),
      'Plugin "nope" not found',
      undefined,
    ],
    [
      "a missing dependency",
      (env: ReturnType<typeof setup>) => {
        plugin(env, "p", { dependencies: ["ghost"] });
        return env.manager.load("p");
      },
      'Missing dependency: "ghost" required by "p"',
      "error",
    ],
    [
      "a dependency in state error",
      async (env: ReturnType<typeof setup>) => {
        plugin(env, "dep", {}, { onLoad: () => Promise.reject(new Error("dep broke")) });
        await env.manager.load("dep").catch(() => {});
        plugin(env, "p", { dependencies: ["dep"] });
        return env.manager.load("p");
      },
      'Dependency "dep" is in invalid state: error',
      "error",
    ],
    [
      "a failing onLoad",
      (env: ReturnType<typeof setup>) => {
        plugin(env, "p", {}, { onLoad: () => Promise.reject(new Error("broken")) });
        return env.manager.enable("p");
      },
      "broken",
      "error",
    ],
    [
      "a failing onEnable",
      (env: ReturnType<typeof setup>) => {
        plugin(env, "p", {}, { onEnable: () => Promise.reject(new Error("no enable")) });
        return env.manager.enable("p");
      },
      "no enable",
      "error",
    ],
    [
      "enabling a plugin in state error",
      async (env: ReturnType<typeof setup>) => {
        plugin(env, "p", {}, { onLoad: () => Promise.reject(new Error("broken")) });
        await env.manager.load("p").catch(() => {});
        return env.manager.enable("p");
      },
      'Cannot enable plugin in state "error"',
      "error",
    ],
  ] as const)("rejects for %s with its text", async (_n, run, text, state) => {
    const env = setup();
    await expect(run(env)).rejects.toThrow(text);
    if (state !== undefined) {
      expect(stateOf(env, "p")).toBe(state);
      expect(env.manager.getPlugin("p")?.error).toMatch(/./);
    }
  });

  it("a second load during loading returns at once; an enable then fails for state loading", async () => {
    const env = setup();
    let release!: () => void;
    plugin(env, "p", {}, { onLoad: () => new Promise<void>((r) => (release = r)) });
    const first = env.manager.load("p");
    await Promise.resolve();
    await expect(env.manager.load("p")).resolves.toBeUndefined();
    await expect(env.manager.enable("p")).rejects.toThrow(
      'Cannot enable plugin in state "loading"',
    );
    release();
    await first;
    expect(stateOf(env, "p")).toBe("loaded");
  });

  it("a failing disable is logged and leaves the plugin enabled; unload goes on past onUnload errors", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const env = setup();
    plugin(
      env,
      "p",
      {},
      {
        onDisable: () => Promise.reject(new Error("stuck")),
        onUnload: () => Promise.reject(new Error("unload failed")),
      },
    );
    await env.manager.enable("p");
    await env.manager.disable("p");
    expect(stateOf(env, "p")).toBe("enabled");
    await env.manager.unload("p");
    expect(stateOf(env, "p")).toBe("unloaded");
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      'Error disabling plugin "p":',
      'Error disabling plugin "p":',
      'Error in onUnload for plugin "p":',
    ]);
  });
});

describe("reactive views", () => {
  it("the records, registries and settings views follow changes; manifests stay as given", async () => {
    const env = setup();
    const frozen = Object.freeze(
      manifest("p", { capabilities: Object.freeze(["ui:sidebar"]) as string[] }),
    );
    let api!: PluginAPI;
    env.manager.register(frozen, { onLoad: (a) => void (api = a) });
    const seen: string[] = [];
    const dispose = createRoot((d) => {
      createEffect(() =>
        seen.push(
          [
            env.manager.plugins.p?.state,
            Object.keys(env.manager.plugins).join(","),
            env.manager.getSidebarPanels("left").length,
            env.manager.getSidebarPanels("right").length,
            env.manager.getStatusBarItems("right").length,
            env.manager.getContextMenuItems("file-tree").length,
            String(env.manager.pluginSettings.p?.k),
          ].join(" "),
        ),
      );
      return d;
    });
    await env.manager.enable("p");
    api.ui.registerSidebarPanel({ id: "files", name: "Files", component: () => null } as never);
    api.ui.registerStatusBarItem({ id: "s", component: () => null });
    api.ui.registerContextMenu("file-tree", { id: "m", label: "M", callback: () => {} });
    await api.settings.set("k", 1);
    dispose();
    expect(seen[0]).toBe("unloaded p 0 0 0 0 undefined");
    expect(seen.at(-1)).toBe("enabled p 1 0 1 1 1");
    expect(env.manager.getPlugin("p")?.manifest).toBe(frozen);
  });

  it("while changes are held, the views hear of a run of registrations once, at the release", async () => {
    const env = setup();
    const apis: PluginAPI[] = [];
    for (const id of ["a", "b"]) {
      env.manager.register(manifest(id, { capabilities: ["ui:sidebar", "ui:commands"] }), {
        onLoad: (a) => void apis.push(a),
      });
    }
    const seen: string[] = [];
    const dispose = createRoot((d) => {
      createEffect(() =>
        seen.push(
          `${Object.values(env.manager.plugins).map((r) => r.state)} ` +
            `${env.manager.getSidebarPanels().length} ${env.manager.getCommands().length}`,
        ),
      );
      return d;
    });
    const release = env.manager.holdChanges();
    for (const id of ["a", "b"]) await env.manager.enable(id);
    for (const api of apis) {
      api.ui.registerSidebarPanel({ id: "panel", name: "Panel", component: () => null } as never);
      api.commands.register({ id: "c", name: "C", callback: () => {} });
    }
    // The data is live while the notifications wait.
    expect(env.manager.getSidebarPanels()).toHaveLength(2);
    expect(seen).toEqual(["unloaded,unloaded 0 0"]);
    release();
    release();
    env.manager.register(manifest("c"), {});
    dispose();
    expect(seen).toEqual([
      "unloaded,unloaded 0 0",
      "enabled,enabled 2 2",
      "enabled,enabled,unloaded 2 2",
    ]);
  });
});

describe("contributions", () => {
  function contributor(env: ReturnType<typeof setup>, heard: unknown[]) {
    return plugin(
      env,
      "p",
      { capabilities: ["editor:write"] },
      {
        onEnable(api) {
          api.commands.register({ id: "save", name: "Save", callback: () => {} });
          api.ui.registerSidebarPanel({
            id: "files",
            name: "Files",
            component: () => null,
            position: "left",
          });
          api.ui.registerStatusBarItem({ id: "count", component: () => null });
          api.ui.registerMainView({ id: "graph", name: "Graph", icon: "", component: () => null });
          api.ui.registerContextMenu("file-tree", {
            id: "open",
            label: "Open",
            callback: () => {},
          });
          api.tools.register({
            name: "save_note",
            description: "",
            parameters: [],
            execute: () => "ok",
          });
          api.services.register("svc", { ok: true });
          api.events.on("ping", (p) => void heard.push(p));
          api.editor!.registerExtension({} as Extension);
          api.editor!.registerMarkdownPostProcessor(() => {});
        },
      },
    );
  }

  function counts(env: ReturnType<typeof setup>) {
    const m = env.manager;
    const byPlugin = env.extensions.getByPlugin("p");
    return [
      m.getCommands().length,
      m.getSidebarPanels().length,
      m.getStatusBarItems().length,
      m.getMainViews().length,
      m.getContextMenuItems("file-tree").length,
      m.getTools().length,
      env.services.getByPlugin("p").length,
      env.bus.listenerCount("ping"),
      byPlugin.extensions.length,
      byPlugin.markdownPostProcessors.length,
    ];
  }

  it("disabling removes every contribution and enabling again leaves exactly one of each", async () => {
    const env = setup();
    const heard: unknown[] = [];
    contributor(env, heard);
    await env.manager.enable("p");
    expect(counts(env)).toEqual([1, 1, 1, 1, 1, 1, 1, 1, 1, 1]);
    await env.manager.disable("p");
    expect(counts(env)).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
    await env.manager.enable("p");
    await env.manager.disable("p");
    await env.manager.enable("p");
    expect(counts(env)).toEqual([1, 1, 1, 1, 1, 1, 1, 1, 1, 1]);
    await env.bus.emit("ping", 1);
    expect(heard).toEqual([1]);
  });

  it("lists the declared right-panel views and settings sections by order, the same entries whether enabled or not", async () => {
    const env = setup();
    const view = (id: string, order: number) => ({
      id,
      label: id,
      tooltip: "",
      searchTooltip: "",
      icon: "",
      action: { kind: "collapse" as const },
      order,
    });
    const section = (id: string, order: number) => ({
      id,
      icon: "",
      order,
      component: () => null,
    });
    plugin(env, "a", { rightPanelViews: [view("outline", 50), view("tags", 30)] });
    plugin(env, "b", {
      rightPanelViews: [view("links", 10), view("more", 30)],
      settingsSections: [section("graph", 80), section("links", 70)],
    });
    const shown = () => [
      env.manager.getRightPanelViews().map((v) => `${v.id}=${v.view}`),
      env.manager.getSettingsSections().map((s) => `${s.id}=${s.section}`),
    ];
    const declared = [
      ["b:links=links", "a:tags=tags", "b:more=more", "a:outline=outline"],
      ["b:links=links", "b:graph=graph"],
    ];
    expect(shown()).toEqual(declared);
    const first = env.manager.getRightPanelViews();
    await env.manager.enable("b");
    await env.manager.disable("b");
    expect(shown()).toEqual(declared);
    // The same entries: a view keyed on them keeps what it shows.
    env.manager.getRightPanelViews().forEach((entry, i) => expect(entry).toBe(first[i]));
  });

  it("keys entries by plugin id; re-registering replaces in place; tools run by their full name", async () => {
    const env = setup();
    const p = plugin(env, "core-commands");
    await env.manager.enable("core-commands");
    const api = p.api();
    const v0 = env.manager.uiVersion();
    api.commands.register({ id: "save", name: "Save", callback: () => {} });
    api.commands.register({ id: "other", name: "Other", callback: () => {} });
    api.commands.register({ id: "save", name: "Save again", callback: () => {} });
    expect(env.manager.getCommands().map((c) => [c.id, c.name])).toEqual([
      ["core-commands:save", "Save again"],
      ["core-commands:other", "Other"],
    ]);
    expect(env.manager.uiVersion()).toBe(v0 + 3);

    api.ui.registerContextMenu("file-tree", { id: "x", label: "X", callback: () => {} });
    api.tools.register({
      name: "save_note",
      description: "",
      parameters: [],
      execute: (a) => ({ got: a }),
    });
    expect(env.manager.uiVersion()).toBe(v0 + 3);
    expect(env.manager.getContextMenuItems("file-tree")[0].id).toBe("core-commands:x");
    expect(env.manager.getContextMenuItems("editor")).toEqual([]);
    await expect(api.tools.execute("core-commands.save_note", { a: 1 })).resolves.toEqual({
      got: { a: 1 },
    });
    await expect(api.tools.execute("save_note")).rejects.toThrow('Tool "save_note" not found');
  });

  it("a stale remover leaves the entry that replaced it, and a hotkey change keeps the remover working", async () => {
    const env = setup();
    const hotkeys: unknown[] = [];
    env.bus.on("command:hotkey-changed", (p) => void hotkeys.push(p));
    const p = plugin(env, "p");
    await env.manager.enable("p");
    const api = p.api();
    const stale = api.commands.register({ id: "c", name: "Old", callback: () => {} });
    const current = api.commands.register({ id: "c", name: "New", callback: () => {} });
    stale();
    expect(env.manager.getCommands().map((c) => c.name)).toEqual(["New"]);
    env.manager.updateCommandHotkey("p:c", "Mod-k");
    env.manager.updateCommandHotkey("p:missing", "Mod-j");
    expect(env.manager.getCommand("p:c")?.hotkey).toBe("Mod-k");
    await Promise.resolve();
    expect(hotkeys).toEqual([{ commandId: "p:c", hotkey: "Mod-k" }]);
    current();
    expect(env.manager.getCommands()).toEqual([]);
  });

  it("logs a failing cleanup and runs the others", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const env = setup();
    plugin(
      env,
      "p",
      {},
      {
        onEnable(api) {
          api.events.on("x", () => {});
          api.services.register("s", 1);
        },
      },
    );
    vi.spyOn(env.bus, "on").mockReturnValueOnce({
      unsubscribe: () => {
        throw new Error("cleanup broke");
      },
    });
    await env.manager.enable("p");
    await env.manager.disable("p");
    expect(stateOf(env, "p")).toBe("disabled");
    expect(env.services.has("s")).toBe(false);
    expect(error.mock.calls[0][0]).toBe('Error in cleanup for plugin "p":');
  });
});

describe("settings and storage", () => {
  it("settings.get answers stored false, 0 and undefined over the declared default", async () => {
    const env = setup({
      [PLUGIN_SETTINGS_KEY]: JSON.stringify({ p: { flag: false, count: 0 } }),
    });
    const decl = (key: string, def: unknown) => ({
      key,
      name: key,
      description: "",
      type: "string" as const,
      default: def,
    });
    const p = plugin(env, "p", {
      settings: [decl("flag", true), decl("count", 9), decl("blank", "d"), decl("unset", "u")],
    });
    await env.manager.load("p");
    const settings = p.api().settings;
    const changes: unknown[] = [];
    env.bus.on("plugin:settings-changed", (e) => void changes.push(e));
    await settings.set("blank", undefined);
    expect([
      settings.get("flag"),
      settings.get("count"),
      settings.get("blank"),
      settings.get("unset"),
    ]).toEqual([false, 0, undefined, "u"]);
    expect(settings.get("nothing")).toBeUndefined();
    expect(changes).toEqual([
      { pluginId: "p", settings: { flag: false, count: 0, blank: undefined } },
    ]);
    expect(env.mem.json(PLUGIN_SETTINGS_KEY)).toEqual({ p: { flag: false, count: 0 } });
  });

  it("settings stay after unload; setPluginSettings replaces, persists and notifies", async () => {
    const env = setup();
    const p = plugin(env, "p");
    await env.manager.enable("p");
    await p.api().settings.set("k", 1);
    await env.manager.unload("p");
    expect(env.manager.getPluginSettings("p")).toEqual({ k: 1 });
    const changes: unknown[] = [];
    env.bus.on("plugin:settings-changed", (e) => void changes.push(e));
    env.manager.setPluginSettings("p", { other: "x" });
    expect(env.manager.pluginSettings.p).toEqual({ other: "x" });
    expect(env.mem.json(PLUGIN_SETTINGS_KEY)).toEqual({ p: { other: "x" } });
    await Promise.resolve();
    expect(changes).toEqual([{ pluginId: "p", settings: { other: "x" } }]);
    expect(env.manager.getPluginSettings("none")).toEqual({});
  });

  it("storage persists set, delete and clear, and keeps its data across unload", async () => {
    const env = setup({
      [PLUGIN_STORAGE_KEY]: JSON.stringify({ p: { kept: 1 }, other: { z: 2 } }),
    });
    const p = plugin(env, "p");
    await env.manager.load("p");
    const storage = p.api().storage;
    await expect(storage.get("kept")).resolves.toBe(1);
    await storage.set("a", { deep: [1] });
    await storage.delete("kept");
    expect(env.mem.json(PLUGIN_STORAGE_KEY)).toEqual({ p: { a: { deep: [1] } }, other: { z: 2 } });
    await env.manager.unload("p");
    await env.manager.load("p");
    await expect(p.api().storage.get("a")).resolves.toEqual({ deep: [1] });
    await p.api().storage.clear();
    expect(env.mem.json(PLUGIN_STORAGE_KEY)).toEqual({ other: { z: 2 } });
  });

  it("persists the enabled ids in registration order after enable and disable", async () => {
    const env = setup({ [ENABLED_PLUGINS_KEY]: JSON.stringify(["b", "gone"]) });
    plugin(env, "a");
    plugin(env, "b");
    plugin(env, "c");
    await env.manager.enable("c");
    await env.manager.enable("a");
    await env.manager.enable("b");
    await env.manager.disable("b");
    expect(env.mem.json(ENABLED_PLUGINS_KEY)).toEqual(["a", "c"]);
    expect(["a", "b", "gone"].map((id) => env.manager.wasEnabledOnStartup(id))).toEqual([
      false,
      true,
      true,
    ]);
  });

  it.each([
    [PLUGIN_SETTINGS_KEY, "{broken", "[PluginManager] Failed to load persisted settings:"],
    [PLUGIN_SETTINGS_KEY, '["p"]', "[PluginManager] Failed to load persisted settings:"],
    [
      PLUGIN_SETTINGS_KEY,
      '{"p": 3, "q": {"k": 1}}',
      "[PluginManager] Failed to load persisted settings:",
    ],
    [PLUGIN_STORAGE_KEY, '"text"', "[PluginManager] Failed to load persisted storage:"],
    [
      PLUGIN_STORAGE_KEY,
      '{"p": [1], "q": {"k": 1}}',
      "[PluginManager] Failed to load persisted storage:",
    ],
    [ENABLED_PLUGINS_KEY, '{"a": 1}', "[PluginManager] Failed to load enabled plugins:"],
    [ENABLED_PLUGINS_KEY, '["q", 5]', "[PluginManager] Failed to load enabled plugins:"],
  ])("%s holding %s starts with what can be read, logged", async (key, text, logged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const env = setup({ [key]: text });
    expect(error.mock.calls[0][0]).toBe(logged);
    const p = plugin(env, "q");
    await env.manager.enable("q");
    // Whatever of the well-formed entry survives is used; nothing else is invented.
    const readable = text.includes('"q"');
    if (key === PLUGIN_SETTINGS_KEY)
      expect(p.api().settings.get("k")).toBe(readable ? 1 : undefined);
    if (key === PLUGIN_STORAGE_KEY)
      await expect(p.api().storage.get("k")).resolves.toBe(readable ? 1 : undefined);
    if (key === ENABLED_PLUGINS_KEY) expect(env.manager.wasEnabledOnStartup("q")).toBe(readable);
  });

  it("a storage that throws never stops the manager; writes are logged and memory keeps the change", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const throwing: KeyValueStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
      removeItem: () => {},
    };
    const bus = new EventBus();
    const manager = createPluginManager({
      storage: throwing,
      bus,
      services: new ServiceRegistry(),
      extensions: createExtensionRegistry(),
      commands: {} as ApiCommands,
      workspace: { activeTab: () => null, vaultChanged: () => {} },
    });
    let api!: PluginAPI;
    manager.register(manifest("p"), { onLoad: (a) => void (api = a) });
    await manager.enable("p");
    await api.settings.set("k", 2);
    await api.storage.set("s", 3);
    expect(api.settings.get("k")).toBe(2);
    await expect(api.storage.get("s")).resolves.toBe(3);
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      "[PluginManager] Failed to load persisted settings:",
      "[PluginManager] Failed to load persisted storage:",
      "[PluginManager] Failed to load enabled plugins:",
      "[PluginManager] Failed to persist enabled plugins:",
      "[PluginManager] Failed to persist settings:",
      "[PluginManager] Failed to persist storage:",
    ]);
  });
});

describe("plugin API", () => {
  async function apiWith(capabilities: string[], overrides: Partial<ApiCommands> = {}) {
    const env = setup({}, overrides);
    const p = plugin(env, "p", { capabilities });
    await env.manager.load("p");
    return { env, api: p.api() };
  }

  it("offers a capability's part only when the manifest lists one of its capabilities", async () => {
    const { api } = await apiWith(["ui:commands", "vault:read", "frontmatter:write"]);
    expect(
      [api.editor, api.vault, api.graph, api.search, api.ai, api.frontmatter].map(Boolean),
    ).toEqual([false, true, false, false, false, true]);
  });

  it.each([
    ["editor:read", (a: PluginAPI) => a.editor!.insertText("x"), "editor:write"],
    ["editor:read", (a: PluginAPI) => a.editor!.replaceSelection("x"), "editor:write"],
    ["editor:read", (a: PluginAPI) => a.editor!.registerExtension([]), "editor:write"],
    ["editor:read", (a: PluginAPI) => a.editor!.registerAutocomplete(() => null), "editor:write"],
    ["vault:read", (a: PluginAPI) => a.vault!.createNote("t", "c"), "vault:write"],
    ["vault:read", (a: PluginAPI) => a.vault!.updateNote("i", "c"), "vault:write"],
    ["vault:read", (a: PluginAPI) => a.vault!.deleteNote("i"), "vault:write"],
    ["vault:read", (a: PluginAPI) => a.vault!.renameNote("i", "n"), "vault:write"],
    ["graph:read", (a: PluginAPI) => a.graph!.createEdge("a", "b"), "graph:write"],
    ["search:read", (a: PluginAPI) => a.search!.reindex(), "search:write"],
    ["ai:completions", (a: PluginAPI) => a.ai!.getEmbedding("x"), "ai:embeddings"],
    ["ai:embeddings", (a: PluginAPI) => a.ai!.complete("x"), "ai:completions"],
  ] as const)(
    "with only %s the call fails with the %s capability error and sends nothing",
    async (cap, call, missing) => {
      const { env, api } = await apiWith([cap]);
      const text = `Plugin does not have ${missing} capability`;
      let outcome: unknown;
      try {
        outcome = call(api);
      } catch (error) {
        outcome = Promise.reject(error);
      }
      await expect(outcome).rejects.toThrow(text);
      expect(env.sent).toEqual([]);
      expect(env.extensions.getByPlugin("p").extensions).toEqual([]);
    },
  );

  it("turns failed reads into null or empty lists, but listNotes rejects", async () => {
    const { api } = await apiWith(["vault:read", "graph:read", "search:read", "frontmatter:read"]);
    await expect(api.vault!.getNote("x")).resolves.toBeNull();
    await expect(api.vault!.getNoteByTitle("x")).resolves.toBeNull();
    await expect(api.vault!.listFolders()).resolves.toEqual([]);
    await expect(api.vault!.listNotes()).rejects.toBe("Vault not opened");
    await expect(api.graph!.getNodes()).resolves.toEqual([]);
    await expect(api.graph!.getNeighbors("x")).resolves.toEqual([]);
    await expect(api.search!.query("x")).resolves.toEqual([]);
    await expect(api.frontmatter!.get("x")).resolves.toBeNull();
    await expect(api.frontmatter!.getProperties("x")).resolves.toEqual([]);
    await expect(api.frontmatter!.queryByTag("x")).resolves.toEqual([]);
  });

  it("reshapes notes, folders, graph and search answers", async () => {
    const note = {
      id: "n1",
      title: "One",
      content: "c",
      filePath: "a/one.md",
      contentHash: "h",
      createdAt: 1,
      updatedAt: 2,
      wordCount: 1,
      noteType: "note" as const,
      domains: [],
      aliases: [],
    };
    const dir = (path: string, children: unknown[] = []) => ({
      name: path,
      path,
      isDirectory: true,
      children,
    });
    const file = (path: string) => ({ name: path, path, isDirectory: false, children: [] });
    const { api } = await apiWith(["vault:read", "graph:read", "search:read"], {
      getNote: async () => note,
      getFileTree: (async () =>
        dir("", [
          dir("a", [dir("a/b"), file("a/x.md")]),
          file("r.md"),
          dir("c"),
        ])) as ApiCommands["getFileTree"],
      getGraphData: async () => ({
        nodes: [{ id: "n1", label: "One", noteType: "hub", linkCount: 3, domains: [] }],
        edges: [{ source: "n1", target: "n2", relation: "links_to" as const }],
      }),
      searchNotes: async (_q, limit) => [
        { noteId: "n1", title: "One", snippet: `limit ${limit}`, score: 1.5 },
      ],
    });
    await expect(api.vault!.getNote("n1")).resolves.toEqual({
      id: "n1",
      title: "One",
      content: "c",
      path: "a/one.md",
      createdAt: 1,
      modifiedAt: 2,
    });
    await expect(api.vault!.listFolders()).resolves.toEqual(["", "a", "a/b", "c"]);
    await expect(api.graph!.getNodes()).resolves.toEqual([
      { id: "n1", label: "One", type: "hub", linkCount: 3 },
    ]);
    await expect(api.graph!.getEdges()).resolves.toEqual([
      { id: "n1-n2", sourceId: "n1", targetId: "n2", relation: "links_to" },
    ]);
    await expect(api.search!.query("q", { limit: 4 })).resolves.toEqual([
      { noteId: "n1", title: "One", snippet: "limit 4", score: 1.5 },
    ]);
  });

  it("vault writes refresh the vault's mirror and pass command errors on", async () => {
    const { env, api } = await apiWith(["vault:write"], {
      createNote: (async (title: string) => ({
        id: `id-${title}`,
      })) as unknown as ApiCommands["createNote"],
      updateNote: async () => {
        throw "IO error: disk full";
      },
    });
    await expect(api.vault!.createNote("T", "body")).resolves.toBe("id-T");
    expect(env.workspace.vaultChanged).toHaveBeenCalledTimes(1);
    await expect(api.vault!.updateNote("i", "x")).rejects.toBe("IO error: disk full");
    expect(env.workspace.vaultChanged).toHaveBeenCalledTimes(1);
  });

  it("frontmatter reads default to the active tab's note; with none they send nothing", async () => {
    const asked: string[] = [];
    const { env, api } = await apiWith(["frontmatter:read", "editor:read"], {
      getFrontmatter: async (id) => {
        asked.push(id);
        return {
          raw: "a: 1",
          properties: { a: { type: "number", value: 1 } },
          aliases: [],
          tags: ["t"],
        };
      },
    });
    await expect(api.frontmatter!.get()).resolves.toBeNull();
    await expect(api.frontmatter!.getProperty("a")).resolves.toBeNull();
    await expect(api.frontmatter!.getProperties()).resolves.toEqual([]);
    expect(env.sent).toEqual([]);
    env.setActive({ noteId: "active", content: "text" });
    expect([api.editor!.getActiveNoteId(), api.editor!.getActiveContent()]).toEqual([
      "active",
      "text",
    ]);
    await expect(api.frontmatter!.get()).resolves.toMatchObject({ tags: ["t"] });
    expect(asked).toEqual(["active"]);
  });

  it("normalises property values and stored property rows", async () => {
    const row = (valueType: string, cols: Record<string, unknown>) => ({
      noteId: "n",
      key: valueType,
      valueText: null,
      valueNumber: null,
      valueBoolean: null,
      valueDate: null,
      valueType,
      ...cols,
    });
    const { api } = await apiWith(["frontmatter:read"], {
      getProperty: (async () => ({
        type: "array",
        value: [
          { type: "link", value: "A" },
          { type: "weird", value: 5 },
          { type: "object", value: { k: { type: "mystery", value: true } } },
        ],
      })) as unknown as ApiCommands["getProperty"],
      getProperties: (async () => [
        row("string", { valueText: "s" }),
        row("number", { valueNumber: 2.5 }),
        row("boolean", { valueBoolean: 0 }),
        row("date", { valueText: "2024-01-02", valueDate: 1704153600 }),
        row("array", { valueText: '[{"type":"string","value":"x"}]' }),
        row("object", { valueText: "not json" }),
      ]) as ApiCommands["getProperties"],
    });
    await expect(api.frontmatter!.getProperty("k", "n")).resolves.toEqual({
      type: "array",
      value: [
        { type: "link", value: "A" },
        { type: "string", value: "5" },
        { type: "object", value: { k: { type: "string", value: "true" } } },
      ],
    });
    await expect(api.frontmatter!.getProperties("n")).resolves.toEqual([
      { key: "string", value: { type: "string", value: "s" } },
      { key: "number", value: { type: "number", value: 2.5 } },
      { key: "boolean", value: { type: "boolean", value: false } },
      { key: "date", value: { type: "date", value: "2024-01-02" } },
      { key: "array", value: { type: "array", value: [{ type: "string", value: "x" }] } },
      { key: "object", value: { type: "string", value: "not json" } },
    ]);
  });

  it("notifications and graph requests go out on the bus; the stubs only warn", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { env, api } = await apiWith(["graph:write", "editor:write", "ui:commands"]);
    const seen: unknown[] = [];
    for (const e of ["plugin:notification", "graph:focus-node", "graph:set-layout"]) {
      env.bus.on(e, (p) => void seen.push([e, p]));
    }
    api.ui.showNotification("Saved");
    api.ui.showNotification("Oops", "error");
    api.graph!.focusNode("n1");
    api.graph!.setLayout("radial");
    api.ui.showModal();
    api.editor!.insertText("x");
    await Promise.resolve();
    expect(seen).toEqual([
      ["plugin:notification", { message: "Saved", type: "info" }],
      ["plugin:notification", { message: "Oops", type: "error" }],
      ["graph:focus-node", { nodeId: "n1" }],
      ["graph:set-layout", { layout: "radial" }],
    ]);
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      "[PluginAPI] Modal system not yet implemented",
      "[PluginAPI] insertText not yet implemented",
    ]);
  });
});
