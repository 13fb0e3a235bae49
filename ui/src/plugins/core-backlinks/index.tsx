// Backlinks and outlinks: two right-hand panels over the link list, their views in the right
// panel, their toggle commands, the two link tools and the plugin's settings section.
import type { JSX } from "solid-js";
import type {
  Plugin,
  PluginAPI,
  PluginDefinition,
  PluginManifest,
  RightPanelView,
  RightPanelViewProps,
} from "../../core/pluginTypes";
import { withLocalContext } from "../../core/localContext";
import { errorText } from "../../core/errorText";
import { BacklinksSection } from "./BacklinksSection";
import { BacklinksPanel, LinkList, OutlinksPanel, type LinkSource } from "./LinkList";
import { ICONS } from "../../shared/icons";
import { rightPanelFor } from "../../shared/rightPanel";
import { LinkStoresContext, type LinkStores } from "./linkStores";

export type CoreBacklinksDeps = LinkStores;

/** The manifest and the definition share the plugin's vault access, so they are made together. */
export function createPlugin(deps: CoreBacklinksDeps): Plugin {
  // The plugin's vault access, from its loading on: disabling keeps it, so the views' fallback
  // lists read through it too. Before the plugin has loaded the lists are empty.
  let vault: LinkSource | undefined;
  const loadedLinks: LinkSource = {
    getBacklinks: async (noteId) => (vault ? vault.getBacklinks(noteId) : []),
    getOutlinks: async (noteId) => (vault ? vault.getOutlinks(noteId) : []),
  };
  // The views and panels draw with the stores the plugin was made with.
  const withStores = <P extends object>(component: (props: P) => JSX.Element) =>
    withLocalContext(LinkStoresContext, deps, component);

  // While the plugin is off, both views show the one link list with its own switch.
  const backlinksView: RightPanelView = {
    id: "backlinks",
    label: "Backlinks",
    tooltip: "Backlinks - notes linking to this note",
    searchTooltip: "Search backlinks",
    icon: ICONS.backlinks,
    action: { kind: "sort", title: "Sort links" },
    order: 10,
    fallback: withStores((props: RightPanelViewProps) => (
      <LinkList {...props} links={loadedLinks} initialView="backlinks" />
    )),
  };
  const outlinksView: RightPanelView = {
    id: "outlinks",
    label: "Outlinks",
    tooltip: "Outlinks - notes this note links to",
    searchTooltip: "Search outlinks",
    icon: ICONS.outlinks,
    action: { kind: "sort", title: "Sort links" },
    order: 20,
    fallback: withStores((props: RightPanelViewProps) => (
      <LinkList {...props} links={loadedLinks} initialView="outlinks" />
    )),
  };

  const manifest: PluginManifest = {
    id: "core-backlinks",
    name: "Backlinks",
    version: "1.0.0",
    description: "View incoming and outgoing links for the current note",
    author: "Tessary",
    capabilities: ["ui:sidebar", "vault:read"],
    rightPanelViews: [backlinksView, outlinksView],
    settingsSections: [
      { id: "backlinks", icon: ICONS.backlinks, order: 70, component: BacklinksSection },
    ],
  };

  const definition: PluginDefinition = {
    async onLoad(api: PluginAPI) {
      vault = api.vault;
    },

    async onEnable(api: PluginAPI) {
      const links = api.vault!;
      api.ui.registerSidebarPanel(
        rightPanelFor(
          backlinksView,
          withStores((props: RightPanelViewProps) => <BacklinksPanel {...props} links={links} />),
          100,
        ),
      );
      api.ui.registerSidebarPanel(
        rightPanelFor(
          outlinksView,
          withStores((props: RightPanelViewProps) => <OutlinksPanel {...props} links={links} />),
          95,
        ),
      );
      api.commands.register({
        id: "toggle-backlinks",
        name: "Toggle Backlinks Panel",
        icon: ICONS.backlinks,
        callback: () => api.events.emit("ui:panel-toggled", { panel: "backlinks" }),
      });
      api.commands.register({
        id: "toggle-outlinks",
        name: "Toggle Outlinks Panel",
        icon: ICONS.outlinks,
        callback: () => api.events.emit("ui:panel-toggled", { panel: "outlinks" }),
      });

      // The lists come from the backend's link commands, the same ones the panels show.
      const linkTool = (name: string, description: string, key: "backlinks" | "outlinks") => ({
        name,
        description,
        parameters: [
          { name: "noteId", type: "string", description: "The ID of the note", required: true },
        ],
        async execute(args: { noteId?: unknown }) {
          const noteId = typeof args?.noteId === "string" ? args.noteId : "";
          const note = noteId === "" ? null : await api.vault!.getNote(noteId);
          if (note === null) return { success: false, error: "Note not found" };
          try {
            const found =
              key === "backlinks"
                ? await links.getBacklinks(noteId)
                : await links.getOutlinks(noteId);
            return { success: true, noteId, [key]: found };
          } catch (error) {
            return { success: false, error: errorText(error) };
          }
        },
      });
      api.tools.register(
        linkTool("get_backlinks", "Get all notes that link to the specified note", "backlinks"),
      );
      api.tools.register(
        linkTool("get_outlinks", "Get all notes that the specified note links to", "outlinks"),
      );
    },
  };

  return { manifest, definition };
}
