// The registered commands' hotkeys, as the user set them in the hotkey settings, acting on key
// presses beyond the root's fixed shortcuts. Only combinations with Mod or Alt act, so plain
// typing never runs a command.
import type { PluginCommand } from "../core/pluginTypes";
import { hotkeyFromEvent } from "../core/hotkeys";
import { currentHotkey } from "../workspace/settings/hotkeys";

// Key names used in hotkey texts, as the web view names the keys.
const KEY_NAMES: Readonly<Record<string, string>> = {
  left: "ArrowLeft",
  right: "ArrowRight",
  up: "ArrowUp",
  down: "ArrowDown",
  esc: "Escape",
  space: "Space",
};

const MODIFIERS = ["Mod", "Shift", "Alt"] as const;

// A hotkey text ("Mod-Shift-s", "Alt+Left") in the form a key press gives: modifiers in the
// order Mod, Shift, Alt, joined by "-", a one-character key lower-cased. Null for no key.
export function normalizeHotkey(text: string): string | null {
  if (text.trim() === "") return null;
  const pieces = text.split(/[-+]/);
  let key = pieces.pop() ?? "";
  // A trailing separator twice over is the minus or plus key itself ("Mod--").
  if (key === "" && pieces.at(-1) === "") {
    pieces.pop();
    key = text.at(-1) as string;
  }
  if (key === "") return null;
  const held = new Set(pieces.map((piece) => piece.toLowerCase()));
  const modifiers = MODIFIERS.filter(
    (name) =>
      held.has(name.toLowerCase()) || (name === "Mod" && (held.has("ctrl") || held.has("cmd"))),
  );
  const named = KEY_NAMES[key.toLowerCase()] ?? key;
  return [...modifiers, named.length === 1 ? named.toLowerCase() : named].join("-");
}

type KeyPress = Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">;

// The enabled command whose current hotkey is the pressed combination.
export function commandForKey(
  event: KeyPress,
  commands: readonly PluginCommand[],
  overrides: Readonly<Record<string, string>>,
): PluginCommand | undefined {
  if (!event.metaKey && !event.ctrlKey && !event.altKey) return undefined;
  const pressed = hotkeyFromEvent(event);
  if (pressed === null) return undefined;
  return commands.find((command) => {
    if (normalizeHotkey(currentHotkey(command.id, command.hotkey, overrides)) !== pressed)
      return false;
    try {
      return command.checkEnabled?.() !== false;
    } catch (error) {
      console.error("[AppRoot] Enablement test failed:", error);
      return false;
    }
  });
}
