// The one table of the page's keyboard shortcuts: the registered commands' hotkeys, as the user
// set them in the hotkey settings. Only combinations with Mod or Alt act, so plain typing never
// runs a command.
import type { PluginCommand } from "../core/pluginTypes";
import type { PluginManager } from "../core/pluginManager";
import { hotkeyFromEvent, hotkeyMatches, hotkeyWithout } from "../core/hotkeys";
import { currentHotkey, type Overrides } from "../workspace/settings/hotkeys";

type KeyPress = Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">;

function isEnabled(command: PluginCommand): boolean {
  try {
    return command.checkEnabled?.() !== false;
  } catch (error) {
    console.error("[AppRoot] Enablement test failed:", error);
    return false;
  }
}

/**
 * The enabled command that the pressed combination runs: one the user bound to it in the hotkey
 * settings, else one whose current hotkey it is, else one whose registered hotkey it is but for
 * modifiers that command lets a press add.
 */
export function commandForKey(
  event: KeyPress,
  commands: readonly PluginCommand[],
  overrides: Readonly<Record<string, string>>,
): PluginCommand | undefined {
  if (!event.metaKey && !event.ctrlKey && !event.altKey) return undefined;
  const pressed = hotkeyFromEvent(event);
  if (pressed === null) return undefined;
  const bound = (command: PluginCommand) =>
    hotkeyMatches(pressed, currentHotkey(command.id, command.hotkey, overrides));
  const rules: ((command: PluginCommand) => boolean)[] = [
    (command) => Object.hasOwn(overrides, command.id) && bound(command),
    bound,
    (command) =>
      command.hotkey !== undefined &&
      command.hotkeyIgnores !== undefined &&
      !Object.hasOwn(overrides, command.id) &&
      hotkeyMatches(hotkeyWithout(pressed, command.hotkeyIgnores), command.hotkey),
  ];
  for (const rule of rules) {
    const found = commands.find((command) => rule(command) && isEnabled(command));
    if (found !== undefined) return found;
  }
  return undefined;
}

/**
 * Runs, for each key press on the window that no layer took (a hotkey recorder, an editor's
 * binding), the command whose hotkey it is; answers the function that stops listening.
 */
export function listenForCommandHotkeys(
  manager: Pick<PluginManager, "getCommands" | "executeCommand">,
  overrides: () => Overrides,
  target: Window = window,
): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.defaultPrevented) return;
    const command = commandForKey(event, manager.getCommands(), overrides());
    if (command === undefined) return;
    event.preventDefault();
    manager
      .executeCommand(command.id)
      .catch((error) => console.error(`[AppRoot] Command ${command.id} failed:`, error));
  };
  target.addEventListener("keydown", onKeyDown);
  return () => target.removeEventListener("keydown", onKeyDown);
}
