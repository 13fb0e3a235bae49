// The 44 px rail at the window's left edge: the sidebar toggle, new note, search, the graph
// view (while its plugin is enabled) and, at the bottom, settings.
import { Show } from "solid-js";
import { usePluginManager } from "../core/pluginManager";
import { Icon, type IconName } from "./icons";
import "./workspace.css";

export type RailView = "search" | "graph" | "settings";

export interface IconRailProps {
  sidebarVisible: boolean;
  onToggleSidebar: () => void;
  activeView: RailView | null;
  onSelectView: (view: RailView) => void;
  onNewNote: () => void;
}

function RailButton(props: {
  label: string;
  icon: IconName;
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
      <Icon name={props.icon} size={18} />
    </button>
  );
}

export function IconRail(props: IconRailProps) {
  const pluginManager = usePluginManager();
  const graphEnabled = () => pluginManager.getPlugin("core-graph")?.state === "enabled";
  return (
    <nav class="ws-rail" aria-label="Workspace">
      <RailButton
        label={props.sidebarVisible ? "Hide Sidebar" : "Show Sidebar"}
        icon="sidebar"
        active={props.sidebarVisible}
        onClick={props.onToggleSidebar}
      />
      <div class="ws-rail-divider" />
      <RailButton label="New Note" icon="filePlus" onClick={props.onNewNote} />
      <RailButton
        label="Search"
        icon="search"
        active={props.activeView === "search"}
        onClick={() => props.onSelectView("search")}
      />
      <Show when={graphEnabled()}>
        <RailButton
          label="Graph View"
          icon="graph"
          active={props.activeView === "graph"}
          onClick={() => props.onSelectView("graph")}
        />
      </Show>
      <div class="ws-rail-spacer" />
      <RailButton
        label="Settings"
        icon="settings"
        active={props.activeView === "settings"}
        onClick={() => props.onSelectView("settings")}
      />
    </nav>
  );
}
