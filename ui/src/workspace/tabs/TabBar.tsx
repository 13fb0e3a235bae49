/**
 * The open tabs of `EditorStore` in a row that scrolls sideways, a "New note" button after
 * them, and below them the breadcrumb bar of the active tab.
 */
import { createEffect, createSignal, For, on, onCleanup, onMount, Show, type JSX } from "solid-js";
import { useSettingsStore } from "../../core/settingsStore";
import { useEditorStore, type EditorStore, type EditorTab } from "../../stores/editorStore";
import { BreadcrumbBar } from "./BreadcrumbBar";
import { Icon } from "../../shared/Icon";
import { useCloseQuestions } from "../../stores/unloadGuards";
import { closeTabAsking, type AskToClose } from "../../shared/tabClosing";

export const TAB_SCROLL_STEP = 150;

export interface TabBarProps {
  onNewNote: () => void;
}

/**
 * Closes a tab through the store's saving close; a tab whose text could not be saved stays
 * unless the user, asked, chooses to close it anyway.
 */
export async function closeTabSafely(
  editorStore: EditorStore,
  ask: AskToClose,
  tabId: string,
): Promise<void> {
  try {
    await closeTabAsking(editorStore, ask, tabId);
  } catch (error) {
    console.error("[TabBar] Failed to close tab:", error);
  }
}

export function TabBar(props: TabBarProps): JSX.Element {
  const settingsStore = useSettingsStore();
  const editorStore = useEditorStore();
  let row: HTMLDivElement | undefined;
  const [canScrollLeft, setCanScrollLeft] = createSignal(false);
  const [canScrollRight, setCanScrollRight] = createSignal(false);

  const tabs = () => editorStore.state.tabs;
  const activeTab = () => editorStore.getActiveTab();

  function updateScrollButtons(): void {
    if (!row) return;
    setCanScrollLeft(row.scrollLeft > 0);
    setCanScrollRight(row.scrollWidth - row.clientWidth - row.scrollLeft > 1);
  }

  function scrollBy(step: number): void {
    row?.scrollBy({ left: step, behavior: "smooth" });
  }

  onMount(() => {
    updateScrollButtons();
    window.addEventListener("resize", updateScrollButtons);
    onCleanup(() => window.removeEventListener("resize", updateScrollButtons));
    if (typeof ResizeObserver !== "undefined" && row) {
      const observer = new ResizeObserver(updateScrollButtons);
      observer.observe(row);
      onCleanup(() => observer.disconnect());
    }
  });

  function revealActiveTab(): void {
    const id = editorStore.state.activeTabId;
    if (!row || id === null) return;
    const element = Array.from(row.querySelectorAll<HTMLElement>(".tab")).find(
      (tab) => tab.dataset.tabId === id,
    );
    element?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }

  // After a change of the tab list or of the active tab, before the next frame: the scroll
  // buttons first (showing one narrows the row), then the active tab brought into view once
  // that layout is done. Measuring at once would lay the page out in the middle of the update
  // that opens a note, and again for the frame.
  createEffect(
    on(
      () => [
        tabs()
          .map((tab) => tab.id)
          .join("\n"),
        editorStore.state.activeTabId,
      ],
      () => {
        requestAnimationFrame(() => {
          updateScrollButtons();
          revealActiveTab();
          updateScrollButtons();
        });
      },
      { defer: true },
    ),
  );

  return (
    <div class="tab-bar-container">
      <div class="tab-bar" role="tablist">
        <Show when={canScrollLeft()}>
          <button
            type="button"
            class="tab-scroll-button tab-scroll-left"
            title="Scroll left"
            onClick={() => scrollBy(-TAB_SCROLL_STEP)}
          >
            <Icon name="chevronLeft" size={14} />
          </button>
        </Show>
        <div class="tab-row" ref={row} onScroll={updateScrollButtons}>
          <For each={tabs()}>
            {(tab) => <Tab tab={tab} active={tab.id === editorStore.state.activeTabId} />}
          </For>
          <button
            type="button"
            class="tab-new-button"
            title="New note"
            onClick={() => props.onNewNote()}
          >
            <Icon name="plus" size={15} />
          </button>
        </div>
        <Show when={canScrollRight()}>
          <button
            type="button"
            class="tab-scroll-button tab-scroll-right"
            title="Scroll right"
            onClick={() => scrollBy(TAB_SCROLL_STEP)}
          >
            <Icon name="chevronRight" size={14} />
          </button>
        </Show>
      </div>
      <Show when={activeTab() !== undefined && settingsStore.state.showTabTitleBar !== false}>
        <BreadcrumbBar tab={activeTab()!} />
      </Show>
    </div>
  );
}

function Tab(props: { tab: EditorTab; active: boolean }): JSX.Element {
  const editorStore = useEditorStore();
  const closeQuestions = useCloseQuestions();
  const tooltip = () =>
    props.tab.saveError ? `${props.tab.title}\nNot saved: ${props.tab.saveError}` : props.tab.title;
  return (
    <div
      class="tab"
      classList={{
        active: props.active,
        dirty: props.tab.isDirty,
        "save-failed": !!props.tab.saveError,
      }}
      role="tab"
      aria-selected={props.active}
      data-tab-id={props.tab.id}
      title={tooltip()}
      onClick={() => editorStore.setActiveTab(props.tab.id)}
      onMouseDown={(event) => {
        if (event.button !== 1) return;
        event.preventDefault();
        void closeTabSafely(editorStore, closeQuestions.ask, props.tab.id);
      }}
      onAuxClick={(event) => {
        if (event.button === 1) event.preventDefault();
      }}
    >
      <Icon name="file" size={14} class="tab-icon" />
      <span class="tab-title">{props.tab.title}</span>
      <Show when={props.tab.isDirty}>
        <span class="tab-dirty-dot" aria-label="Unsaved changes" />
      </Show>
      <button
        type="button"
        class="tab-close-button"
        title="Close tab"
        onClick={(event) => {
          event.stopPropagation();
          void closeTabSafely(editorStore, closeQuestions.ask, props.tab.id);
        }}
      >
        <Icon name="close" size={12} />
      </button>
    </div>
  );
}
