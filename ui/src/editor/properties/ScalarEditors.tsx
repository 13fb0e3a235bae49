// The editors of single values: text, number, true or false, and date. Each change goes out at
// once as the property's new value.
import type { PropertyValue } from "../../core/frontmatter";
import { bindValue } from "./bindValue";

export interface EditorProps<T extends PropertyValue["type"]> {
  value: Extract<PropertyValue, { type: T }>;
  onChange: (value: PropertyValue) => void;
}

export function TextEditor(props: EditorProps<"string">) {
  return (
    <input
      class="props-input"
      type="text"
      placeholder="Enter value..."
      ref={(el) => bindValue(el, () => props.value.value)}
      onInput={(e) => props.onChange({ type: "string", value: e.currentTarget.value })}
    />
  );
}

/** Only numbers that parse are written; what is typed stays in the field while it has focus. */
export function NumberEditor(props: EditorProps<"number">) {
  return (
    <input
      class="props-input"
      type="number"
      step="any"
      ref={(el) =>
        bindValue(el, () => (props.value.value === null ? "" : String(props.value.value)))
      }
      onInput={(e) => {
        const raw = e.currentTarget.value.trim();
        const number = Number(raw);
        if (raw !== "" && Number.isFinite(number))
          props.onChange({ type: "number", value: number });
      }}
    />
  );
}

export function BooleanEditor(props: EditorProps<"boolean">) {
  return (
    <button
      type="button"
      class="props-boolean"
      classList={{ "props-true": props.value.value }}
      onClick={() => props.onChange({ type: "boolean", value: !props.value.value })}
    >
      {props.value.value ? "true" : "false"}
    </button>
  );
}

export function DateEditor(props: EditorProps<"date">) {
  return (
    <input
      class="props-input props-date"
      type="date"
      ref={(el) => bindValue(el, () => props.value.value.split("T")[0])}
      onChange={(e) => {
        const picked = e.currentTarget.value;
        if (picked !== "") props.onChange({ type: "date", value: picked });
      }}
    />
  );
}
