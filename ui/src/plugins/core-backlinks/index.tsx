// Backlinks and outlinks: two right-hand panels over the link list, their toggle commands and
// the two link tools.
import type { CommandClient } from "../../core/commandClient";
import type { PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import { BacklinksPanel, OutlinksPanel } from "../../workspace/LinkList";
import { errorText } from "../../core/errorText";
import { ICONS } from "../icons";

export const manifest: PluginManifest = {
  id: "core-backlinks",
  name: "Backlinks",
  version: "1.0.0",
  description: "View incoming and outgoing links for the current note",
  author: "Tessary",
  capabilities: ["ui:sidebar", "vault:read"],
};

export interface CoreBacklinksDeps {
  commandClient: Pick<CommandClient, "getBacklinks" | "getOutlinks">;
}

export function createPlugin(deps: CoreBacklinksDeps): PluginDefinition {
  const { commandClient } = deps;
  return {
    async onEnable(api: PluginAPI) {
      api.ui.registerSidebarPanel({
        id: "backlinks",
        name: "Backlinks",
        icon: ICONS.backlinks,
        component: BacklinksPanel,
        position: "right",
        priority: 100,
      });
      api.ui.registerSidebarPanel({
        id: "outlinks",
        name: "Outlinks",
        icon: ICONS.outlinks,
        component: OutlinksPanel,
        position: "right",
        priority: 95,
      });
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
            const links =
              key === "backlinks"
                ? await commandClient.getBacklinks(noteId)
                : await commandClient.getOutlinks(noteId);
            return { success: true, noteId, [key]: links };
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
}
