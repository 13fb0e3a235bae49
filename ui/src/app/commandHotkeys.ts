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

function matchingCommand(
  event: KeyPress,
  commands: readonly PluginCommand[],
  overrides: Readonly<Record<string, string>>,
  admits: (command: PluginCommand) => boolean,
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
    const found = commands.find((command) => rule(command) && admits(command));
    if (found !== undefined) return found;
  }
  return undefined;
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
  return matchingCommand(event, commands, overrides, isEnabled);
}

/**
 * Whether the press is one of the page's fixed shortcuts (a command with `hotkeyIgnores`) whose
 * command cannot run now: the page still keeps the key, so Mod-w with no tab open never closes
 * the browser's tab and Mod-s never opens its save dialog.
 */
export function isHeldFixedShortcut(
  event: KeyPress,
  commands: readonly PluginCommand[],
  overrides: Readonly<Record<string, string>>,
): boolean {
  const fixed = (command: PluginCommand) => command.hotkeyIgnores !== undefined;
  return matchingCommand(event, commands, overrides, fixed) !== undefined;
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
    const commands = manager.getCommands();
    const command = commandForKey(event, commands, overrides());
    if (command === undefined) {
      if (isHeldFixedShortcut(event, commands, overrides())) event.preventDefault();
      return;
    }
    event.preventDefault();
    manager
      .executeCommand(command.id)
      .catch((error) => console.error(`[AppRoot] Command ${command.id} failed:`, error));
  };
  target.addEventListener("keydown", onKeyDown);
  return () => target.removeEventListener("keydown", onKeyDown);
}
