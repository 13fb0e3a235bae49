/** The building blocks of the settings sections: rows, headings, switches and lists. */
import { For, Show, type JSX } from "solid-js";
import { useSettingsStore, type AppSettings } from "../core/settingsStore";

export function SettingHeading(props: { children: JSX.Element }): JSX.Element {
  return <h3 class="setting-heading">{props.children}</h3>;
}

export function SettingRow(props: {
  title: string;
  description?: string;
  children: JSX.Element;
}): JSX.Element {
  return (
    <div class="setting-row">
      <div class="setting-info">
        <div class="setting-title">{props.title}</div>
        <Show when={props.description}>
          <div class="setting-description">{props.description}</div>
        </Show>
      </div>
      <div class="setting-control">{props.children}</div>
    </div>
  );
}

export function Switch(props: {
  checked: boolean;
  onChange: () => void;
  label: string;
  disabled?: boolean;
}): JSX.Element {
  return (
    <button
      type="button"
      class="switch"
      role="switch"
      aria-checked={props.checked}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={() => props.onChange()}
    />
  );
}

export interface SelectOption {
  label: string;
  value: string;
}

/** A list; a current value that none of the options has is shown as its own entry. */
export function Select(props: {
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  label: string;
}): JSX.Element {
  const options = () =>
    props.options.some((option) => option.value === props.value)
      ? props.options
      : [...props.options, { label: "Custom", value: props.value }];
  return (
    <select
      class="field"
      aria-label={props.label}
      value={props.value}
      onChange={(event) => props.onChange(event.currentTarget.value)}
    >
      <For each={options()}>
        {(option) => (
          <option value={option.value} selected={option.value === props.value}>
            {option.label}
          </option>
        )}
      </For>
    </select>
  );
}

/** The names of the settings that are on or off. */
export type BooleanKey = {
  [K in keyof AppSettings]: AppSettings[K] extends boolean ? K : never;
}[keyof AppSettings];

/** A switch row over one of the settings that are on or off. */
export function SettingSwitch(props: {
  key: BooleanKey;
  title: string;
  description?: string;
}): JSX.Element {
  const settingsStore = useSettingsStore();
  return (
    <SettingRow title={props.title} description={props.description}>
      <Switch
        checked={settingsStore.state[props.key] === true}
        label={props.title}
        onChange={() => settingsStore.toggle(props.key)}
      />
    </SettingRow>
  );
}
