// The registered commands' hotkeys, as the user set them in the hotkey settings, acting on key
// presses beyond the root's fixed shortcuts. Only combinations with Mod or Alt act, so plain
// typing never runs a command.
import type { PluginCommand } from "../core/pluginTypes";
import { hotkeyFromEvent, hotkeyMatches } from "../core/hotkeys";
import { currentHotkey } from "../workspace/settings/hotkeys";

type KeyPress = Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">;

/** The enabled command whose current hotkey is the pressed combination. */
export function commandForKey(
  event: KeyPress,
  commands: readonly PluginCommand[],
  overrides: Readonly<Record<string, string>>,
): PluginCommand | undefined {
  if (!event.metaKey && !event.ctrlKey && !event.altKey) return undefined;
  const pressed = hotkeyFromEvent(event);
  if (pressed === null) return undefined;
  return commands.find((command) => {
    if (!hotkeyMatches(pressed, currentHotkey(command.id, command.hotkey, overrides))) return false;
    try {
      return command.checkEnabled?.() !== false;
    } catch (error) {
      console.error("[AppRoot] Enablement test failed:", error);
      return false;
    }
  });
}
