// The status bar: the vault and the sidebar toggle on the left, the active note's figures in
// the middle, indexing or save state on the right, each group followed by the plugins' items.
import {
  createEffect,
  createMemo,
  createSignal,
  For,
  on,
  onCleanup,
  Show,
  type Component,
} from "solid-js";
import { useCommandClient } from "../core/commandClient";
import type { StatusBarItem } from "../core/pluginTypes";
import { usePluginManager } from "../core/pluginManager";
import { useI18n } from "../i18n";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { PluginErrorBoundary } from "./ErrorBoundary";
import { Icon } from "../shared/Icon";
import { Spinner } from "../shared/Spinner";
import { modPrefix } from "../core/hotkeys";
import { countWords, countWordsInSlices, formatCount } from "../shared/textStats";
import "../shared/controls.css";
import "./statusBar.css";

export interface StatusBarProps {
  sidebarVisible: boolean;
  onToggleSidebar: () => void;
  onToggleRightPanel: () => void;
}

/**
 * Above this length the word count waits for a pause in typing and then runs in slices, so
 * neither a keystroke nor the count itself holds a very long note's page (counting 200,000
 * characters takes over a millisecond, a tenth of a keystroke's frame).
 */
export const IMMEDIATE_COUNT_LIMIT = 20_000;
export const DEFERRED_COUNT_MS = 250;

type Position = "left" | "center" | "right";

export function statusItemsAt(
  items: readonly StatusBarItem[],
  position: Position,
): StatusBarItem[] {
  return items
    .filter((item) => ((item.position as string | undefined) ?? "right") === position)
    .map((item, index) => ({ item, index }))
    .sort((a, b) => (a.item.priority ?? 100) - (b.item.priority ?? 100) || a.index - b.index)
    .map(({ item }) => item);
}

function StatusItems(props: { items: StatusBarItem[] }) {
  return (
    <For each={props.items}>
      {(item) => {
        const ItemComponent = item.component as Component;
        return (
          <div class="ws-status-item" data-plugin-statusbar-item={item.id}>
            <PluginErrorBoundary pluginId={item.id.split(":")[0]}>
              <ItemComponent />
            </PluginErrorBoundary>
          </div>
        );
      }}
    </For>
  );
}

/**
 * Every text item carries dir="auto": an isolate whose direction its own text decides, so that
 * "8 chars" still reads so in a right-to-left interface (isolation alone would keep the
 * inherited direction and show "chars 8").
 */
export function StatusBar(props: StatusBarProps) {
  const commandClient = useCommandClient();
  const pluginManager = usePluginManager();
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const { getLocale, t } = useI18n();
  const activeTab = () => editorStore.getActiveTab();
  const items = createMemo(() => {
    pluginManager.uiVersion();
    return pluginManager.getStatusBarItems();
  });

  const [backlinkCount, setBacklinkCount] = createSignal(0);
  let request = 0;
  // Changes only when another tab, another note or another vault is shown.
  const shownNote = createMemo(() => {
    const tab = activeTab();
    return tab ? `${tab.id}\u0000${tab.noteId}\u0000${vaultStore.state.info?.path ?? ""}` : null;
  });
  createEffect(
    on(shownNote, (shown) => {
      const mine = ++request;
      const noteId = activeTab()?.noteId;
      if (shown === null || noteId === undefined) {
        setBacklinkCount(0);
        return;
      }
      commandClient
        .getBacklinks(noteId)
        .then((list) => {
          if (mine === request) setBacklinkCount(new Set(list.map((note) => note.id)).size);
        })
        .catch((error) => {
          if (mine !== request) return;
          console.error("[StatusBar] Failed to load backlinks:", error);
          setBacklinkCount(0);
        });
    }),
  );

  const content = createMemo(() => activeTab()?.content ?? "");
  const tabId = createMemo(() => activeTab()?.id);
  const [words, setWords] = createSignal(0);
  let countTimer: ReturnType<typeof setTimeout> | undefined;
  let cancelSlices: () => void = () => {};
  // The cancel function holds the text it counts: dropped with it, so a closed note's text
  // does not stay alive in the bar.
  const stopCounting = () => {
    clearTimeout(countTimer);
    cancelSlices();
    cancelSlices = () => {};
  };
  createEffect(
    on([tabId, content], ([id, text], previous) => {
      stopCounting();
      if (text.length <= IMMEDIATE_COUNT_LIMIT) {
        setWords(countWords(text));
        return;
      }
      const count = () => (cancelSlices = countWordsInSlices(text, setWords));
      if (previous === undefined || previous[0] !== id) count();
      else countTimer = setTimeout(count, DEFERRED_COUNT_MS);
    }),
  );
  onCleanup(stopCounting);

  const number = (n: number) => formatCount(n, getLocale());
  const indexing = () => vaultStore.indexingState;

  return (
    <footer class="ws-statusbar">
      <div class="ws-status-group ws-status-left">
        <button
          type="button"
          class="ws-status-button"
          title={`${props.sidebarVisible ? "Hide" : "Show"} sidebar (${modPrefix()}\\)`}
          aria-pressed={props.sidebarVisible}
          onClick={() => props.onToggleSidebar()}
        >
          <Icon name="sidebar" size={14} />
        </button>
        <Show when={vaultStore.state.isOpen && vaultStore.state.info}>
          {(info) => (
            <span class="ws-status-vault" title={info().path}>
              <Icon name="folder" size={13} />
              <span class="ws-status-vault-name" dir="auto">
                {info().name}
              </span>
              <span class="ws-status-muted" dir="auto">
                {number(info().noteCount)}
              </span>
            </span>
          )}
        </Show>
        <StatusItems items={statusItemsAt(items(), "left")} />
      </div>
      <div class="ws-status-group ws-status-center">
        <Show when={activeTab()}>
          {(tab) => (
            <>
              <Show when={tab().isDirty}>
                <span class="ws-status-modified" dir="auto">
                  Modified
                </span>
              </Show>
              <button
                type="button"
                class="ws-status-button"
                title="View backlinks"
                onClick={() => props.onToggleRightPanel()}
              >
                <Icon name="backlinks" size={13} />
                <span dir="auto">{`${number(backlinkCount())} backlinks`}</span>
              </button>
              <span class="ws-status-text" dir="auto">{`${number(words())} words`}</span>
              <span class="ws-status-text" dir="auto">
                {`${number(content().length)} chars`}
              </span>
            </>
          )}
        </Show>
        <StatusItems items={statusItemsAt(items(), "center")} />
      </div>
      <div class="ws-status-group ws-status-right">
        <Show
          when={!indexing().isIndexing}
          fallback={
            <span class="ws-status-text ws-status-indexing" dir="auto">
              <Spinner size={11} />
              {`Indexing... ${indexing().progress}/${indexing().total}`}
            </span>
          }
        >
          <Show
            when={activeTab()?.saveError === undefined}
            fallback={
              <span
                class="ws-status-text ws-status-failed"
                dir="auto"
                title={activeTab()?.saveError}
              >
                <Icon name="error" size={13} />
                {t("editorView.saveFailed")}
              </span>
            }
          >
            <Show
              when={!activeTab()?.isDirty}
              fallback={
                <span class="ws-status-text ws-status-unsaved" dir="auto">
                  <span class="ws-dot" />
                  {t("editorView.unsavedChanges")}
                </span>
              }
            >
              <span class="ws-status-text ws-status-saved" dir="auto">
                <Icon name="check" size={13} />
                {t("editorView.saved")}
              </span>
            </Show>
          </Show>
        </Show>
        <StatusItems items={statusItemsAt(items(), "right")} />
      </div>
    </footer>
  );
}
