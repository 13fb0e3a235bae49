/** The nine accent colours as round swatches; the current one is ringed. */
import { For, type JSX } from "solid-js";
import { ACCENT_COLOR_PRESETS, useSettingsStore } from "../../core/settingsStore";

export function AccentSwatches(props: { size?: number }): JSX.Element {
  const settingsStore = useSettingsStore();
  const current = () => settingsStore.state.accentColor.toLowerCase();
  return (
    <div class="accent-swatches" role="radiogroup" aria-label="Accent color">
      <For each={ACCENT_COLOR_PRESETS}>
        {(preset) => (
          <button
            type="button"
            class="accent-swatch"
            classList={{ selected: current() === preset.value.toLowerCase() }}
            role="radio"
            aria-checked={current() === preset.value.toLowerCase()}
            title={preset.name}
            style={{
              "background-color": preset.value,
              width: `${props.size ?? 20}px`,
              height: `${props.size ?? 20}px`,
            }}
            onClick={() => settingsStore.set("accentColor", preset.value)}
          />
        )}
      </For>
    </div>
  );
}
