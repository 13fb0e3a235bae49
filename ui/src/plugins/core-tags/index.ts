// Tags: the right-hand tags panel, its toggle command and the two tag tools.
import type {
  Plugin,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
  RightPanelView,
} from "../../core/pluginTypes";
import { withLocalContext } from "../../core/localContext";
import { rightPanelFor } from "../../shared/rightPanel";
import { TagsStoresContext, type TagsStores } from "./tagsStores";
import { TagsPanel } from "./TagsPanel";
import { extractTags } from "./tags";
import { ICONS } from "../../shared/icons";

const TAGS_VIEW: RightPanelView = {
  id: "tags",
  label: "Tags",
  tooltip: "Tags in this note",
  searchTooltip: "Search tags",
  icon: ICONS.tag,
  action: { kind: "sort", title: "Sort tags" },
  order: 30,
};

const manifest: PluginManifest = {
  id: "core-tags",
  name: "Tags",
  version: "1.0.0",
  description: "View and manage tags in the current note",
  author: "Tessary",
  capabilities: ["ui:sidebar", "editor:read", "search:read"],
  settings: [
    {
      key: "showTagCount",
      name: "Show Tag Count",
      description: "Display occurrence count next to tags",
      type: "boolean",
      default: true,
    },
  ],
  rightPanelViews: [TAGS_VIEW],
};

export type CoreTagsDeps = TagsStores;

export function createPlugin(deps: CoreTagsDeps): Plugin {
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      api.ui.registerSidebarPanel(
        rightPanelFor(TAGS_VIEW, withLocalContext(TagsStoresContext, deps, TagsPanel), 60),
      );
      api.commands.register({
        id: "toggle-tags",
        name: "Toggle Tags Panel",
        icon: ICONS.tag,
        callback: () => api.events.emit("ui:panel-toggled", { panel: "tags" }),
      });
      api.tools.register({
        name: "get_tags",
        description: "Get all tags from the current note",
        parameters: [],
        async execute() {
          const content = api.editor!.getActiveContent();
          if (content === null) return { success: false, error: "No note open" };
          return { success: true, tags: extractTags(content) };
        },
      });
      api.tools.register({
        name: "search_by_tag",
        description: "Search for notes containing a specific tag",
        parameters: [
          {
            name: "tag",
            type: "string",
            description: "The tag to search for (without #)",
            required: true,
          },
        ],
        async execute(args: { tag?: unknown }) {
          const tag = typeof args?.tag === "string" ? args.tag : "";
          if (tag === "") return { success: false, error: "Tag is required" };
          return { success: true, tag, results: await api.search!.query(`#${tag}`, { limit: 20 }) };
        },
      });
    },
  };
  return { manifest, definition };
}
