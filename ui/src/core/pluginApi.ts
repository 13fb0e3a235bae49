// PluginAPI: the object a loaded plugin works through. The manager builds one per plugin at
// loading and keeps it until unloading.
//
// The parts that reach the editor, the vault, the graph, search, AI and frontmatter exist only
// when the manifest lists one of their capabilities; a writing operation without its
// capability fails with the capability error before anything is sent. Reads against the
// backend answer null or an empty list when the command fails (`listNotes`, the link lists and
// the search's `searchNotes` and `quickOpen` reject); writes
// pass the command's error on. Every remover an operation returns is also recorded as one of
// the plugin's cleanups, which the manager runs when the plugin is disabled.
import type { CommandClient } from "./commandClient";
import type { EventBus } from "./eventBus";
import type { ExtensionRegistry } from "./extensionRegistry";
import type {
  CheckedCapability,
  ContextMenuEntry,
  MainView,
  PluginAPI,
  PluginAiAPI,
  PluginCommand,
  PluginEditorAPI,
  PluginFrontmatterAPI,
  PluginGraphAPI,
  PluginManifest,
  PluginNote,
  PluginNoteRef,
  PluginSearchAPI,
  PluginVaultAPI,
  Remover,
  SidebarPanel,
  StatusBarItem,
  ToolDefinition,
} from "./pluginTypes";
import type { ServiceRegistry } from "./serviceRegistry";
import type { FileTreeNode, Note, NoteSummary, PropertyValue } from "./types";

/**
 * What the API needs of the workspace stores: the active tab, and a refresh of the vault's
 * mirror after a plugin changed the vault.
 */
export interface ActiveTabView {
  noteId: string;
  content: string;
}

export interface WorkspaceAccess {
  activeTab(): ActiveTabView | null;
  // A plugin created, changed or deleted a note: reload the vault's mirror.
  vaultChanged(): void;
}

export type ApiCommands = Pick<
  CommandClient,
  | "getNote"
  | "getNoteByTitle"
  | "createNote"
  | "updateNote"
  | "deleteNote"
  | "listNotes"
  | "getFileTree"
  | "getGraphData"
  | "getNeighbors"
  | "searchNotes"
  | "quickOpen"
  | "getBacklinks"
  | "getOutlinks"
  | "getFrontmatter"
  | "getProperty"
  | "getProperties"
  | "queryNotesByProperty"
  | "queryNotesByTag"
>;

/**
 * What the plugin manager gives the API: its registries, the plugin's settings and storage,
 * and the page-wide services.
 */
export interface PluginApiHost {
  bus: EventBus;
  services: ServiceRegistry;
  extensions: ExtensionRegistry;
  commands: ApiCommands;
  workspace: WorkspaceAccess;

  registerCommand(pluginId: string, command: PluginCommand): Remover;
  executeCommand(commandId: string): Promise<void>;
  getCommands(): PluginCommand[];
  registerSidebarPanel(pluginId: string, panel: SidebarPanel): Remover;
  registerMainView(pluginId: string, view: MainView): Remover;
  registerStatusBarItem(pluginId: string, item: StatusBarItem): Remover;
  registerContextMenuEntry(pluginId: string, menuId: string, entry: ContextMenuEntry): Remover;
  registerTool(pluginId: string, tool: ToolDefinition): Remover;
  getTools(): ToolDefinition[];
  executeTool(name: string, args: Record<string, unknown>): Promise<unknown>;

  // Undefined when the plugin has no settings object yet.
  settingsOf(pluginId: string): Record<string, unknown> | undefined;
  // Creates the settings object when missing, stores, persists, and awaits the bus event.
  setSetting(pluginId: string, key: string, value: unknown): Promise<void>;

  storageGet(pluginId: string, key: string): unknown;
  storageSet(pluginId: string, key: string, value: unknown): void;
  storageDelete(pluginId: string, key: string): void;
  storageClear(pluginId: string): void;
}

export function capabilityError(capability: string): Error {
  return new Error(`Plugin does not have ${capability} capability`);
}

const PROPERTY_TYPES_AS_IS = new Set(["string", "number", "boolean", "date", "link"]);

/**
 * A property value as plugins see it: the known scalar types pass, arrays and objects are
 * normalised member by member, and anything else becomes its text as a string.
 */
