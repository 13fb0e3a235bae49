// One property of the panel: its type icon, its key (a button that opens the rename field),
// its value, and the button that removes it.
import { Show, createSignal } from "solid-js";
import type { Property, PropertyValue } from "../../core/frontmatter";
import { Icon } from "../../shared/Icon";
import { TypeIcon } from "./PropertyIcons";
import { ReadOnlyValue } from "./ReadOnlyValue";
import { ValueEditor } from "./ValueEditor";

export interface PropertyRowProps {
  property: Property;
  readOnly: boolean;
  onChange: (value: PropertyValue) => void;
  // Answers why the new key was refused, or null when it was taken.
  onRename: (newKey: string) => string | null;
  onRemove: () => void;
}

export function PropertyRow(props: PropertyRowProps) {
  const [renaming, setRenaming] = createSignal(false);
  const [draft, setDraft] = createSignal("");
  const [error, setError] = createSignal<string | null>(null);

  const open = () => {
    if (props.readOnly) return;
    setDraft(props.property.key);
    setError(null);
    setRenaming(true);
  };
  const close = () => {
    setRenaming(false);
    setError(null);
  };
  const commit = () => {
    if (!renaming()) return;
    const next = draft().trim();
    if (next === "" || next === props.property.key) return close();
    const refused = props.onRename(next);
    if (refused) setError(refused);
    else close();
  };

  return (
    <div class="props-row" classList={{ "props-row-readonly": props.readOnly }}>
      <span class="props-type" title={props.property.value.type}>
        <TypeIcon type={props.property.value.type} />
      </span>
      <div class="props-key-cell">
        <Show
          when={renaming()}
          fallback={
            <button type="button" class="props-key" onClick={open}>
              {props.property.key}
            </button>
          }
        >
          <input
            class="props-input props-key-input"
            type="text"
            value={draft()}
            ref={(el) => queueMicrotask(() => el.focus())}
            onInput={(e) => {
              setDraft(e.currentTarget.value);
              setError(null);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                commit();
              } else if (e.key === "Escape") {
                e.preventDefault();
                close();
              }
            }}
            onBlur={commit}
          />
          <Show when={error()}>
            <div class="props-error" role="alert">
              {error()}
            </div>
          </Show>
        </Show>
      </div>
      <div class="props-value">
        <Show when={!props.readOnly} fallback={<ReadOnlyValue property={props.property} />}>
          <ValueEditor property={props.property} onChange={props.onChange} />
        </Show>
      </div>
      <Show when={!props.readOnly}>
        <button type="button" class="props-remove" title="Remove property" onClick={props.onRemove}>
          <Icon name="close" size={14} strokeWidth={2} class="props-icon" />
        </button>
      </Show>
    </div>
  );
}
