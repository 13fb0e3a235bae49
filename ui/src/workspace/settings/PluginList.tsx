/**
 * The plugins section: a card per plugin with its state and a switch, filtered by state, and
 * each plugin's settings form below its card.
 */
import { createSignal, For, Show, type JSX } from "solid-js";
import { usePluginManager, type PluginManager } from "../../core/pluginManager";
import type { PluginRecord, PluginSettingDeclaration, PluginState } from "../../core/pluginTypes";
import { en, translate } from "../../i18n";
import { Icon } from "../../shared/Icon";
import { Switch } from "../../shared/settingControls";
import { HotkeyRecorder } from "./HotkeyRecorder";

export type PluginFilter = "all" | "enabled" | "disabled";

export const STATE_LABELS: Record<PluginState, string> = {
  enabled: "Enabled",
  disabled: "Disabled",
  loading: "Loading...",
  error: "Error",
  loaded: "Loaded",
  unloaded: "Not loaded",
};

export function matchesFilter(state: PluginState, filter: PluginFilter): boolean {
  if (filter === "all") return true;
  return filter === "enabled" ? state === "enabled" : state !== "enabled";
}

/** A number field's entry: null for empty or unreadable input, else clamped to min and max. */
export function clampNumberInput(text: string, min?: number, max?: number): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  let result = value;
  if (min !== undefined && result < min) result = min;
  if (max !== undefined && result > max) result = max;
  return result;
}

async function toggle(pluginManager: PluginManager, record: PluginRecord): Promise<void> {
  const action = record.state === "enabled" ? "disable" : "enable";
  try {
    await pluginManager[action](record.manifest.id);
  } catch (error) {
    console.error(`[PluginList] Failed to ${action} plugin:`, error);
  }
}

export function PluginList(): JSX.Element {
  const pluginManager = usePluginManager();
  const [filter, setFilter] = createSignal<PluginFilter>("all");
  const [expanded, setExpanded] = createSignal<string | null>(null);

  const all = () => pluginManager.getAllPlugins();
  const shown = () => all().filter((record) => matchesFilter(record.state, filter()));
  const enabledCount = () => all().filter((record) => record.state === "enabled").length;

  const filters: { value: PluginFilter; label: string }[] = [
    { value: "all", label: "All" },
    { value: "enabled", label: "Enabled" },
    { value: "disabled", label: "Disabled" },
  ];

  return (
    <div class="plugin-list">
      <div class="plugin-list-header">
        <span class="plugin-count">
          {enabledCount()} of {all().length} plugins enabled
        </span>
        <div class="segmented" role="tablist">
          <For each={filters}>
            {(item) => (
              <button
                type="button"
                role="tab"
                class="segmented-item"
                classList={{ active: filter() === item.value }}
                aria-selected={filter() === item.value}
                onClick={() => setFilter(item.value)}
              >
                {item.label}
              </button>
            )}
          </For>
        </div>
      </div>

      <Show
        when={shown().length > 0}
        fallback={
          <div class="empty-state">
            <div class="empty-state-title">No plugins found</div>
            <div>
              {filter() !== "all"
                ? "Try changing the filter"
                : "Plugins will appear here once installed"}
            </div>
          </div>
        }
      >
        <div class="plugin-cards">
          <For each={shown()}>
            {(record) => (
              <PluginCard
                record={record}
                expanded={expanded() === record.manifest.id}
                onToggleSettings={() =>
                  setExpanded((id) => (id === record.manifest.id ? null : record.manifest.id))
                }
              />
            )}
          </For>
        </div>
      </Show>

      <div class="tip-box">
        <Icon name="info" size={15} />
        <div>
          <strong>Core plugins</strong>
          <p>{translate(en, "settings.plugins.corePluginsDescription")}</p>
        </div>
      </div>
    </div>
  );
}

