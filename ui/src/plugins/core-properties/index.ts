// Properties: the right-hand properties panel, its toggle command and the frontmatter tools.
import type {
  Plugin,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
  RightPanelView,
} from "../../core/pluginTypes";
import { withLocalContext } from "../../core/localContext";
import { rightPanelFor } from "../../shared/rightPanel";
import { PropertiesStoresContext, type PropertiesStores } from "./propertiesStores";
import type { QueryOperator } from "../../core/types";
import { PropertiesPanel } from "./PropertiesPanel";
import { ICONS } from "../../shared/icons";

const PROPERTIES_VIEW: RightPanelView = {
  id: "properties",
  label: "Properties",
  tooltip: "YAML frontmatter properties",
  searchTooltip: "Search properties",
  icon: ICONS.properties,
  action: { kind: "add", title: "Add property" },
  order: 40,
};

const manifest: PluginManifest = {
  id: "core-properties",
  name: "Properties",
  version: "1.1.0",
  description: "View and query YAML frontmatter properties from notes",
  author: "Tessary",
  capabilities: ["ui:sidebar", "editor:read", "frontmatter:read"],
  settings: [
    {
      key: "showAllProperties",
      name: "Show All Properties",
      description: "Show all frontmatter properties including internal ones",
      type: "boolean",
      default: true,
    },
  ],
  rightPanelViews: [PROPERTIES_VIEW],
};

const OPERATORS: readonly QueryOperator[] = ["exists", "equals", "contains"];

const asText = (value: unknown): string | undefined =>
  typeof value === "string" ? value : undefined;

const toNotes = (found: { id: string; title: string; filePath: string }[]) =>
  found.map(({ id, title, filePath }) => ({ id, title, path: filePath }));

export type CorePropertiesDeps = PropertiesStores;

export function createPlugin(deps: CorePropertiesDeps): Plugin {
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      const frontmatter = api.frontmatter!;
      api.ui.registerSidebarPanel(
        rightPanelFor(
          PROPERTIES_VIEW,
          withLocalContext(PropertiesStoresContext, deps, PropertiesPanel),
          70,
        ),
      );
      api.commands.register({
        id: "toggle-properties",
        name: "Toggle Properties Panel",
        icon: ICONS.properties,
        callback: () => api.events.emit("ui:panel-toggled", { panel: "properties" }),
      });

      api.tools.register({
        name: "get_properties",
        description: "Get YAML frontmatter properties from the current note or a specific note",
        parameters: [
          {
            name: "noteId",
            type: "string",
            description: "Optional note ID. If not provided, uses the active note.",
            required: false,
          },
        ],
        async execute(args: { noteId?: unknown }) {
          const data = await frontmatter.get(asText(args?.noteId));
          if (data === null) return { success: false, error: "No frontmatter found" };
          const properties = Object.entries(data.properties).map(([key, property]) => ({
            key,
            value: property.value,
            type: property.type,
          }));
          return { success: true, properties, aliases: data.aliases, tags: data.tags };
        },
      });
      api.tools.register({
        name: "query_by_property",
        description: "Find notes that have a specific frontmatter property",
        parameters: [
          {
            name: "key",
            type: "string",
            description: "The property key to search for",
            required: true,
          },
          {
            name: "value",
            type: "string",
            description: "Optional value to match",
            required: false,
          },
          {
            name: "operator",
            type: "string",
            description: "Query operator: exists, equals, or contains",
            required: false,
            enum: [...OPERATORS],
          },
        ],
        async execute(args: { key?: unknown; value?: unknown; operator?: unknown }) {
          const operator = OPERATORS.find((op) => op === args?.operator);
          const found = await frontmatter.queryByProperty(
            asText(args?.key) ?? "",
            asText(args?.value),
            operator,
          );
          return { success: true, notes: toNotes(found) };
        },
      });
      api.tools.register({
        name: "query_by_tag",
        description: "Find notes that have a specific tag in their frontmatter",
        parameters: [
          {
            name: "tag",
            type: "string",
            description: "The tag to search for (without # prefix)",
            required: true,
          },
        ],
        async execute(args: { tag?: unknown }) {
          return {
            success: true,
            notes: toNotes(await frontmatter.queryByTag(asText(args?.tag) ?? "")),
          };
        },
      });
    },
  };
  return { manifest, definition };
}
