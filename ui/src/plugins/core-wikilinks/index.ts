// WikiLinks: "[[target|alias]]" support in the editors (marks, Mod-click, title completion)
// and in rendered notes (unresolved links marked), over the vault store's note list.
import type { EditorStore, VaultLinks } from "../../core/hostStores";
import type { Plugin, PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import { revealLinkedSection } from "../../shared/linkedSection";
import {
  unresolvedLinkPostProcessor,
  wikiLinkCompletionSource,
  wikiLinkExtension,
} from "./wikiLinkEditor";

const manifest: PluginManifest = {
  id: "core-wikilinks",
  name: "WikiLinks",
  version: "1.0.0",
  description: "Wiki-style [[links]] between notes",
  author: "Tessary",
  capabilities: ["editor:read", "editor:write", "vault:read"],
  settings: [
    {
      key: "showUnresolvedDifferently",
      name: "Highlight Unresolved Links",
      description: "Show unresolved links in a different color",
      type: "boolean",
      default: true,
    },
    {
      key: "autoCreateOnClick",
      name: "Auto-create on Click",
      description: "Create a new note when clicking an unresolved link",
      type: "boolean",
      default: false,
    },
  ],
};

/**
 * Opens a link's target in the active tab: the note the marks showed as resolved by its id,
 * any other target by title; a followed link is reported to the navigation trail.
 */
export async function followWikiLink(
  api: PluginAPI,
  editorStore: EditorStore,
  links: VaultLinks,
  target: string,
): Promise<void> {
  // Copied: opening in place gives the same tab another note.
  const tab = editorStore.getActiveTab();
  const source = tab && { noteId: tab.noteId, title: tab.title };
  let opened = false;
  try {
    const note = await links.resolveFollowed(source?.noteId, target);
    opened = note
      ? await editorStore.openNoteInPlace(note.id)
      : await editorStore.openNoteByTitleInPlace(target);
  } catch (error) {
    console.error(`[WikiLinks] Failed to open ${target}:`, error);
    return;
  }
  if (!opened) {
    console.warn(`Note not found: ${target}`);
    return;
  }
  revealLinkedSection(editorStore, api.events, target);
  const reached = editorStore.getActiveTab();
  if (source === undefined || reached === undefined) return;
  await api.events.emit("navigation:link-followed", {
    sourceId: source.noteId,
    sourceTitle: source.title,
    targetId: reached.noteId,
    targetTitle: reached.title,
    direction: "outlink",
  });
}

export interface WikiLinksDeps {
  editorStore: EditorStore;
  vaultLinks: VaultLinks;
}

export function createPlugin(deps: WikiLinksDeps): Plugin {
  const links = deps.vaultLinks;
  const definition: PluginDefinition = {
    async onEnable(api: PluginAPI) {
      api.tools.register({
        name: "get_linked_notes",
        description: "Get all notes that the current note links to via wikilinks",
        parameters: [
          {
            name: "noteId",
            type: "string",
            description: "The ID of the note to analyze",
            required: true,
          },
        ],
        async execute(args: { noteId?: unknown }) {
          return {
            success: true,
            noteId: typeof args?.noteId === "string" ? args.noteId : "",
            links: [],
            message: "Wikilink extraction not yet fully implemented",
          };
        },
      });

      const editor = api.editor;
      if (editor === undefined) return;
      editor.registerExtension(
        wikiLinkExtension({
          index: links.index,
          watchNotes: links.watchNotes,
          follow: (target) => followWikiLink(api, deps.editorStore, links, target),
        }),
      );
      editor.registerAutocomplete(wikiLinkCompletionSource(links.index), { priority: 100 });
      editor.registerMarkdownPostProcessor(unresolvedLinkPostProcessor(links.index), {
        selector: ".wikilink",
        priority: 100,
      });
    },
  };
  return { manifest, definition };
}
