// The right panel: the views of the active note that the plugins declare, each served by the
// plugin's registered panel (or the view's fallback), with a row of actions per view. Closed,
// it is a 36 px strip; its content stays mounted then, so a panel keeps its state across
// closing and opening.
import {
  createMemo,
  createSignal,
  For,
  Match,
  onCleanup,
  onMount,
  Show,
  Switch,
  type Component,
} from "solid-js";
import { Dynamic } from "solid-js/web";
import { useEventBus } from "../core/eventBus";
import { usePluginManager } from "../core/pluginManager";
import type { RightPanelViewEntry, RightPanelViewProps, SidebarPanel } from "../core/pluginTypes";
import { Icon } from "../shared/Icon";
import { PluginErrorBoundary } from "./ErrorBoundary";
import "../shared/controls.css";
import "../shared/panels.css";
import "./rightPanel.css";

export interface RightPanelProps {
  isOpen: boolean;
  onToggle: () => void;
}

export function RightPanel(props: RightPanelProps) {
  const pluginManager = usePluginManager();
  const eventBus = useEventBus();
  // The shown view's name, kept while no view of that name is declared.
  const [view, setView] = createSignal("outline");
  const [searchOpen, setSearchOpen] = createSignal(false);
  const [searchQuery, setSearchQuery] = createSignal("");
  const [collapsed, setCollapsed] = createSignal(false);
  const [sorted, setSorted] = createSignal(false);
  const [addRequest, setAddRequest] = createSignal(0);

  const views = createMemo(() => pluginManager.getRightPanelViews());
  const panels = createMemo(() => {
    pluginManager.uiVersion();
    const byId = new Map<string, SidebarPanel>();
    for (const panel of pluginManager.getSidebarPanels())
      if (panel.position === "right") byId.set(panel.id, panel);
    return byId;
  });
  const current = () => views().find((s) => s.view === view());
  const panelFor = (s: RightPanelViewEntry) => panels().get(s.id);
  const available = (s: RightPanelViewEntry) =>
    s.fallback !== undefined || panelFor(s) !== undefined;

  function show(next: string) {
    setView(next);
    setSearchOpen(false);
    setSearchQuery("");
    setCollapsed(false);
    setSorted(false);
  }

  onMount(() => {
    const subscription = eventBus.on("rightpanel:set-view", (payload) => {
      const name: unknown = payload?.view;
      if (views().some((entry) => entry.view === name)) show(name as string);
    });
    onCleanup(() => subscription.unsubscribe());
  });

  function toggleSearch() {
    if (searchOpen()) setSearchQuery("");
    setSearchOpen(!searchOpen());
  }

  return (
    <aside
      class="ws-right-panel"
      classList={{ open: props.isOpen, closed: !props.isOpen }}
      aria-label="Right panel"
    >
      <div class="ws-right-strip" aria-hidden={props.isOpen}>
        <button
          type="button"
          class="ws-icon-button"
          title="Expand panel"
          aria-label="Expand panel"
          onClick={() => props.onToggle()}
        >
          <Icon name="chevronLeft" />
        </button>
        <div class="ws-strip-divider" />
        <For each={views()}>
          {(s) => (
            <button
              type="button"
              class="ws-icon-button"
              title={s.label}
              aria-label={s.label}
              onClick={() => {
                eventBus.emitSync("rightpanel:set-view", { view: s.view });
                if (!props.isOpen) props.onToggle();
              }}
            >
              <Icon path={s.icon} />
            </button>
          )}
        </For>
      </div>
      <div class="ws-right-content" aria-hidden={!props.isOpen}>
        <div class="ws-right-header">
          <div class="ws-right-views" role="tablist">
            <For each={views()}>
              {(s) => (
                <button
                  type="button"
                  role="tab"
                  class="ws-icon-button"
                  classList={{ active: view() === s.view }}
                  aria-selected={view() === s.view}
                  title={s.tooltip}
                  aria-label={s.label}
                  disabled={!available(s)}
                  onClick={() => available(s) && show(s.view)}
                >
                  <Icon path={s.icon} />
                </button>
              )}
            </For>
          </div>
          <button
            type="button"
            class="ws-icon-button"
            title="Hide panel"
            aria-label="Hide panel"
            onClick={() => props.onToggle()}
          >
            <Icon name="panelRight" />
          </button>
        </div>
        <div class="ws-right-actions">
          <span class="ws-right-title">{current()?.label}</span>
          <button
            type="button"
            class="ws-icon-button"
            classList={{ active: searchOpen() }}
            title={current()?.searchTooltip}
            aria-pressed={searchOpen()}
            onClick={toggleSearch}
          >
            <Icon name="search" size={14} />
          </button>
          <Show keyed when={current()?.action}>
            {(action) => (
              <Switch>
                <Match when={action.kind === "sort" && action}>
                  {(sort) => (
                    <button
                      type="button"
                      class="ws-icon-button"
                      classList={{ active: sorted() }}
                      title={sort().title}
                      aria-pressed={sorted()}
                      onClick={() => setSorted(!sorted())}
                    >
                      <Icon name="sort" size={14} />
                    </button>
                  )}
                </Match>
                <Match when={action.kind === "add" && action}>
                  {(add) => (
                    <button
                      type="button"
                      class="ws-icon-button"
                      title={add().title}
                      onClick={() => setAddRequest(addRequest() + 1)}
                    >
                      <Icon name="plus" size={14} />
                    </button>
                  )}
                </Match>
                <Match when={action.kind === "collapse"}>
                  <button
                    type="button"
                    class="ws-icon-button"
                    classList={{ active: collapsed() }}
                    title={collapsed() ? "Expand all" : "Collapse all"}
                    aria-pressed={collapsed()}
                    onClick={() => setCollapsed(!collapsed())}
                  >
                    <Icon name="chevronsUp" size={14} class={collapsed() ? "ws-turned" : ""} />
                  </button>
                </Match>
              </Switch>
            )}
          </Show>
          <button
            type="button"
            class="ws-icon-button"
            title="Close panel"
            onClick={() => props.onToggle()}
          >
            <Icon name="close" size={14} />
          </button>
        </div>
        <Show when={searchOpen()}>
          <div class="ws-right-search">
            <input
              class="ws-input"
              type="text"
              placeholder="Search..."
              value={searchQuery()}
              onInput={(e) => setSearchQuery(e.currentTarget.value)}
              ref={(el) => queueMicrotask(() => el.focus())}
            />
          </div>
        </Show>
        <div class="ws-right-body">
          <Show keyed when={current()}>
            {(s) => {
              const panel = () => panelFor(s);
              return (
                <Show
                  keyed
                  when={panel()}
                  fallback={
                    <Show
                      keyed
                      when={s.fallback}
                      fallback={
                        <div class="ws-placeholder">
                          <Icon path={s.icon} size={28} />
                          <div class="ws-placeholder-title">{`${s.label} Panel`}</div>
                          <div class="ws-placeholder-text">Plugin not loaded</div>
                        </div>
                      }
                    >
                      {(fallback) => (
                        <Dynamic
                          component={fallback}
                          searchQuery={searchQuery()}
                          sorted={sorted()}
                        />
                      )}
                    </Show>
                  }
                >
                  {(p) => (
                    <PluginErrorBoundary pluginId={p.id.split(":")[0]}>
                      <Dynamic
                        component={p.component as Component<RightPanelViewProps>}
                        collapsed={collapsed()}
                        searchQuery={searchQuery()}
                        sorted={sorted()}
                        addRequest={addRequest()}
                      />
                    </PluginErrorBoundary>
                  )}
                </Show>
              );
            }}
          </Show>
        </div>
      </div>
    </aside>
  );
}