function PluginCard(props: {
  record: PluginRecord;
  expanded: boolean;
  onToggleSettings: () => void;
}): JSX.Element {
  const pluginManager = usePluginManager();
  const manifest = () => props.record.manifest;
  const state = () => props.record.state;
  const hasSettings = () => (manifest().settings?.length ?? 0) > 0;
  return (
    <div class="plugin-card" classList={{ expanded: props.expanded }}>
      <div class="plugin-card-main">
        <div class="plugin-icon" classList={{ active: state() === "enabled" }}>
          <Icon name="puzzle" size={18} />
        </div>
        <div class="plugin-info">
          <div class="plugin-title">
            <span class="plugin-name">{manifest().name}</span>
            <span class="plugin-version">v{manifest().version}</span>
            <span class={`plugin-state plugin-state-${state()}`}>{STATE_LABELS[state()]}</span>
          </div>
          <Show when={manifest().author}>
            <div class="plugin-author">by {manifest().author}</div>
          </Show>
          <Show when={manifest().description}>
            <div class="plugin-description">{manifest().description}</div>
          </Show>
          <Show when={state() === "error" && props.record.error}>
            <div class="plugin-error">{props.record.error}</div>
          </Show>
        </div>
        <div class="plugin-actions">
          <Show when={hasSettings()}>
            <button
              type="button"
              class="icon-button"
              classList={{ active: props.expanded }}
              title="Plugin settings"
              aria-expanded={props.expanded}
              onClick={() => props.onToggleSettings()}
            >
              <Icon name="settings" size={15} />
            </button>
          </Show>
          <Switch
            checked={state() === "enabled"}
            disabled={state() === "loading"}
            label={`Enable ${manifest().name}`}
            onChange={() => void toggle(pluginManager, props.record)}
          />
        </div>
      </div>
      <Show when={props.expanded && hasSettings()}>
        <PluginSettingsForm pluginId={manifest().id} settings={manifest().settings ?? []} />
      </Show>
    </div>
  );
}

function PluginSettingsForm(props: {
  pluginId: string;
  settings: readonly PluginSettingDeclaration[];
}): JSX.Element {
  const pluginManager = usePluginManager();
  const stored = () => pluginManager.getPluginSettings(props.pluginId);
  const valueOf = (setting: PluginSettingDeclaration): unknown =>
    Object.hasOwn(stored(), setting.key) ? stored()[setting.key] : setting.default;
  const write = (key: string, value: unknown) =>
    pluginManager.setPluginSettings(props.pluginId, { ...stored(), [key]: value });

  return (
    <div class="plugin-settings">
      <For each={props.settings}>
        {(setting) => (
          <div class="setting-row">
            <div class="setting-info">
              <div class="setting-title">{setting.name}</div>
              <Show when={setting.description}>
                <div class="setting-description">{setting.description}</div>
              </Show>
            </div>
            <div class="setting-control">
              <SettingControl
                setting={setting}
                value={valueOf(setting)}
                onChange={(value) => write(setting.key, value)}
              />
            </div>
          </div>
        )}
      </For>
    </div>
  );
}

function SettingControl(props: {
  setting: PluginSettingDeclaration;
  value: unknown;
  onChange: (value: unknown) => void;
}): JSX.Element {
  const setting = props.setting;
  const text = () => (typeof props.value === "string" ? props.value : "");
  switch (setting.type) {
    case "boolean":
      return (
        <Switch
          checked={props.value === true}
          label={setting.name}
          onChange={() => props.onChange(props.value !== true)}
        />
      );
    case "string":
      return (
        <input
          class="field"
          type="text"
          value={text()}
          placeholder={setting.placeholder ?? ""}
          onInput={(event) => props.onChange(event.currentTarget.value)}
        />
      );
    case "number": {
      const shown = () => (typeof props.value === "number" ? String(props.value) : "");
      return (
        <input
          class="field field-number"
          type="number"
          min={setting.min}
          max={setting.max}
          value={shown()}
          onChange={(event) => {
            const field = event.currentTarget;
            const value = clampNumberInput(field.value, setting.min, setting.max);
            if (value !== null) props.onChange(value);
            field.value = value === null ? shown() : String(value);
          }}
        />
      );
    }
    case "select":
      return (
        <select
          class="field"
          value={String(props.value ?? "")}
          onChange={(event) => props.onChange(event.currentTarget.value)}
        >
          <For each={setting.options}>
            {(option) => (
              <option value={option.value} selected={option.value === props.value}>
                {option.label}
              </option>
            )}
          </For>
        </select>
      );
    case "hotkey":
      return <HotkeyRecorder value={text()} onChange={(hotkey) => props.onChange(hotkey)} />;
    case "color":
      return (
        <input
          class="color-input"
          type="color"
          value={text() || "#000000"}
          onInput={(event) => props.onChange(event.currentTarget.value)}
        />
      );
    default:
      return <span class="setting-unknown">Unknown type</span>;
  }
}
