// The graph view's floating settings: filters, display and forces. Every control writes its
// setting at once; "Reset to defaults" restores the graph settings only.
import { createSignal, For, Show, type JSX } from "solid-js";
import { DEFAULT_SETTINGS, type AppSettings, type SettingsStore } from "../../core/settingsStore";
import { useGraphStores } from "./graphStores";

type BooleanKey = {
  [K in keyof AppSettings]: AppSettings[K] extends boolean ? K : never;
}[keyof AppSettings];
type NumberKey = {
  [K in keyof AppSettings]: AppSettings[K] extends number ? K : never;
}[keyof AppSettings];

interface SwitchControl {
  kind: "switch";
  key: BooleanKey;
  label: string;
}

interface SliderControl {
  kind: "slider";
  key: NumberKey;
  label: string;
  min: number;
  max: number;
  step: number;
  format: (value: number) => string;
}

type Control = SwitchControl | SliderControl;

const percent = (value: number) => `${Math.round(value * 100)}%`;
const plain = (value: number) => String(value);

export const GRAPH_SETTING_SECTIONS: { title: string; controls: Control[] }[] = [
  {
    title: "Filters",
    controls: [
      { kind: "switch", key: "graphShowOrphans", label: "Orphans" },
      { kind: "switch", key: "graphShowTags", label: "Tags" },
      { kind: "switch", key: "graphShowAttachments", label: "Attachments" },
      { kind: "switch", key: "graphExistingFilesOnly", label: "Existing files only" },
    ],
  },
  {
    title: "Display",
    controls: [
      { kind: "switch", key: "graphShowArrows", label: "Arrows" },
      {
        kind: "slider",
        key: "graphTextFadeThreshold",
        label: "Text fade threshold",
        min: 0,
        max: 1,
        step: 0.05,
        format: percent,
      },
      {
        kind: "slider",
        key: "graphNodeSize",
        label: "Node size",
        min: 1,
        max: 10,
        step: 1,
        format: plain,
      },
      {
        kind: "slider",
        key: "graphLinkThickness",
        label: "Link thickness",
        min: 1,
        max: 5,
        step: 0.5,
        format: plain,
      },
      { kind: "switch", key: "graphAnimate", label: "Animate" },
    ],
  },
  {
    title: "Forces",
    controls: [
      {
        kind: "slider",
        key: "graphCenterForce",
        label: "Center force",
        min: 0,
        max: 1,
        step: 0.05,
        format: percent,
      },
      {
        kind: "slider",
        key: "graphRepelForce",
        label: "Repel force",
        min: 0,
        max: 1,
        step: 0.05,
        format: percent,
      },
      {
        kind: "slider",
        key: "graphLinkForce",
        label: "Link force",
        min: 0,
        max: 1,
        step: 0.05,
        format: percent,
      },
      {
        kind: "slider",
        key: "graphLinkDistance",
        label: "Link distance",
        min: 50,
        max: 300,
        step: 10,
        format: (value) => `${value}px`,
      },
    ],
  },
];

export function resetGraphSettings(settingsStore: SettingsStore): void {
  for (const section of GRAPH_SETTING_SECTIONS) {
    for (const control of section.controls) {
      settingsStore.set(control.key, DEFAULT_SETTINGS[control.key]);
    }
  }
}

function SwitchRow(props: { control: SwitchControl }): JSX.Element {
  const { settingsStore } = useGraphStores();
  const checked = () => settingsStore.state[props.control.key];
  return (
    <label class="graph-settings-row">
      <span>{props.control.label}</span>
      <button
        type="button"
        role="switch"
        aria-checked={checked()}
        class="graph-switch"
        classList={{ on: checked() }}
        onClick={() => settingsStore.set(props.control.key, !checked())}
      >
        <span class="graph-switch-knob" />
      </button>
    </label>
  );
}

function SliderRow(props: { control: SliderControl }): JSX.Element {
  const { settingsStore } = useGraphStores();
  const value = () => settingsStore.state[props.control.key];
  return (
    <label class="graph-settings-row graph-settings-slider">
      <span class="graph-settings-slider-head">
        <span>{props.control.label}</span>
        <span class="graph-settings-value">{props.control.format(value())}</span>
      </span>
      <input
        type="range"
        min={props.control.min}
        max={props.control.max}
        step={props.control.step}
        value={value()}
        onInput={(event) => {
          const parsed = Number(event.currentTarget.value);
          if (Number.isFinite(parsed)) settingsStore.set(props.control.key, parsed);
        }}
      />
    </label>
  );
}

export function GraphSettingsPanel(props: { open: boolean; onClose: () => void }): JSX.Element {
  const { settingsStore } = useGraphStores();
  const [collapsed, setCollapsed] = createSignal<Record<string, boolean>>({});
  const toggleSection = (title: string) =>
    setCollapsed((current) => ({ ...current, [title]: !current[title] }));
  return (
    <Show when={props.open}>
      <div class="graph-settings" role="dialog" aria-label="Graph Settings">
        <div class="graph-settings-header">
          <span>Graph Settings</span>
          <button
            type="button"
            class="graph-icon-button"
            title="Close"
            onClick={() => props.onClose()}
          >
            ×
          </button>
        </div>
        <div class="graph-settings-body">
          <For each={GRAPH_SETTING_SECTIONS}>
            {(section) => (
              <section class="graph-settings-section">
                <button
                  type="button"
                  class="graph-settings-section-title"
                  aria-expanded={!collapsed()[section.title]}
                  onClick={() => toggleSection(section.title)}
                >
                  <span class="graph-chevron">{collapsed()[section.title] ? "▸" : "▾"}</span>
                  {section.title}
                </button>
                <Show when={!collapsed()[section.title]}>
                  <For each={section.controls}>
                    {(control) =>
                      control.kind === "switch" ? (
                        <SwitchRow control={control} />
                      ) : (
                        <SliderRow control={control} />
                      )
                    }
                  </For>
                </Show>
              </section>
            )}
          </For>
        </div>
        <button
          type="button"
          class="graph-settings-reset"
          onClick={() => resetGraphSettings(settingsStore)}
        >
          Reset to defaults
        </button>
      </div>
    </Show>
  );
}