export function normalizePropertyValue(input: unknown): PropertyValue {
  if (typeof input !== "object" || input === null || !("type" in input)) {
    return { type: "string", value: textOf(input) };
  }
  const { type, value } = input as { type: unknown; value: unknown };
  if (typeof type === "string" && PROPERTY_TYPES_AS_IS.has(type)) {
    return { type, value } as PropertyValue;
  }
  if (type === "array" && Array.isArray(value)) {
    return { type: "array", value: value.map(normalizePropertyValue) };
  }
  if (type === "object" && typeof value === "object" && value !== null && !Array.isArray(value)) {
    const members: Record<string, PropertyValue> = {};
    for (const [key, member] of Object.entries(value)) {
      members[key] = normalizePropertyValue(member);
    }
    return { type: "object", value: members };
  }
  return { type: "string", value: textOf(value) };
}

function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "object" && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

interface PropertyRow {
  key: string;
  valueType: string;
  valueText: string | null;
  valueNumber: number | null;
  valueBoolean: number | null;
  valueDate: number | null;
}

/**
 * A stored property row as a value: the first filled column. The row keeps arrays and
 * objects as JSON text and booleans as 0 or 1, so those are read back into their values.
 */
export function propertyRowValue(row: PropertyRow): PropertyValue {
  const first = [row.valueText, row.valueNumber, row.valueBoolean, row.valueDate].find(
    (v) => v !== null && v !== undefined,
  );
  let value: unknown = first;
  if ((row.valueType === "array" || row.valueType === "object") && typeof first === "string") {
    try {
      value = JSON.parse(first);
    } catch {
      return { type: "string", value: first };
    }
  } else if (row.valueType === "boolean" && typeof first === "number") {
    value = first !== 0;
  }
  return normalizePropertyValue({ type: row.valueType, value });
}

function notePayload(note: Note): PluginNote {
  return {
    id: note.id,
    title: note.title,
    content: note.content,
    path: note.filePath,
    createdAt: note.createdAt,
    modifiedAt: note.updatedAt,
  };
}

function noteRefs(notes: NoteSummary[]): PluginNoteRef[] {
  return notes.map((n) => ({ id: n.id, title: n.title, filePath: n.filePath }));
}

function folderPaths(root: FileTreeNode): string[] {
  const out: string[] = [];
  const walk = (node: FileTreeNode) => {
    if (!node.isDirectory) return;
    out.push(node.path);
    for (const child of node.children) walk(child);
  };
  walk(root);
  return out;
}

async function orFallback<T>(work: () => Promise<T>, fallback: T): Promise<T> {
  try {
    return await work();
  } catch {
    return fallback;
  }
}

// A plain instance rather than an object literal, so reactive stores that hold the record
// keep the API object as it is.
class PluginApiObject {
  constructor(parts: PluginAPI) {
    Object.assign(this, parts);
  }
}

