/**
 * The bar below the tabs for the active tab: the trail-mode button, the note's path or the
 * navigation trail a plugin declares, the view-mode button and the "More options" menu.
 */
import { createSignal, Show, type JSX } from "solid-js";
import { Dynamic } from "solid-js/web";
import { usePluginManager } from "../../core/pluginManager";
import { useEditorStore, type EditorStore, type EditorTab } from "../../stores/editorStore";
import { useVaultStore } from "../../stores/vaultStore";
import { shortcutLabel } from "../../core/hotkeys";
import { Icon } from "../../shared/Icon";
import { PathBreadcrumb } from "./PathBreadcrumb";
import { ViewMenu } from "./ViewMenu";

/** Where the view menu opens: its left edge 160 px left of the button's right edge, 4 px below. */
export const VIEW_MENU_OFFSET_X = 160;
export const VIEW_MENU_OFFSET_Y = 4;

export function BreadcrumbBar(props: { tab: EditorTab }): JSX.Element {
  const pluginManager = usePluginManager();
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const [menuOpen, setMenuOpen] = createSignal(false);
  const [menuPosition, setMenuPosition] = createSignal({ x: 0, y: 0 });

  const trail = () => pluginManager.getNavigationTrail();
  const navigation = () => trail()?.isOn() === true;
  const reading = () => props.tab.viewMode === "reading";
  const path = () => vaultStore.findNoteById(props.tab.noteId)?.filePath ?? props.tab.title;
  const modeShortcut = () => shortcutLabel("Mod-e");

  function openMenu(button: HTMLElement): void {
    const rect = button.getBoundingClientRect();
    setMenuPosition({
      x: Math.max(8, rect.right - VIEW_MENU_OFFSET_X),
      y: rect.bottom + VIEW_MENU_OFFSET_Y,
    });
    setMenuOpen(true);
  }

  return (
    <div class="breadcrumb-bar">
      <button
        type="button"
        class="icon-button breadcrumb-mode-button"
        title={navigation() ? "Switch to file path" : "Switch to navigation trail"}
        onClick={() => trail()?.setOn(!navigation())}
      >
        <Icon name={navigation() ? "chevronsRight" : "folder"} size={14} />
      </button>
      <div class="breadcrumb-content">
        <Show
          keyed
          when={navigation() && trail()?.component}
          fallback={<PathBreadcrumb path={path()} />}
        >
          {(component) => (
            <Dynamic
              component={component}
              onNavigate={(noteId) => void openInPlace(editorStore, noteId)}
            />
          )}
        </Show>
      </div>
      <div class="breadcrumb-actions">
        <button
          type="button"
          class="icon-button"
          title={
            reading()
              ? `Switch to editing mode (${modeShortcut()})`
              : `Switch to reading mode (${modeShortcut()})`
          }
          onClick={() => editorStore.toggleViewMode()}
        >
          <Icon name={reading() ? "pencil" : "book"} size={14} />
        </button>
        <button
          type="button"
          class="icon-button"
          classList={{ active: menuOpen() }}
          title="More options"
          onClick={(event) => openMenu(event.currentTarget)}
        >
          <Icon name="more" size={14} />
        </button>
      </div>
      <ViewMenu open={menuOpen()} position={menuPosition()} onClose={() => setMenuOpen(false)} />
    </div>
  );
}

async function openInPlace(editorStore: EditorStore, noteId: string): Promise<void> {
  try {
    await editorStore.openNoteInPlace(noteId);
  } catch (error) {
    console.error("[BreadcrumbBar] Failed to open note from the trail:", error);
  }
}
