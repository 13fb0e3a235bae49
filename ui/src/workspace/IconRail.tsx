// The 44 px rail at the window's left edge: the sidebar toggle, new note, search, a button for
// each main view the plugins register and, at the bottom, settings.
import { For, type JSX } from "solid-js";
import { usePluginManager } from "../core/pluginManager";
import { Icon } from "../shared/Icon";
import "../shared/controls.css";
import "./iconRail.css";

/** "search", "settings", or the key of a registered main view. */
export type RailView = string;

export interface IconRailProps {
  sidebarVisible: boolean;
  onToggleSidebar: () => void;
  activeView: RailView | null;
  onSelectView: (view: RailView) => void;
  onNewNote: () => void;
}

function RailButton(props: {
  label: string;
  icon: JSX.Element;
  active?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      class="ws-rail-button"
      classList={{ active: !!props.active }}
      aria-label={props.label}
      aria-pressed={props.active === undefined ? undefined : props.active}
      data-tooltip={props.label}
      onClick={() => props.onClick()}
    >
      {props.icon}
    </button>
  );
}

export function IconRail(props: IconRailProps) {
  const pluginManager = usePluginManager();
  return (
    <nav class="ws-rail" aria-label="Workspace">
      <RailButton
        label={props.sidebarVisible ? "Hide Sidebar" : "Show Sidebar"}
        icon={<Icon name="sidebar" size={18} />}
        active={props.sidebarVisible}
        onClick={props.onToggleSidebar}
      />
      <div class="ws-rail-divider" />
      <RailButton
        label="New Note"
        icon={<Icon name="newFile" size={18} />}
        onClick={props.onNewNote}
      />
      <RailButton
        label="Search"
        icon={<Icon name="search" size={18} />}
        active={props.activeView === "search"}
        onClick={() => props.onSelectView("search")}
      />
      <For each={pluginManager.getMainViews()}>
        {(view) => (
          <RailButton
            label={view.name}
            icon={<Icon path={view.icon} size={18} />}
            active={props.activeView === view.id}
            onClick={() => props.onSelectView(view.id)}
          />
        )}
      </For>
      <div class="ws-rail-spacer" />
      <RailButton
        label="Settings"
        icon={<Icon name="settings" size={18} />}
        active={props.activeView === "settings"}
        onClick={() => props.onSelectView("settings")}
      />
    </nav>
  );
}
