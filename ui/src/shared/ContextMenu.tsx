/**
 * The page-wide context menu. A sender calls the menu store's `show` with a window position and
 * a context whose `type` names the menu; the entries are the plugins' registrations for that menu.
 * The menu is placed so that it stays inside the window, and hides on a press outside it, on
 * Escape, or once a chosen entry's action has finished.
 */
import {
  createEffect,
  createMemo,
  createSignal,
  For,
  on,
  onCleanup,
  onMount,
  Show,
  type JSX,
} from "solid-js";
import { createStore } from "solid-js/store";
import { usePluginManager } from "../core/pluginManager";
import { useAppServices } from "../core/serviceContext";
import type { ContextMenuContext, ContextMenuEntry } from "../core/pluginTypes";
import { Icon } from "./Icon";
import type { IconName } from "./icons";
import { formatHotkey } from "../core/hotkeys";

export interface ContextMenuState {
  visible: boolean;
  x: number;
  y: number;
  context: ContextMenuContext | null;
}

/** Where the one menu of the page stands: shown or not, its place and its context. */
export function createContextMenuStore() {
  const [state, setState] = createStore<ContextMenuState>({
    visible: false,
    x: 0,
    y: 0,
    context: null,
  });
  return {
    state: state as Readonly<ContextMenuState>,
    show(x: number, y: number, context: ContextMenuContext): void {
      setState({ visible: true, x, y, context: { ...context } });
    },
    hide(): void {
      setState("visible", false);
    },
  };
}

export type ContextMenuStore = ReturnType<typeof createContextMenuStore>;

export const useContextMenu = (): ContextMenuStore => useAppServices().contextMenu;

export const MENU_WIDTH = 200;
export const MENU_ITEM_HEIGHT = 36;
export const MENU_PADDING = 16;
export const MENU_MARGIN = 8;

/**
 * Where a menu of the given size opened at (x, y) is drawn: moved left or up when it would
 * cross the window's right or bottom edge, and never closer than 8 px to the top or left.
 */
export function placeMenuBox(
  x: number,
  y: number,
  width: number,
  height: number,
  windowWidth: number,
  windowHeight: number,
): { x: number; y: number } {
  let left = x;
  let top = y;
  if (left + width > windowWidth) left = windowWidth - width - MENU_MARGIN;
  if (top + height > windowHeight) top = windowHeight - height - MENU_MARGIN;
  return { x: Math.max(MENU_MARGIN, left), y: Math.max(MENU_MARGIN, top) };
}

/** The placement before the menu is drawn: 200 px wide, 36 px per entry plus 16 px. */
export function placeContextMenu(
  x: number,
  y: number,
  entryCount: number,
  windowWidth: number,
  windowHeight: number,
): { x: number; y: number } {
  const height = entryCount * MENU_ITEM_HEIGHT + MENU_PADDING;
  return placeMenuBox(x, y, MENU_WIDTH, height, windowWidth, windowHeight);
}

export const isSeparator = (entry: ContextMenuEntry): boolean => entry.id.includes("separator");

/**
 * The entries to draw: the visible ones, without a divider at the start or the end and
 * without two dividers in a row (hidden entries between them would leave an empty band).
 */
export function visibleEntries(
  entries: readonly ContextMenuEntry[],
  context: ContextMenuContext,
): ContextMenuEntry[] {
  const shown: ContextMenuEntry[] = [];
  for (const entry of entries) {
    if (entry.checkVisible && !safeCheck(entry, context)) continue;
    if (isSeparator(entry) && (shown.length === 0 || isSeparator(shown[shown.length - 1])))
      continue;
    shown.push(entry);
  }
  while (shown.length > 0 && isSeparator(shown[shown.length - 1])) shown.pop();
  return shown;
}

function safeCheck(entry: ContextMenuEntry, context: ContextMenuContext): boolean {
  try {
    return entry.checkVisible?.(context) !== false;
  } catch (error) {
    console.error(`[ContextMenu] Visibility check of ${entry.id} failed:`, error);
    return false;
  }
}

const MENU_ICONS: readonly IconName[] = [
  "copy",
  "paste",
  "cut",
  "delete",
  "rename",
  "open",
  "newFile",
  "newFolder",
  "reveal",
];