export function createPluginAPI(
  manifest: PluginManifest,
  host: PluginApiHost,
  addCleanup: (cleanup: Remover) => void,
  removeCleanup: (cleanup: Remover) => void,
): PluginAPI {
  const pluginId = manifest.id;
  const capabilities = new Set(manifest.capabilities ?? []);
  const has = (c: CheckedCapability) => capabilities.has(c);
  const hasAny = (...cs: CheckedCapability[]) => cs.some(has);

  const require = (c: CheckedCapability) => {
    if (!has(c)) throw capabilityError(c);
  };
  // For operations that answer a promise: the capability error rejects it.
  const requireAsync = <T>(c: CheckedCapability, work: () => Promise<T>): Promise<T> => {
    if (!has(c)) return Promise.reject(capabilityError(c));
    return work();
  };

  // A remover that runs once and leaves the cleanup set when the plugin calls it itself.
  function track(remove: () => unknown): Remover {
    let done = false;
    const remover: Remover = () => {
      if (done) return;
      done = true;
      removeCleanup(remover);
      remove();
    };
    addCleanup(remover);
    return remover;
  }

  const warn = (text: string) => console.warn(`[PluginAPI] ${text}`);
  const commands = host.commands;
  const activeNoteId = () => host.workspace.activeTab()?.noteId ?? null;

  const parts: PluginAPI = {
    pluginId,
    manifest,

    events: {
      on(event, handler) {
        const subscription = host.bus.on(event, handler as (p: unknown) => unknown);
        track(() => subscription.unsubscribe());
        return subscription;
      },
      once(event, handler) {
        const subscription = host.bus.once(event, handler as (p: unknown) => unknown);
        track(() => subscription.unsubscribe());
        return subscription;
      },
      emit: (event, payload) => host.bus.emit(event, payload),
    },

    settings: {
      get<T>(key: string): T | undefined {
        const stored = host.settingsOf(pluginId);
        if (stored !== undefined && Object.prototype.hasOwnProperty.call(stored, key)) {
          return stored[key] as T;
        }
        return manifest.settings?.find((d) => d.key === key)?.default as T | undefined;
      },
      set: (key, value) => host.setSetting(pluginId, key, value),
      getAll: () => ({ ...(host.settingsOf(pluginId) ?? {}) }),
    },

    commands: {
      register: (command) => track(host.registerCommand(pluginId, command)),
      execute: (commandId) => host.executeCommand(commandId),
      getAll: () => host.getCommands(),
    },

    ui: {
      registerSidebarPanel: (panel) => track(host.registerSidebarPanel(pluginId, panel)),
      registerMainView: (view) => track(host.registerMainView(pluginId, view)),
      registerStatusBarItem: (item) => track(host.registerStatusBarItem(pluginId, item)),
      registerContextMenu: (menuId, entry) =>
        track(host.registerContextMenuEntry(pluginId, menuId, entry)),
      showNotification(message, type = "info") {
        void host.bus.emit("plugin:notification", { message, type });
      },
      showModal() {
        console.warn("[PluginAPI] Modal system not yet implemented");
      },
    },

    tools: {
      register: (tool) => track(host.registerTool(pluginId, tool)),
      getAll: () => host.getTools(),
      execute: (name, args = {}) => host.executeTool(name, args),
    },

    services: {
      register: (name, service) => track(host.services.register(name, pluginId, service)),
      get: (name) => host.services.get(name),
      has: (name) => host.services.has(name),
    },

    storage: {
      get: async <T>(key: string) => host.storageGet(pluginId, key) as T | undefined,
      set: async (key, value) => host.storageSet(pluginId, key, value),
      delete: async (key) => host.storageDelete(pluginId, key),
      clear: async () => host.storageClear(pluginId),
    },
  };

  if (hasAny("editor:read", "editor:write")) {
    const editor: PluginEditorAPI = {
      getActiveContent: () => host.workspace.activeTab()?.content ?? null,
      getActiveNoteId: activeNoteId,
      getSelection: () => null,
      insertText() {
        require("editor:write");
        warn("insertText not yet implemented");
      },
      replaceSelection() {
        require("editor:write");
        warn("replaceSelection not yet implemented");
      },
      setCursor() {
        warn("setCursor not yet implemented");
      },
      addDecoration() {
        warn("addDecoration not yet implemented");
        return track(() => {});
      },
      registerExtension(extension) {
        require("editor:write");
        return track(host.extensions.registerExtension({ pluginId, extension }));
      },
      registerAutocomplete(source, options) {
        require("editor:write");
        return track(
          host.extensions.registerAutocomplete({ pluginId, source, priority: options?.priority }),
        );
      },
      registerMarkdownPostProcessor(process, options) {
        return track(
          host.extensions.registerMarkdownPostProcessor({
            pluginId,
            process,
            selector: options?.selector,
            priority: options?.priority,
          }),
        );
      },
    };
    Object.assign(parts, { editor });
  }

  if (hasAny("vault:read", "vault:write")) {
    const vault: PluginVaultAPI = {
      getNote: (id) => orFallback(async () => notePayload(await commands.getNote(id)), null),
      getNoteByTitle: (title) =>
        orFallback(async () => {
          const note = await commands.getNoteByTitle(title);
          return note ? notePayload(note) : null;
        }, null),
      createNote: (title, content) =>
        requireAsync("vault:write", async () => {
          const note = await commands.createNote(title, content);
          host.workspace.vaultChanged();
          return note.id;
        }),
      updateNote: (id, content) =>
        requireAsync("vault:write", async () => {
          await commands.updateNote(id, content);
          host.workspace.vaultChanged();
        }),
      deleteNote: (id) =>
        requireAsync("vault:write", async () => {
          await commands.deleteNote(id);
          host.workspace.vaultChanged();
        }),
      renameNote: () =>
        requireAsync("vault:write", async () => warn("renameNote not yet implemented in backend")),
      listNotes: async () =>
        (await commands.listNotes()).map((n) => ({ id: n.id, title: n.title, path: n.filePath })),
      getBacklinks: (noteId) => commands.getBacklinks(noteId),
      getOutlinks: (noteId) => commands.getOutlinks(noteId),
      listFolders: () => orFallback(async () => folderPaths(await commands.getFileTree()), []),
    };
    Object.assign(parts, { vault });
  }

  if (hasAny("graph:read", "graph:write")) {
    const graph: PluginGraphAPI = {
      getNodes: () =>
        orFallback(
          async () =>
            (await commands.getGraphData()).nodes.map((n) => ({
              id: n.id,
              label: n.label,
              type: n.noteType,
              linkCount: n.linkCount,
            })),
          [],
        ),
      getEdges: () =>
        orFallback(
          async () =>
            (await commands.getGraphData()).edges.map((e) => ({
              id: `${e.source}-${e.target}`,
              sourceId: e.source,
              targetId: e.target,
              relation: e.relation,
            })),
          [],
        ),
      getNeighbors: (noteId) => orFallback(() => commands.getNeighbors(noteId), []),
      createEdge: () =>
        requireAsync("graph:write", async () => warn("createEdge not yet implemented")),
      deleteEdge: () =>
        requireAsync("graph:write", async () => warn("deleteEdge not yet implemented")),
      focusNode(nodeId) {
        void host.bus.emit("graph:focus-node", { nodeId });
      },
      setLayout(layout) {
        void host.bus.emit("graph:set-layout", { layout });
      },
    };
    Object.assign(parts, { graph });
  }

  if (hasAny("search:read", "search:write")) {
    const search: PluginSearchAPI = {
      query: (text, options) =>
        orFallback(
          async () =>
            (await commands.searchNotes(text, options?.limit)).map((r) => ({
              noteId: r.noteId,
              title: r.title,
              snippet: r.snippet,
              score: r.score,
            })),
          [],
        ),
      searchNotes: (text, limit) => commands.searchNotes(text, limit),
      quickOpen: (text) => commands.quickOpen(text),
      reindex: () => requireAsync("search:write", async () => warn("reindex not yet implemented")),
    };
    Object.assign(parts, { search });
  }

  if (hasAny("ai:embeddings", "ai:completions")) {
    const ai: PluginAiAPI = {
      getEmbedding: () => requireAsync("ai:embeddings", async () => []),
      complete: () => requireAsync("ai:completions", async () => ""),
      semanticSearch: () => requireAsync("ai:embeddings", async () => []),
    };
    Object.assign(parts, { ai });
  }

  if (hasAny("frontmatter:read", "frontmatter:write")) {
    const noteOr = (noteId?: string) => noteId ?? activeNoteId();
    const frontmatter: PluginFrontmatterAPI = {
      async get(noteId) {
        const id = noteOr(noteId);
        if (id === null) return null;
        return orFallback(async () => {
          const data = await commands.getFrontmatter(id);
          if (data === null) return null;
          const properties: Record<string, PropertyValue> = {};
          for (const [key, value] of Object.entries(data.properties)) {
            properties[key] = normalizePropertyValue(value);
          }
          return { raw: data.raw, properties, aliases: data.aliases, tags: data.tags };
        }, null);
      },
      async getProperty(key, noteId) {
        const id = noteOr(noteId);
        if (id === null) return null;
        return orFallback(async () => {
          const value = await commands.getProperty(id, key);
          return value === null ? null : normalizePropertyValue(value);
        }, null);
      },
      async getProperties(noteId) {
        const id = noteOr(noteId);
        if (id === null) return [];
        return orFallback(
          async () =>
            (await commands.getProperties(id)).map((row) => ({
              key: row.key,
              value: propertyRowValue(row),
            })),
          [],
        );
      },
      queryByProperty: (key, value, operator) =>
        orFallback(
          async () => noteRefs(await commands.queryNotesByProperty(key, value, operator)),
          [],
        ),
      queryByTag: (tag) =>
        orFallback(async () => noteRefs(await commands.queryNotesByTag(tag)), []),
    };
    Object.assign(parts, { frontmatter });
  }

  return new PluginApiObject(parts) as unknown as PluginAPI;
}
