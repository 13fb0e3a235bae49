// The editor for a property's value, chosen by the value's type; values the panel cannot edit
// are shown as text.
import { Match, Switch } from "solid-js";
import type { Property, PropertyValue } from "../../core/frontmatter";
import { LinkEditor } from "./LinkEditor";
import { ListEditor } from "./ListEditor";
import { ReadOnlyValue } from "./ReadOnlyValue";
import { BooleanEditor, DateEditor, NumberEditor, TextEditor } from "./ScalarEditors";

export function ValueEditor(props: {
  property: Property;
  onChange: (value: PropertyValue) => void;
}) {
  const of = <T extends PropertyValue["type"]>(type: T) =>
    props.property.value.type === type
      ? (props.property.value as Extract<PropertyValue, { type: T }>)
      : undefined;
  return (
    <Switch fallback={<ReadOnlyValue property={props.property} />}>
      <Match when={props.property.readOnly}>
        <ReadOnlyValue property={props.property} />
      </Match>
      <Match when={of("string")}>
        {(v) => <TextEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("number")}>
        {(v) => <NumberEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("boolean")}>
        {(v) => <BooleanEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("date")}>{(v) => <DateEditor value={v()} onChange={props.onChange} />}</Match>
      <Match when={of("link")}>{(v) => <LinkEditor value={v()} onChange={props.onChange} />}</Match>
      <Match when={of("array")}>
        {(v) => <ListEditor value={v()} onChange={props.onChange} />}
      </Match>
    </Switch>
  );
}
