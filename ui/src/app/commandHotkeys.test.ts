import { describe, expect, it } from "vitest";
import type { PluginCommand } from "../core/pluginTypes";
import { commandForKey } from "./commandHotkeys";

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
