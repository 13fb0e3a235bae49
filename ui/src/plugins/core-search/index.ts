// Search: the "search" service over the backend's full-text search and quick open, the
// palette command and the two search tools.
import type { Plugin, PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import type { NoteSearchResult } from "../../core/types";
import { errorText } from "../../core/errorText";
import { ICONS } from "../../shared/icons";

const manifest: PluginManifest = {
  id: "core-search",
  name: "Search",
  version: "1.0.0",
  description: "Full-text search for vault notes",
  author: "Tessary",
  capabilities: ["search:read"],
  settings: [
    {
      key: "maxResults",
      name: "Maximum Results",
      description: "Maximum number of search results to show",
      type: "number",
      default: 20,
      min: 5,
      max: 100,
    },
    {
      key: "minQueryLength",
      name: "Minimum Query Length",
      description: "Minimum characters before searching",
      type: "number",
      default: 2,
      min: 1,
      max: 5,
    },
  ],
};

export interface SearchService {
  search(query: string, limit?: number): Promise<NoteSearchResult[]>;
  quickOpen(query: string): Promise<NoteSearchResult[]>;
}

function readMaxResults(api: PluginAPI): number {
  const value = api.settings.get("maxResults");
  return typeof value === "number" && Number.isFinite(value) ? value : 20;
}

export function createPlugin(): Plugin {
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      // Read once: a change takes effect at the next enabling.
      const maxResults = readMaxResults(api);
      const search = api.search!;
      const service: SearchService = {
        search: (query, limit) => search.searchNotes(query, limit ?? maxResults),
        quickOpen: (query) => search.quickOpen(query),
      };
      api.services.register("search", service);

      api.commands.register({
        id: "open",
        name: "Search Notes",
        icon: ICONS.search,
        hotkey: "Mod-o",
        hotkeyIgnores: ["Alt"],
        callback: () => api.events.emit("ui:command-palette-opened"),
      });

      api.tools.register({
        name: "search_notes",
        description: "Search for notes in the vault by content or title",
        parameters: [
          { name: "query", type: "string", description: "The search query", required: true },
          {
            name: "limit",
            type: "number",
            description: "Maximum number of results",
            required: false,
          },
        ],
        async execute(args: { query?: unknown; limit?: unknown }) {
          const query = typeof args?.query === "string" ? args.query : "";
          if (query.length < 2)
            return { success: false, error: "Query must be at least 2 characters" };
          const limit = typeof args.limit === "number" ? args.limit : undefined;
          try {
            const hits = await service.search(query, limit);
            return {
              success: true,
              results: hits.map(({ noteId, title, snippet, score }) => ({
                noteId,
                title,
                snippet,
                score,
              })),
            };
          } catch (error) {
            return { success: false, error: errorText(error) };
          }
        },
      });
      api.tools.register({
        name: "quick_open",
        description: "Quick open a note by title (fuzzy search)",
        parameters: [
          { name: "query", type: "string", description: "The title to search for", required: true },
        ],
        async execute(args: { query?: unknown }) {
          const query = typeof args?.query === "string" ? args.query : "";
          if (query === "") return { success: false, error: "Query is required" };
          try {
            const hits = await service.quickOpen(query);
            return {
              success: true,
              results: hits.map(({ noteId, title, score }) => ({ noteId, title, score })),
            };
          } catch (error) {
            return { success: false, error: errorText(error) };
          }
        },
      });
    },
  };
  return { manifest, definition };
}
