// Outline: the right-hand outline panel, its toggle command and the outline tool.
import type {
  Plugin,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
  RightPanelView,
} from "../../core/pluginTypes";
import { withLocalContext } from "../../core/localContext";
import { rightPanelFor } from "../../shared/rightPanel";
import { OutlineStoresContext, type OutlineStores } from "./outlineStores";
import { OutlinePanel } from "./OutlinePanel";
import { extractHeadings } from "./outline";
import { ICONS } from "../../shared/icons";

const OUTLINE_VIEW: RightPanelView = {
  id: "outline",
  label: "Outline",
  tooltip: "Document outline (headings)",
  searchTooltip: "Search headings",
  icon: ICONS.outline,
  action: { kind: "collapse" },
  order: 50,
};

const manifest: PluginManifest = {
  id: "core-outline",
  name: "Outline",
  version: "1.0.0",
  description: "Document outline showing headings from the current note",
  author: "Tessary",
  capabilities: ["ui:sidebar", "editor:read"],
  settings: [
    {
      key: "showHeadingLevel",
      name: "Show Heading Level",
      description: "Display H1, H2, etc. indicators",
      type: "boolean",
      default: true,
    },
  ],
  rightPanelViews: [OUTLINE_VIEW],
};

export type CoreOutlineDeps = OutlineStores;

export function createPlugin(deps: CoreOutlineDeps): Plugin {
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      api.ui.registerSidebarPanel(
        rightPanelFor(OUTLINE_VIEW, withLocalContext(OutlineStoresContext, deps, OutlinePanel), 50),
      );
      api.commands.register({
        id: "toggle-outline",
        name: "Toggle Outline Panel",
        icon: ICONS.outline,
        callback: () => api.events.emit("ui:panel-toggled", { panel: "outline" }),
      });
      api.tools.register({
        name: "get_outline",
        description: "Get the heading outline of the current note",
        parameters: [],
        async execute() {
          const content = api.editor!.getActiveContent();
          if (content === null) return { success: false, error: "No note open" };
          const outline = extractHeadings(content).map(({ level, text, line }) => ({
            level,
            text,
            line,
          }));
          return { success: true, outline };
        },
      });
    },
  };
  return { manifest, definition };
}
