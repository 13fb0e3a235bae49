/** The breadcrumb bar's "More options" menu: the active tab's view and editor modes. */
import { createEffect, onCleanup, Show, type JSX } from "solid-js";
import { Portal } from "solid-js/web";
import { useEditorStore } from "../../stores/editorStore";
import { shortcutLabel } from "../../core/hotkeys";
import { Icon } from "../../shared/Icon";

export interface ViewMenuProps {
  open: boolean;
  position: { x: number; y: number };
  onClose: () => void;
}

export function ViewMenu(props: ViewMenuProps): JSX.Element {
  const editorStore = useEditorStore();
  const tab = () => editorStore.getActiveTab();
  const viewMode = () => tab()?.viewMode ?? "editing";
  const editingMode = () => tab()?.editingMode ?? "live-preview";

  // Escape closes the menu wherever the focus is (it stays on the button that opened it).
  createEffect(() => {
    if (!props.open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      props.onClose();
    };
    window.addEventListener("keydown", onKeyDown, true);
    onCleanup(() => window.removeEventListener("keydown", onKeyDown, true));
  });

  function run(action: (tabId: string) => void): void {
    const current = tab();
    if (current !== undefined) action(current.id);
    props.onClose();
  }

  const Item = (item: {
    label: string;
    checked?: boolean;
    shortcut?: string;
    onChoose: () => void;
  }) => (
    <button
      type="button"
      class="view-menu-item"
      role={item.checked === undefined ? "menuitem" : "menuitemradio"}
      aria-checked={item.checked}
      onClick={() => item.onChoose()}
    >
      <span class="view-menu-check">
        <Show when={item.checked}>
          <Icon name="check" size={14} />
        </Show>
      </span>
      <span class="view-menu-label">{item.label}</span>
      <Show when={item.shortcut}>
        <span class="kbd">{item.shortcut}</span>
      </Show>
    </button>
  );

  return (
    <Show when={props.open}>
      <Portal>
        <div
          class="view-menu-backdrop"
          onClick={() => props.onClose()}
          onContextMenu={(event) => {
            event.preventDefault();
            props.onClose();
          }}
        />
        <div
          class="view-menu"
          role="menu"
          style={{ left: `${props.position.x}px`, top: `${props.position.y}px` }}
        >
          <div class="view-menu-heading">View Mode</div>
          <Item
            label="Reading"
            checked={viewMode() === "reading"}
            onChoose={() => run((id) => editorStore.setViewMode(id, "reading"))}
          />
          <Item
            label="Editing"
            checked={viewMode() === "editing"}
            onChoose={() => run((id) => editorStore.setViewMode(id, "editing"))}
          />
          <Show when={viewMode() === "editing"}>
            <div class="view-menu-separator" role="separator" />
            <div class="view-menu-heading">Editor Mode</div>
            <Item
              label="Live Preview"
              checked={editingMode() === "live-preview"}
              onChoose={() => run((id) => editorStore.setEditingMode(id, "live-preview"))}
            />
            <Item
              label="Source"
              checked={editingMode() === "source"}
              onChoose={() => run((id) => editorStore.setEditingMode(id, "source"))}
            />
          </Show>
          <div class="view-menu-separator" role="separator" />
          <Item
            label="Toggle View Mode"
            shortcut={shortcutLabel("Mod-e")}
            onChoose={() => run(() => editorStore.toggleViewMode())}
          />
        </div>
      </Portal>
    </Show>
  );
}
