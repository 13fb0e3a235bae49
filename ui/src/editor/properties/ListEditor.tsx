// The editor of a list value: its items as removable chips and a field that appends one.
import { Index } from "solid-js";
import { itemText, MoreItems, shownItems } from "./listItems";
import type { EditorProps } from "./ScalarEditors";

export function ListEditor(props: EditorProps<"array">) {
  let field!: HTMLInputElement;
  const append = () => {
    const item = field.value.trim();
    if (item === "") return;
    props.onChange({
      type: "array",
      value: [...props.value.value, { type: "string", value: item }],
    });
    field.value = "";
  };
  const shown = shownItems(() => props.value.value);
  return (
    <div class="props-list">
      <Index each={shown.items()}>
        {(item, i) => (
          <span class="props-chip">
            {itemText(item())}
            <button
              type="button"
              class="props-chip-remove"
              title="Remove item"
              onClick={() =>
                props.onChange({
                  type: "array",
                  value: props.value.value.filter((_, j) => j !== i),
                })
              }
            >
              ×
            </button>
          </span>
        )}
      </Index>
      <MoreItems shown={shown} />
      <input
        ref={field}
        class="props-input props-list-input"
        type="text"
        placeholder="Add item..."
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            append();
          }
        }}
      />
      <button type="button" class="props-list-add" onClick={append}>
        +
      </button>
    </div>
  );
}
