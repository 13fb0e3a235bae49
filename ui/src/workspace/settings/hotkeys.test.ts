import { createSignal } from "solid-js";
import { describe, expect, it } from "vitest";
import type { PluginCommand } from "../../core/pluginTypes";
import {
  createHotkeyDefaults,
  currentHotkey,
  findHotkeyConflict,
  overrideForRecorded,
} from "./hotkeys";

const command = (id: string, hotkey?: string): PluginCommand => ({
  id,
  name: id.toUpperCase(),
  hotkey,
  callback: () => {},
});

describe("currentHotkey", () => {
  it.each([
    ["the override", { a: "Mod-j" }, "Mod-k", "Mod-j"],
    ["an empty override", { a: "" }, "Mod-k", ""],
    ["the default", {}, "Mod-k", "Mod-k"],
    ["nothing", {}, undefined, ""],
  ])("gives %s", (_case, overrides, defaultHotkey, expected) => {
    expect(currentHotkey("a", defaultHotkey, overrides)).toBe(expected);
  });
});

describe("findHotkeyConflict", () => {
  const commands = [command("a", "Mod-a"), command("b", "Mod-b"), command("c")];
  const defaults: Record<string, string | undefined> = { a: "Mod-a", b: "Mod-b" };
  const conflict = (id: string, hotkey: string, overrides: Record<string, string>) =>
    findHotkeyConflict(id, hotkey, commands, overrides, (cid) => defaults[cid]);

  it.each([
    ["the same override on two commands, first row", "a", "Mod-x", { a: "Mod-x", b: "Mod-x" }, "B"],
    [
      "the same override on two commands, second row",
      "b",
      "Mod-x",
      { a: "Mod-x", b: "Mod-x" },
      "A",
    ],
    ["a registered hotkey of a command without override", "c", "Mod-a", { c: "Mod-a" }, "A"],
    [
      "a registered hotkey that its command gave up",
      "c",
      "Mod-a",
      { c: "Mod-a", a: "Mod-q" },
      null,
    ],
    ["an override of a command no longer registered", "a", "Mod-z", { gone: "Mod-z" }, "gone"],
    ["the empty combination", "a", "", { a: "", b: "" }, null],
    ["its own registered hotkey", "a", "Mod-a", {}, null],
  ])("%s", (_case, id, hotkey, overrides, expected) => {
    expect(conflict(id, hotkey, overrides)).toBe(expected);
  });
});

describe("overrideForRecorded", () => {
  it.each([
    ["the default", "Mod-k", "Mod-k", { kind: "remove" }],
    ["another combination", "Mod-j", "Mod-k", { kind: "set", hotkey: "Mod-j" }],
    ["clearing a command with a default", "", "Mod-k", { kind: "set", hotkey: "" }],
    ["clearing a command without one", "", undefined, { kind: "remove" }],
  ])("%s", (_case, hotkey, defaultHotkey, expected) => {
    expect(overrideForRecorded(hotkey, defaultHotkey)).toEqual(expected);
  });
});

describe("createHotkeyDefaults", () => {
  function registry() {
    const [commands, setCommands] = createSignal<PluginCommand[]>([]);
    const overrides: Record<string, string> = {};
    const update = (id: string, hotkey: string) =>
      setCommands((list) => list.map((c) => (c.id === id ? { ...c, hotkey } : c)));
    const defaults = createHotkeyDefaults(commands, (id) => overrides[id], update);
    return { commands, setCommands, overrides, defaults, update };
  }

  it("keeps the registered hotkey through changes, also after a plugin registers again", () => {
    const r = registry();
    r.setCommands([command("save", "Mod-s"), command("plain")]);
    r.defaults.assign("save", "Mod-j");
    r.update("save", "Mod-j");
    expect(r.defaults.defaultOf("save")).toBe("Mod-s");
    expect(r.defaults.defaultOf("plain")).toBeUndefined();
    r.setCommands([command("save", "Mod-Shift-s")]);
    expect(r.defaults.defaultOf("save")).toBe("Mod-Shift-s");
  });

  it("does not take a stored override applied to the registry for the default", () => {
    const r = registry();
    r.setCommands([command("save", "Mod-s")]);
    r.overrides.save = "Mod-p";
    r.update("save", "Mod-p");
    expect(r.defaults.defaultOf("save")).toBe("Mod-s");
  });

  it("gives a command that registers the user's stored override, keeping the default", () => {
    const r = registry();
    r.overrides.save = "Mod-p";
    r.setCommands([command("save", "Mod-s"), command("other", "Mod-o")]);
    expect(r.commands().map((c) => c.hotkey)).toEqual(["Mod-p", "Mod-o"]);
    expect(r.defaults.defaultOf("save")).toBe("Mod-s");
    // Registered again when its plugin is enabled again: the override is applied again.
    r.setCommands([command("save", "Mod-s")]);
    expect(r.commands()[0].hotkey).toBe("Mod-p");
  });
});
