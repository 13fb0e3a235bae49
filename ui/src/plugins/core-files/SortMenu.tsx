// The explorer's sort button and the list of orders it opens; picking one reorders the tree.
import { createEffect, createSignal, For, onCleanup, Show } from "solid-js";
import type { SortOrder } from "../../core/types";
import { Icon } from "../../shared/Icon";
import { SORT_ORDERS } from "./fileTree";
import { useFilesStores } from "./filesStores";

export function SortMenu() {
  const { vaultStore } = useFilesStores();
  const [sortMenuOpen, setSortMenuOpen] = createSignal(false);
  let sortBox: HTMLDivElement | undefined;

  // The order list also closes on a press outside it or on Escape, as menus do.
  createEffect(() => {
    if (!sortMenuOpen()) return;
    const onDown = (event: MouseEvent) => {
      if (!sortBox?.contains(event.target as Node)) setSortMenuOpen(false);
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setSortMenuOpen(false);
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    onCleanup(() => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    });
  });

  return (
    <div class="ws-sort" ref={sortBox}>
      <button
        type="button"
        class="ws-icon-button"
        classList={{ active: sortMenuOpen() }}
        title="Change Sorting Order"
        aria-label="Change Sorting Order"
        aria-expanded={sortMenuOpen()}
        onClick={() => setSortMenuOpen(!sortMenuOpen())}
      >
        <Icon name="sort" size={15} />
      </button>
      <Show when={sortMenuOpen()}>
        <div class="ws-menu ws-sort-menu" role="menu">
          <For each={SORT_ORDERS}>
            {([order, label]) => (
              <button
                type="button"
                role="menuitemradio"
                class="ws-menu-item"
                classList={{ active: vaultStore.state.sortOrder === order }}
                aria-checked={vaultStore.state.sortOrder === order}
                onClick={() => {
                  setSortMenuOpen(false);
                  void vaultStore.setSortOrder(order as SortOrder);
                }}
              >
                <span class="ws-menu-check">
                  <Show when={vaultStore.state.sortOrder === order}>
                    <Icon name="check" size={12} />
                  </Show>
                </span>
                {label}
              </button>
            )}
          </For>
        </div>
      </Show>
    </div>
  );
}
