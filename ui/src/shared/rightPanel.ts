// A right-panel view and the panel that serves it are one declaration: the panel a plugin
// registers for a view it declares takes the view's id, name and icon.
import type { Component } from "solid-js";
import type { RightPanelView, RightPanelViewProps, SidebarPanel } from "../core/pluginTypes";

/** The right-hand panel that serves `view`, drawn by `component`; higher `priority` first. */
export function rightPanelFor(
  view: RightPanelView,
  component: Component<RightPanelViewProps>,
  priority: number,
): SidebarPanel {
  return {
    id: view.id,
    name: view.label,
    icon: view.icon,
    // The right panel hands its views their props; the registry's type knows no props.
    component: component as SidebarPanel["component"],
    position: "right",
    priority,
  };
}
