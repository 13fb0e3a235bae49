/** The hotkeys section: every registered command with its combination, conflicts and reset. */
import { createMemo, For, Show, type JSX } from "solid-js";
import { usePluginManager } from "../../core/pluginManager";
import { useSettingsStore } from "../../core/settingsStore";
import { Icon } from "../../shared/Icon";
import { HotkeyRecorder } from "./HotkeyRecorder";
import {
  currentHotkey,
  findHotkeyConflict,
  overrideForRecorded,
  useHotkeyDefaults,
} from "./hotkeys";

export function HotkeysSection(): JSX.Element {
  const pluginManager = usePluginManager();
  const settingsStore = useSettingsStore();
  const hotkeyDefaults = useHotkeyDefaults();

  /** Stores a recorded combination and gives the command its new hotkey. */
  function recordHotkey(commandId: string, hotkey: string): void {
    const change = overrideForRecorded(hotkey, hotkeyDefaults.defaultOf(commandId));
    if (change.kind === "remove") settingsStore.removeHotkeyOverride(commandId);
    else settingsStore.setHotkeyOverride(commandId, change.hotkey);
    hotkeyDefaults.assign(commandId, hotkey);
    pluginManager.updateCommandHotkey(commandId, hotkey);
  }

  function resetHotkey(commandId: string): void {
    const hotkey = hotkeyDefaults.defaultOf(commandId) ?? "";
    settingsStore.removeHotkeyOverride(commandId);
    hotkeyDefaults.assign(commandId, hotkey);
    pluginManager.updateCommandHotkey(commandId, hotkey);
  }
  const commands = () => pluginManager.getCommands();
  const overrides = () => settingsStore.state.hotkeyOverrides;

  // Rows are keyed by command id: a changed hotkey replaces the command's entry, and its row
  // (with the focused recorder) must stay.
  const ids = createMemo(() => commands().map((command) => command.id), undefined, {
    equals: (a, b) => a.length === b.length && a.every((id, i) => id === b[i]),
  });

  const Row = (props: { id: string }) => {
    const id = () => props.id;
    const command = () => commands().find((entry) => entry.id === props.id);
    const modified = () => typeof overrides()[id()] === "string";
    const hotkey = () => currentHotkey(id(), hotkeyDefaults.defaultOf(id()), overrides());
    const conflict = () =>
      findHotkeyConflict(id(), hotkey(), commands(), overrides(), hotkeyDefaults.defaultOf);
    return (
      <div class="hotkey-row" classList={{ conflicting: conflict() !== null }}>
        <div class="hotkey-info">
          <div class="hotkey-name">
            <span>{command()?.name ?? id()}</span>
            <Show when={modified()}>
              <span class="badge badge-accent">Modified</span>
            </Show>
          </div>
          <Show when={command()?.description}>
            {(description) => <div class="setting-description">{description()}</div>}
          </Show>
          <Show when={conflict()}>
            {(name) => <div class="hotkey-conflict">Conflicts with: {name()}</div>}
          </Show>
        </div>
        <div class="hotkey-controls">
          <Show when={modified()}>
            <button
              type="button"
              class="icon-button"
              title="Reset to default"
              onClick={() => resetHotkey(id())}
            >
              <Icon name="refresh" size={14} />
            </button>
          </Show>
          <HotkeyRecorder
            value={hotkey()}
            placeholder="—"
            conflict={conflict() !== null}
            conflictMessage={conflict() ? `Conflicts with: ${conflict()}` : undefined}
            onChange={(combination) => recordHotkey(id(), combination)}
          />
        </div>
      </div>
    );
  };

  return (
    <div class="hotkeys-section">
      <div class="section-intro">
        <h3 class="setting-heading">Command Hotkeys</h3>
        <p class="setting-description">
          Customize keyboard shortcuts for commands. Click a hotkey to change it, press Backspace to
          clear, or Escape to cancel.
        </p>
      </div>
      <Show
        when={commands().length > 0}
        fallback={
          <div class="empty-state">
            No commands registered. Enable some plugins to see available hotkeys.
          </div>
        }
      >
        <div class="hotkey-list">
          <For each={ids()}>{(commandId) => <Row id={commandId} />}</For>
        </div>
      </Show>
      <div class="tip-box">
        <Icon name="info" size={15} />
        <p>
          <strong>Tip:</strong> Click a hotkey to edit it. Press Backspace to remove a hotkey.
          Modified hotkeys show a "Modified" badge and can be reset using the refresh icon.
        </p>
      </div>
    </div>
  );
}
