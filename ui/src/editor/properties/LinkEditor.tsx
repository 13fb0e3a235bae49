// The editor of a link value: the title between brackets, with the titles of matching notes
// offered below the field while it has the focus. The titles come from the vault store's note
// list, which follows the vault as it changes.
import { For, Show, createMemo, createSignal, onCleanup } from "solid-js";
import { useVaultStore } from "../../stores/vaultStore";
import { bindValue } from "./bindValue";
import type { EditorProps } from "./ScalarEditors";

const SUGGESTION_LIMIT = 5;
const SUGGESTION_HIDE_MS = 200;

export function LinkEditor(props: EditorProps<"link">) {
  const vaultStore = useVaultStore();
  const [focused, setFocused] = createSignal(false);
  const [typed, setTyped] = createSignal(props.value.value);
  let hideTimer: ReturnType<typeof setTimeout> | undefined;

  onCleanup(() => clearTimeout(hideTimer));

  const suggestions = createMemo(() => {
    if (!focused()) return [];
    const needle = typed().toLowerCase();
    const found: string[] = [];
    for (const note of vaultStore.state.notes) {
      if (found.length >= SUGGESTION_LIMIT) break;
      if (note.title.toLowerCase().includes(needle)) found.push(note.title);
    }
    return found;
  });

  const take = (value: string) => {
    setTyped(value);
    props.onChange({ type: "link", value });
  };

  return (
    <div class="props-link">
      <span class="props-link-bracket">[[</span>
      <input
        class="props-input"
        type="text"
        placeholder="Note title..."
        ref={(el) => bindValue(el, () => props.value.value)}
        onInput={(e) => take(e.currentTarget.value)}
        onFocus={() => {
          clearTimeout(hideTimer);
          setTyped(props.value.value);
          setFocused(true);
        }}
        onBlur={() => {
          hideTimer = setTimeout(() => setFocused(false), SUGGESTION_HIDE_MS);
        }}
      />
      <span class="props-link-bracket">]]</span>
      <Show when={suggestions().length > 0}>
        <ul class="props-suggestions" role="listbox">
          <For each={suggestions()}>
            {(title) => (
              <li
                class="props-suggestion"
                role="option"
                onMouseDown={(e) => {
                  e.preventDefault();
                  take(title);
                  setFocused(false);
                }}
              >
                {title}
              </li>
            )}
          </For>
        </ul>
      </Show>
    </div>
  );
}
