/**
 * The rules of the hotkey settings: a command's current combination, its conflicts, what a
 * recorded combination stores, and the hotkeys the plugins registered (the defaults), which
 * the registry itself forgets once a command's hotkey is changed.
 */
import { createEffect, createRoot, untrack } from "solid-js";
import type { PluginCommand } from "../../core/pluginTypes";
import { useAppServices } from "../../core/serviceContext";

export type Overrides = Readonly<Record<string, string>>;

/** The override when there is one (an empty one included), else the default, else "". */
export function currentHotkey(
  commandId: string,
  defaultHotkey: string | undefined,
  overrides: Overrides,
): string {
  // Read the entry itself first: a reactive record tracks reads, not own-key checks.
  const override = overrides[commandId];
  if (typeof override === "string" && Object.hasOwn(overrides, commandId)) return override;
  return defaultHotkey ?? "";
}

/**
 * The name of the command that a non-empty combination collides with: one whose override
 * equals it (its id when it is no longer registered), else one without an override whose
 * registered hotkey equals it. Null without a conflict.
 */
export function findHotkeyConflict(
  commandId: string,
  hotkey: string,
  commands: readonly Pick<PluginCommand, "id" | "name">[],
  overrides: Overrides,
  defaultOf: (commandId: string) => string | undefined,
): string | null {
  if (hotkey === "") return null;
  const nameOf = (id: string) => commands.find((command) => command.id === id)?.name ?? id;
  for (const [id, combination] of Object.entries(overrides)) {
    if (id !== commandId && combination === hotkey) return nameOf(id);
  }
  for (const command of commands) {
    if (command.id === commandId || Object.hasOwn(overrides, command.id)) continue;
    if (defaultOf(command.id) === hotkey) return command.name;
  }
  return null;
}

/**
 * What recording a combination stores: nothing for the default (an override is removed), an
 * override otherwise — an empty one for a cleared command that has a default hotkey.
 */
export function overrideForRecorded(
  hotkey: string,
  defaultHotkey: string | undefined,
): { kind: "remove" } | { kind: "set"; hotkey: string } {
  return hotkey === (defaultHotkey ?? "") ? { kind: "remove" } : { kind: "set", hotkey };
}

/**
 * Remembers each command's registered hotkey. A change made through `assign` (or one that
 * puts a command on its stored override) is not a registration; any other hotkey seen in the
 * registry is, also when a plugin registers its commands again after being re-enabled. A
 * command that registers while the user has an override for it is given that override through
 * `apply`, so that every list of commands shows the user's combination, also after a reload.
 */
export function createHotkeyDefaults(
  commands: () => readonly PluginCommand[],
  overrideOf: (commandId: string) => string | undefined,
  apply?: (commandId: string, hotkey: string) => void,
) {
  const defaults = new Map<string, string | undefined>();
  const assigned = new Map<string, string>();
  // Only a change of the registry is news; the settings change on every recorded hotkey.
  const storedOverride = (commandId: string) => untrack(() => overrideOf(commandId));

  function observe(list: readonly PluginCommand[]): [string, string][] {
    const toApply: [string, string][] = [];
    for (const command of list) {
      const hotkey = command.hotkey ?? "";
      if (defaults.has(command.id)) {
        if (assigned.get(command.id) === hotkey) continue;
        if (!assigned.has(command.id) && storedOverride(command.id) === hotkey) continue;
      }
      defaults.set(command.id, command.hotkey || undefined);
      assigned.delete(command.id);
      const override = storedOverride(command.id);
      if (apply && override !== undefined && override !== hotkey) {
        assigned.set(command.id, override);
        toApply.push([command.id, override]);
      }
    }
    return toApply;
  }

  createRoot(() =>
    createEffect(() => {
      for (const [commandId, hotkey] of observe(commands())) apply?.(commandId, hotkey);
    }),
  );

  return {
    /** The hotkey the command was registered with, if any. */
    defaultOf(commandId: string): string | undefined {
      if (!defaults.has(commandId)) observe(commands());
      return defaults.get(commandId);
    },
    /** Records that the registry is about to hold `hotkey` for the command by a user's change. */
    assign(commandId: string, hotkey: string): void {
      if (!defaults.has(commandId)) observe(commands());
      assigned.set(commandId, hotkey);
    },
  };
}

export type HotkeyDefaults = ReturnType<typeof createHotkeyDefaults>;

export const useHotkeyDefaults = (): HotkeyDefaults => useAppServices().hotkeyDefaults;
