import { describe, expect, it } from "vitest";
import {
  formatHotkey,
  hotkeyFromEvent,
  isMacPlatform,
  normalizeHotkey,
  shortcutLabel,
} from "./hotkeys";

const press = (
  key: string,
  mods: { meta?: boolean; ctrl?: boolean; shift?: boolean; alt?: boolean } = {},
) => ({
  key,
  metaKey: mods.meta ?? false,
  ctrlKey: mods.ctrl ?? false,
  shiftKey: mods.shift ?? false,
  altKey: mods.alt ?? false,
});

describe("hotkeyFromEvent", () => {
  it.each([
    ["Command, Shift and K", press("K", { meta: true, shift: true }), "Mod-Shift-k"],
    ["Control and s", press("s", { ctrl: true }), "Mod-s"],
    ["Shift and A", press("A", { shift: true }), "Shift-a"],
    [
      "every modifier in order",
      press("x", { alt: true, shift: true, ctrl: true }),
      "Mod-Shift-Alt-x",
    ],
    ["the space bar", press(" ", { ctrl: true }), "Mod-Space"],
    ["a named key", press("ArrowLeft", { alt: true }), "Alt-ArrowLeft"],
    ["Backspace with Command", press("Backspace", { meta: true }), "Mod-Backspace"],
    ["Shift alone", press("Shift", { shift: true }), null],
    ["Control alone", press("Control", { ctrl: true }), null],
    ["Meta alone", press("Meta", { meta: true }), null],
  ])("%s", (_case, event, expected) => {
    expect(hotkeyFromEvent(event)).toBe(expected);
  });
});

describe("hotkey texts", () => {
  it.each([
    ["Mod-Shift-s", "Mod-Shift-s"],
    ["Mod-,", "Mod-,"],
    ["Alt+Left", "Alt-ArrowLeft"],
    ["Alt+Right", "Alt-ArrowRight"],
    ["Ctrl+Shift+G", "Mod-Shift-g"],
    ["Shift-Mod-k", "Mod-Shift-k"],
    ["Mod--", "Mod--"],
    ["", null],
  ])("%j reads as %j", (text, expected) => {
    expect(normalizeHotkey(text)).toBe(expected);
  });
});

describe("display forms", () => {
  it.each([
    ["Mod-Shift-s", "MacIntel", "Cmd+Shift+S", "⌘⇧S"],
    ["Mod-Shift-s", "Linux x86_64", "Ctrl+Shift+S", "Ctrl+Shift+S"],
    ["Mod-e", "Linux x86_64", "Ctrl+E", "Ctrl+E"],
    ["Mod-e", "macintosh", "Cmd+E", "⌘E"],
    ["Shift-a", "Win32", "Shift+A", "Shift+A"],
    ["Mod-,", "Linux", "Ctrl+,", "Ctrl+,"],
    ["Mod--", "Linux", "Ctrl+-", "Ctrl+-"],
    ["Mod-Backspace", "Linux", "Ctrl+Backspace", "Ctrl+Backspace"],
    ["Alt+Left", "MacIntel", "Alt+Left", "ALT+LEFT"],
    ["", "Linux", "", ""],
  ])("%s on %s", (hotkey, platform, display, label) => {
    expect(formatHotkey(hotkey, platform)).toBe(display);
    expect(shortcutLabel(hotkey, platform)).toBe(label);
  });

  it("reads the platform name without regard to case", () => {
    expect([isMacPlatform("MacIntel"), isMacPlatform("iMAC"), isMacPlatform("Linux")]).toEqual([
      true,
      true,
      false,
    ]);
  });
});
