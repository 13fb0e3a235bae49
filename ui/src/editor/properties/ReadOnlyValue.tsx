// A value shown as text, for the reading view and for values the panel cannot edit.
import { For, Match, Switch } from "solid-js";
import type { Property, PropertyValue } from "../../core/frontmatter";
import { itemText, MoreItems, shownItems } from "./listItems";
import { CalendarIcon } from "./PropertyIcons";

const asList = (value: PropertyValue) => (value.type === "array" ? value.value : undefined);

function ReadOnlyList(props: { property: Property; items: readonly PropertyValue[] }) {
  const shown = shownItems(() => props.items);
  return (
    <div class="props-list">
      <For each={shown.items()}>
        {(item) => (
          <span
            class="props-chip"
            classList={{
              "props-chip-tag": props.property.key === "tags",
              "props-chip-muted": props.property.key === "aliases",
            }}
          >
            {itemText(item)}
          </span>
        )}
      </For>
      <MoreItems shown={shown} />
    </div>
  );
}

export function ReadOnlyValue(props: { property: Property }) {
  const value = () => props.property.value;
  return (
    <Switch fallback={<span class="props-text">{itemText(value())}</span>}>
      <Match when={props.property.readOnly}>
        <pre class="props-source" title="Edit this property in the source view">
          {itemText(value())}
        </pre>
      </Match>
      <Match when={asList(value())}>
        {(items) => <ReadOnlyList property={props.property} items={items()} />}
      </Match>
      <Match when={value().type === "date"}>
        <span class="props-text props-date-text">
          <CalendarIcon />
          {itemText(value())}
        </span>
      </Match>
      <Match when={value().type === "boolean"}>
        <span
          classList={{
            "props-text": true,
            "props-true": value().value === true,
            "props-false": value().value === false,
          }}
        >
          {itemText(value())}
        </span>
      </Match>
    </Switch>
  );
}
