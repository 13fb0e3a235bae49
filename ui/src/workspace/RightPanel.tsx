// The right panel: five views of the active note, each served by a registered plugin panel
// (or the shell's own link list), with a row of actions per view. Closed, it is a 36 px strip;
// its content stays mounted then, so a panel keeps its state across closing and opening.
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
import { dispatchWindowEvent } from "../core/eventBus";
import type { SidebarPanel } from "../core/pluginTypes";
import { usePluginManager } from "../core/pluginManager";
import { PluginErrorBoundary } from "./ErrorBoundary";
import { Icon, type IconName } from "./icons";
import { LinkList } from "./LinkList";
import type { RightPanelViewProps } from "./panelProps";
import "./workspace.css";

export type RightView = "backlinks" | "outlinks" | "tags" | "properties" | "outline";

interface ViewEntry {
  view: RightView;
  label: string;
  tooltip: string;
  icon: IconName;
  panelId: string;
  searchTooltip: string;
}

export const RIGHT_VIEWS: readonly ViewEntry[] = [
  {
    view: "backlinks",
    label: "Backlinks",
    tooltip: "Backlinks - notes linking to this note",
    icon: "backlinks",
    panelId: "core-backlinks:backlinks",
    searchTooltip: "Search backlinks",
  },
  {
    view: "outlinks",
    label: "Outlinks",
    tooltip: "Outlinks - notes this note links to",
    icon: "outlinks",
    panelId: "core-backlinks:outlinks",
    searchTooltip: "Search outlinks",
  },
  {
    view: "tags",
    label: "Tags",
    tooltip: "Tags in this note",
    icon: "tag",
    panelId: "core-tags:tags",
    searchTooltip: "Search tags",
  },
  {
    view: "properties",
    label: "Properties",
    tooltip: "YAML frontmatter properties",
    icon: "properties",
    panelId: "core-properties:properties",
    searchTooltip: "Search properties",
  },
  {
    view: "outline",
    label: "Outline",
    tooltip: "Document outline (headings)",
    icon: "outline",
    panelId: "core-outline:outline",
    searchTooltip: "Search headings",
  },
];

const isRightView = (value: unknown): value is RightView =>
  RIGHT_VIEWS.some((entry) => entry.view === value);

export interface RightPanelProps {
  isOpen: boolean;
  onToggle: () => void;
}

export function RightPanel(props: RightPanelProps) {
  const pluginManager = usePluginManager();
  const [view, setView] = createSignal<RightView>("outline");
  const [searchOpen, setSearchOpen] = createSignal(false);
  const [searchQuery, setSearchQuery] = createSignal("");
  const [collapsed, setCollapsed] = createSignal(false);
  const [sorted, setSorted] = createSignal(false);
  const [addRequest, setAddRequest] = createSignal(0);

  const panels = createMemo(() => {
    pluginManager.uiVersion();
    const byId = new Map<string, SidebarPanel>();
    for (const panel of pluginManager.getSidebarPanels())
      if (panel.position === "right") byId.set(panel.id, panel);
    return byId;
  });
  const current = () => RIGHT_VIEWS.find((s) => s.view === view())!;
  const panelFor = (s: ViewEntry) => panels().get(s.panelId);
  const available = (s: ViewEntry) =>
    s.view === "backlinks" || s.view === "outlinks" || panelFor(s) !== undefined;

  function show(next: RightView) {
    setView(next);
    setSearchOpen(false);
    setSearchQuery("");
    setCollapsed(false);
    setSorted(false);
  }

  onMount(() => {
    const onSetView = (event: Event) => {
      const detail = (event as CustomEvent<{ view?: unknown } | undefined>).detail;
      if (isRightView(detail?.view)) show(detail.view);
    };
    window.addEventListener("rightpanel:set-view", onSetView);
    onCleanup(() => window.removeEventListener("rightpanel:set-view", onSetView));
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
        <For each={RIGHT_VIEWS}>
          {(s) => (
            <button
              type="button"
              class="ws-icon-button"
              title={s.label}
              aria-label={s.label}
              onClick={() => {
                dispatchWindowEvent("rightpanel:set-view", { view: s.view });
                if (!props.isOpen) props.onToggle();
              }}
            >
              <Icon name={s.icon} />
            </button>
          )}
        </For>
      </div>
      <div class="ws-right-content" aria-hidden={!props.isOpen}>
        <div class="ws-right-header">
          <div class="ws-right-views" role="tablist">
            <For each={RIGHT_VIEWS}>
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
                  <Icon name={s.icon} />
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
          <span class="ws-right-title">{current().label}</span>
          <button
            type="button"
            class="ws-icon-button"
            classList={{ active: searchOpen() }}
            title={current().searchTooltip}
            aria-pressed={searchOpen()}
            onClick={toggleSearch}
          >
            <Icon name="search" size={14} />
          </button>
          <Switch>
            <Match when={view() === "backlinks" || view() === "outlinks" || view() === "tags"}>
              <button
                type="button"
                class="ws-icon-button"
                classList={{ active: sorted() }}
                title={view() === "tags" ? "Sort tags" : "Sort links"}
                aria-pressed={sorted()}
                onClick={() => setSorted(!sorted())}
              >
                <Icon name="sort" size={14} />
              </button>
            </Match>
            <Match when={view() === "properties"}>
              <button
                type="button"
                class="ws-icon-button"
                title="Add property"
                onClick={() => setAddRequest(addRequest() + 1)}
              >
                <Icon name="plus" size={14} />
              </button>
            </Match>
            <Match when={view() === "outline"}>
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
                    s.view === "backlinks" || s.view === "outlinks" ? (
                      <LinkList
                        initialView={s.view}
                        searchQuery={searchQuery()}
                        sorted={sorted()}
                      />
                    ) : (
                      <div class="ws-placeholder">
                        <Icon name={s.icon} size={28} />
                        <div class="ws-placeholder-title">{`${s.label} Panel`}</div>
                        <div class="ws-placeholder-text">Plugin not loaded</div>
                      </div>
                    )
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
