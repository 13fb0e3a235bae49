// The frontmatter properties of the active note, typed and formatted, with a small form that
// adds a property to the note's text.
import { createEffect, createMemo, createSignal, For, Match, on, Show, Switch } from "solid-js";
import { useI18n } from "../../i18n";
import { Icon } from "../../shared/Icon";
import { PROPERTY_TYPE_ICONS } from "../../shared/icons";
import type { RightPanelViewProps } from "../../core/pluginTypes";
import { createActiveText } from "../../shared/activeText";
import { usePropertiesStores } from "./propertiesStores";
import { Empty } from "../../shared/Empty";
import { PAGE_ROWS, ShowMore } from "../../shared/ShowMore";
import { addPropertyLine } from "../../core/frontmatter";
import { ACCENT_KEYS, extractProperties, formatDate, type PanelProperty } from "./properties";
import "../../shared/controls.css";
import "../../shared/panels.css";
import "./propertiesPanel.css";

function valueText(p: PanelProperty): string {
  switch (p.type) {
    case "array":
      return p.value.join(", ");
    case "boolean":
      return p.value ? "Yes" : "No";
    case "link":
      return `[[${p.value}]]`;
    default:
      return String(p.value);
  }
}

export function PropertiesPanel(props: RightPanelViewProps) {
  const { editorStore, eventBus } = usePropertiesStores();
  const { getLocale } = useI18n();
  const { text } = createActiveText(editorStore, eventBus);
  const properties = createMemo(() => {
    const t = text();
    return t === null ? [] : extractProperties(t);
  });
  const shown = createMemo(() => {
    const q = (props.searchQuery ?? "").trim().toLowerCase();
    if (q === "") return properties();
    return properties().filter(
      (p) => p.key.toLowerCase().includes(q) || valueText(p).toLowerCase().includes(q),
    );
  });
  const [expanded, setExpanded] = createSignal<ReadonlySet<string>>(new Set());
  const toggle = (key: string) => {
    const next = new Set(expanded());
    if (next.has(key)) next.delete(key);
    else next.add(key);
    setExpanded(next);
  };

  const [adding, setAdding] = createSignal(false);
  const [newKey, setNewKey] = createSignal("");
  const [newValue, setNewValue] = createSignal("");
  const [addError, setAddError] = createSignal<string | null>(null);
  createEffect(
    on(
      () => props.addRequest ?? 0,
      (n) => {
        if (n > 0 && editorStore.getActiveTab()) {
          setAdding(true);
          setAddError(null);
        }
      },
      { defer: true },
    ),
  );
  const closeForm = () => {
    setAdding(false);
    setNewKey("");
    setNewValue("");
    setAddError(null);
  };
  function add() {
    const tab = editorStore.getActiveTab();
    if (!tab) return closeForm();
    const result = addPropertyLine(tab.content, newKey(), newValue());
    if ("error" in result) return setAddError(result.error);
    editorStore.updateContent(tab.id, result.text);
    closeForm();
  }

  const ArrayValue = (p: { prop: PanelProperty & { type: "array" } }) => {
    const [chipLimit, setChipLimit] = createSignal(PAGE_ROWS);
    return (
      <Switch>
        <Match when={p.prop.value.length > 2 && !expanded().has(p.prop.key)}>
          <button
            type="button"
            class="ws-prop-more"
            title="Show all"
            onClick={() => toggle(p.prop.key)}
          >
            {p.prop.value.slice(0, 2).join(", ")}
            <span class="ws-prop-more-count">{`+${p.prop.value.length - 2} more`}</span>
          </button>
        </Match>
        <Match when={p.prop.value.length > 0}>
          <div class="ws-chips" onClick={() => p.prop.value.length > 2 && toggle(p.prop.key)}>
            <For each={p.prop.value.slice(0, chipLimit())}>
              {(item) => <span class="ws-chip">{item}</span>}
            </For>
          </div>
          <Show when={p.prop.value.length > chipLimit()}>
            <ShowMore
              hidden={p.prop.value.length - chipLimit()}
              onClick={() => setChipLimit(chipLimit() + PAGE_ROWS)}
            />
          </Show>
        </Match>
      </Switch>
    );
  };

  return (
    <div class="ws-panel-body">
      <Show when={text() !== null} fallback={<Empty title="No note open" />}>
        <Show when={adding()}>
          <form
            class="ws-prop-add"
            onSubmit={(e) => {
              e.preventDefault();
              add();
            }}
            onKeyDown={(e) => e.key === "Escape" && closeForm()}
          >
            <input
              class="ws-input"
              placeholder="Property name"
              value={newKey()}
              onInput={(e) => setNewKey(e.currentTarget.value)}
              ref={(el) => queueMicrotask(() => el.focus())}
            />
            <input
              class="ws-input"
              placeholder="Value"
              value={newValue()}
              onInput={(e) => setNewValue(e.currentTarget.value)}
            />
            <div class="ws-form-buttons">
              <button type="submit" class="ws-button ws-button-primary">
                Add
              </button>
              <button type="button" class="ws-button" onClick={closeForm}>
                Cancel
              </button>
            </div>
            <Show when={addError()}>
              {(message) => <div class="ws-error-line">{message()}</div>}
            </Show>
          </form>
        </Show>
        <Show
          when={properties().length > 0}
          fallback={<Empty title="No properties" text="Add YAML frontmatter to see properties" />}
        >
          <div class="ws-prop-rows">
            <For each={shown()}>
              {(p) => (
                <div class="ws-prop-row" data-property-key={p.key}>
                  <span class="ws-prop-icon" title={p.type}>
                    <Icon name={PROPERTY_TYPE_ICONS[p.type]} size={13} />
                  </span>
                  <span
                    class="ws-prop-key"
                    classList={{ accent: ACCENT_KEYS.has(p.key) }}
                    title={p.key}
                  >
                    {p.key}
                  </span>
                  <span class="ws-prop-value" classList={{ [`type-${p.type}`]: true }}>
                    <Switch fallback={valueText(p)}>
                      <Match when={p.type === "array" && p}>
                        {(arr) => <ArrayValue prop={arr() as PanelProperty & { type: "array" }} />}
                      </Match>
                      <Match when={p.type === "boolean"}>{p.value ? "Yes" : "No"}</Match>
                      <Match when={p.type === "date"}>
                        {formatDate(p.value as string, getLocale())}
                      </Match>
                    </Switch>
                  </span>
                </div>
              )}
            </For>
          </div>
          <div class="ws-panel-footer">{`${properties().length} propert${properties().length === 1 ? "y" : "ies"}`}</div>
        </Show>
      </Show>
    </div>
  );
}