function menuIcon(name: string | undefined): IconName | null {
  return MENU_ICONS.find((icon) => icon === name) ?? null;
}

export function ContextMenu(): JSX.Element {
  const pluginManager = usePluginManager();
  const menu = useContextMenu();
  const menuState = menu.state;
  let menuRef: HTMLDivElement | undefined;

  const entries = createMemo(() => {
    const context = menuState.context;
    if (!menuState.visible || context === null) return [];
    return visibleEntries(pluginManager.getContextMenuItems(context.type), context);
  });

  // The drawn menu's size, once measured: it then sits as close to the point as it fits.
  const [size, setSize] = createSignal<{ width: number; height: number } | null>(null);
  createEffect(
    on(
      () => [menuState.x, menuState.y, menuState.context],
      () => setSize(null),
    ),
  );

  const position = createMemo(() => {
    const measured = size();
    return measured === null
      ? placeContextMenu(
          menuState.x,
          menuState.y,
          entries().length,
          window.innerWidth,
          window.innerHeight,
        )
      : placeMenuBox(
          menuState.x,
          menuState.y,
          measured.width,
          measured.height,
          window.innerWidth,
          window.innerHeight,
        );
  });

  function measure(element: HTMLDivElement): void {
    menuRef = element;
    // After the menu is in the page and before it is painted: no frame at the first guess.
    queueMicrotask(() => {
      if (!element.isConnected || element.offsetHeight === 0) return;
      setSize({ width: element.offsetWidth, height: element.offsetHeight });
    });
  }

  async function choose(entry: ContextMenuEntry): Promise<void> {
    const context = menuState.context;
    if (context === null) return;
    try {
      await entry.callback(context);
      menu.hide();
    } catch (error) {
      console.error(`[ContextMenu] Action ${entry.id} failed:`, error);
    }
  }

  function buttons(): HTMLButtonElement[] {
    return menuRef
      ? Array.from(menuRef.querySelectorAll<HTMLButtonElement>("button.context-menu-item"))
      : [];
  }

  function moveFocus(step: number): void {
    const items = buttons();
    if (items.length === 0) return;
    const current = items.indexOf(document.activeElement as HTMLButtonElement);
    const next =
      current === -1
        ? step > 0
          ? 0
          : items.length - 1
        : (current + step + items.length) % items.length;
    items[next].focus();
  }

  onMount(() => {
    const onPointerDown = (event: MouseEvent) => {
      if (!menuState.visible) return;
      if (menuRef && event.target instanceof Node && menuRef.contains(event.target)) return;
      menu.hide();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (!menuState.visible) return;
      if (event.key === "Escape") {
        event.preventDefault();
        menu.hide();
      } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        moveFocus(event.key === "ArrowDown" ? 1 : -1);
      }
    };
    const onResize = () => menu.hide();
    document.addEventListener("mousedown", onPointerDown, true);
    document.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("resize", onResize);
    onCleanup(() => {
      document.removeEventListener("mousedown", onPointerDown, true);
      document.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("resize", onResize);
    });
  });

  return (
    <Show when={menuState.visible && entries().length > 0}>
      <div
        ref={measure}
        class="context-menu"
        role="menu"
        style={{ left: `${position().x}px`, top: `${position().y}px` }}
        onContextMenu={(event) => event.preventDefault()}
      >
        <For each={entries()}>
          {(entry) =>
            isSeparator(entry) ? (
              <div class="context-menu-separator" role="separator" />
            ) : (
              <button
                type="button"
                class="context-menu-item"
                role="menuitem"
                onClick={() => void choose(entry)}
              >
                <span class="context-menu-icon">
                  <Show when={menuIcon(entry.icon)}>
                    {(icon) => <Icon name={icon()} size={15} />}
                  </Show>
                </span>
                <span class="context-menu-label">{entry.label}</span>
                <Show when={entry.hotkey}>
                  {(hotkey) => <span class="kbd">{formatHotkey(hotkey())}</span>}
                </Show>
              </button>
            )
          }
        </For>
      </div>
    </Show>
  );
}
