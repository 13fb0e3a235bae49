// The form that adds a property: a name and the type of its first value.
import { For, Show, createSignal } from "solid-js";

export type AddableType = "string" | "number" | "boolean" | "date" | "link" | "array";

const TYPE_CHOICES: [AddableType, string][] = [
  ["string", "Text"],
  ["number", "Number"],
  ["boolean", "Boolean"],
  ["date", "Date"],
  ["link", "Link"],
  ["array", "List"],
];

export function AddPropertyForm(props: {
  // Answers why the property was refused, or null when it was added.
  onAdd: (key: string, type: AddableType) => string | null;
  onCancel: () => void;
}) {
  const [name, setName] = createSignal("");
  const [type, setType] = createSignal<AddableType>("string");
  const [error, setError] = createSignal<string | null>(null);
  const add = () => {
    const key = name().trim();
    if (key === "") return;
    setError(props.onAdd(key, type()));
  };
  return (
    <div class="props-add-form">
      <div class="props-add-title">Add Property</div>
      <div class="props-add-fields">
        <input
          class="props-input props-add-name"
          type="text"
          placeholder="Property name..."
          value={name()}
          ref={(el) => queueMicrotask(() => el.focus())}
          onInput={(e) => {
            setName(e.currentTarget.value);
            setError(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              add();
            } else if (e.key === "Escape") {
              e.preventDefault();
              props.onCancel();
            }
          }}
        />
        <select
          class="props-input props-add-type"
          value={type()}
          onChange={(e) => setType(e.currentTarget.value as AddableType)}
        >
          <For each={TYPE_CHOICES}>
            {([value, label]) => <option value={value}>{label}</option>}
          </For>
        </select>
      </div>
      <Show when={error()}>
        <div class="props-error" role="alert">
          {error()}
        </div>
      </Show>
      <div class="props-add-buttons">
        <button type="button" class="props-button" onClick={() => props.onCancel()}>
          Cancel
        </button>
        <button type="button" class="props-button props-button-primary" onClick={add}>
          Add
        </button>
      </div>
    </div>
  );
}
