import { beforeAll, describe, expect, it } from "vitest";
import type { PluginCommand } from "../core/pluginTypes";
import { EventBus } from "../core/eventBus";
import { createExtensionRegistry } from "../core/extensionRegistry";
import type { ApiCommands } from "../core/pluginApi";
import { createPluginManager } from "../core/pluginManager";
import { ServiceRegistry } from "../core/serviceRegistry";
import type { EditorStore } from "../stores/editorStore";
import { startCommandPlugins } from "../testing/commandKeys";
import { commandForKey, isHeldFixedShortcut } from "./commandHotkeys";

describe("commands by key press", () => {
  const command = (id: string, hotkey?: string, enabled = true): PluginCommand => ({
    id,
    name: id,
    hotkey,
    callback: () => {},
    checkEnabled: () => enabled,
  });
  const commands = [
    command("core-commands:save-all", "Mod-Shift-s"),
    command("core-breadcrumb:breadcrumb:go-back", "Alt+Left"),
    command("core-graph:toggle-graph", "Mod-Shift-g"),
    command("core-breadcrumb:breadcrumb:go-forward", "Alt+Right", false),
    command("plain", "F2"),
  ];
  const press = (key: string, mods: Partial<KeyboardEvent> = {}) => ({
    key,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });

  it.each([
    ["Ctrl+Shift+S", press("S", { ctrlKey: true, shiftKey: true }), {}, "core-commands:save-all"],
    ["Cmd+Shift+G", press("G", { metaKey: true, shiftKey: true }), {}, "core-graph:toggle-graph"],
    [
      "Alt+ArrowLeft",
      press("ArrowLeft", { altKey: true }),
      {},
      "core-breadcrumb:breadcrumb:go-back",
    ],
    ["a disabled command", press("ArrowRight", { altKey: true }), {}, undefined],
    ["a key without Mod or Alt", press("F2"), {}, undefined],
    [
      "the old key after an override",
      press("S", { ctrlKey: true, shiftKey: true }),
      { "core-commands:save-all": "Mod-Alt-s" },
      undefined,
    ],
    [
      "the overriding key",
      press("s", { ctrlKey: true, altKey: true }),
      { "core-commands:save-all": "Mod-Alt-s" },
      "core-commands:save-all",
    ],
    [
      "a cleared hotkey",
      press("G", { ctrlKey: true, shiftKey: true }),
      { "core-graph:toggle-graph": "" },
      undefined,
    ],
  ])("%s", (_name, event, overrides, expected) => {
    expect(commandForKey(event, commands, overrides)?.id).toBe(expected);
  });
});

describe("the page's shortcuts in the registry", () => {
  // No tab is open: the commands that need one are disabled.
  const editorStore = { getActiveTab: () => undefined, state: { tabs: [] } };
  const app = {
    pluginManager: createPluginManager({
      storage: null,
      bus: new EventBus(),
      services: new ServiceRegistry(),
      extensions: createExtensionRegistry(),
      commands: {} as ApiCommands,
      workspace: { activeTab: () => null, vaultChanged: () => {} },
    }),
    editorStore: editorStore as unknown as EditorStore,
    closeQuestions: { ask: async () => false },
  };
  beforeAll(() => startCommandPlugins(app));
  const press = (key: string, mods: Partial<KeyboardEvent> = {}) => ({
    key,
    metaKey: false,
    ctrlKey: true,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  const run = (event: ReturnType<typeof press>, overrides: Record<string, string> = {}) =>
    commandForKey(event, app.pluginManager.getCommands(), overrides)?.id;

  // Shift held changes a letter, so the letter shortcuts do not take it; Alt held does not
  // matter to them. The reading-view switch takes both, the sidebar's backslash neither.
  it.each([
    ["Mod-k", press("k"), "core-commands:open-command-palette"],
    ["Mod-Alt-k", press("k", { altKey: true }), "core-commands:open-command-palette"],
    ["Mod-Shift-k", press("K", { shiftKey: true }), undefined],
    ["Cmd-o", press("o", { ctrlKey: false, metaKey: true }), "core-search:open"],
    ["Mod-Alt-s", press("s", { altKey: true }), "core-commands:save"],
    ["Mod-Shift-s", press("S", { shiftKey: true }), "core-commands:save-all"],
    ["Mod-n", press("n"), "core-commands:new-note"],
    ["Mod-Alt-,", press(",", { altKey: true }), "core-commands:open-settings"],
    ["Mod-e", press("e"), "core-commands:toggle-view-mode"],
    [
      "Mod-Shift-Alt-e",
      press("E", { shiftKey: true, altKey: true }),
      "core-commands:toggle-view-mode",
    ],
    ["Mod-\\", press("\\"), "core-commands:show-hide-sidebar"],
    ["Mod-Alt-\\", press("\\", { altKey: true }), undefined],
    ["Mod-b", press("b"), "core-commands:toggle-sidebar"],
  ])("%s", (_name, event, expected) => {
    expect(run(event)).toBe(expected);
  });

  it("holds a changed shortcut to its new keys exactly", () => {
    const overrides = { "core-commands:save": "Mod-Shift-x" };
    expect(run(press("s"), overrides)).toBeUndefined();
    expect(run(press("s", { altKey: true }), overrides)).toBeUndefined();
    expect(run(press("X", { shiftKey: true }), overrides)).toBe("core-commands:save");
    expect(run(press("X", { shiftKey: true, altKey: true }), overrides)).toBeUndefined();
  });

  it("keeps a fixed shortcut's key from the browser while its command cannot run", () => {
    const commands = app.pluginManager.getCommands();
    expect(run(press("w"))).toBeUndefined();
    expect(isHeldFixedShortcut(press("w"), commands, {})).toBe(true);
    expect(isHeldFixedShortcut(press("w", { altKey: true }), commands, {})).toBe(true);
    expect(isHeldFixedShortcut(press("j"), commands, {})).toBe(false);
  });
});
