// The editor of a link value: the title between brackets, with the titles of matching notes
// offered below the field while it has the focus. The titles come from the vault store's note
// list, which follows the vault as it changes. The offer floats over the page, beside the
// field, so that the rows' scrolling box cannot clip it.
import { For, Show, createEffect, createMemo, createSignal, onCleanup } from "solid-js";
import { Portal } from "solid-js/web";
import { useVaultStore } from "../../stores/vaultStore";
import { bindValue } from "./bindValue";
import type { EditorProps } from "./ScalarEditors";

const SUGGESTION_LIMIT = 5;
const SUGGESTION_HIDE_MS = 200;

export function LinkEditor(props: EditorProps<"link">) {
  const vaultStore = useVaultStore();
  const [focused, setFocused] = createSignal(false);
  const [typed, setTyped] = createSignal(props.value.value);
  const [place, setPlace] = createSignal<{ left: number; top: number; width: number } | null>(null);
  let hideTimer: ReturnType<typeof setTimeout> | undefined;
  let field: HTMLInputElement | undefined;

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

  // Under the field, as wide as it; followed while the offer shows, whatever scrolls.
  const measure = () => {
    const box = field?.getBoundingClientRect();
    setPlace(box ? { left: box.left, top: box.bottom + 2, width: box.width } : null);
  };
  createEffect(() => {
    if (suggestions().length === 0) return;
    measure();
    window.addEventListener("scroll", measure, true);
    window.addEventListener("resize", measure);
    onCleanup(() => {
      window.removeEventListener("scroll", measure, true);
      window.removeEventListener("resize", measure);
    });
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
        ref={(el) => {
          field = el;
          bindValue(el, () => props.value.value);
        }}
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
      <Show when={suggestions().length > 0 && place()}>
        {(at) => (
          <Portal>
            <ul
              class="props-suggestions"
              role="listbox"
              style={{
                left: `${at().left}px`,
                top: `${at().top}px`,
                width: `${at().width}px`,
              }}
            >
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
          </Portal>
        )}
      </Show>
    </div>
  );
}
