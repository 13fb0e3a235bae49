// The forms shared by the plugin manager, the plugin API and every plugin: the manifest, the
// definition's hooks, the record the manager keeps, the entries of the registries and the
// API object a loaded plugin receives.
import type { Component } from "solid-js";
import type { CompletionSource } from "@codemirror/autocomplete";
import type { Extension } from "@codemirror/state";
import type { BusHandler, NotificationType, Subscription } from "./eventBus";
import type { PostProcessor } from "./extensionRegistry";
import type { NoteSearchResult, NoteSummary, PropertyValue, QueryOperator } from "./types";

export type PluginState = "unloaded" | "loading" | "loaded" | "enabled" | "disabled" | "error";

/**
 * The capabilities the manager checks; plugins may declare others ("ui:commands",
 * "ui:sidebar", "ui:statusbar"), which are shown but grant nothing.
 */
export type CheckedCapability =
  | "editor:read"
  | "editor:write"
  | "vault:read"
  | "vault:write"
  | "graph:read"
  | "graph:write"
  | "search:read"
  | "search:write"
  | "ai:embeddings"
  | "ai:completions"
  | "frontmatter:read"
  | "frontmatter:write";

export type PluginCapability = CheckedCapability | "ui:commands" | "ui:sidebar" | "ui:statusbar";

interface SettingDeclarationBase {
  key: string;
  name: string;
  description: string;
  // What the plugin's `settings.get` answers until a value is stored.
  default?: unknown;
}

export type PluginSettingDeclaration =
  | (SettingDeclarationBase & { type: "boolean" })
  | (SettingDeclarationBase & { type: "string"; placeholder?: string })
  | (SettingDeclarationBase & { type: "number"; min?: number; max?: number })
  | (SettingDeclarationBase & { type: "select"; options: { label: string; value: string }[] })
  | (SettingDeclarationBase & { type: "hotkey" })
  | (SettingDeclarationBase & { type: "color" });

export interface PluginManifest {
  id: string;
  name: string;
  version: string;
  description: string;
  author: string;
  capabilities?: (PluginCapability | string)[];
  settings?: PluginSettingDeclaration[];
  // Plugins that must be loaded before this one.
  dependencies?: string[];
  // What the plugin adds to the shell's fixed places. These stay while the plugin is
  // registered, enabled or not: a view slot shows its placeholder (or its fallback) while
  // the plugin's panel is gone, and a settings section stays reachable.
  rightPanelViews?: RightPanelView[];
  settingsSections?: SettingsSection[];
  navigationTrail?: NavigationTrailView;
}

/** The plugin's hooks, each given its API object and awaited. */
export interface PluginDefinition {
  onLoad?(api: PluginAPI): void | Promise<void>;
  onEnable?(api: PluginAPI): void | Promise<void>;
  onDisable?(api: PluginAPI): void | Promise<void>;
  onUnload?(api: PluginAPI): void | Promise<void>;
}

/** A plugin module's export: its manifest and its definition. */
export interface Plugin {
  manifest: PluginManifest;
  definition: PluginDefinition;
}

export interface PluginRecord {
  manifest: PluginManifest;
  state: PluginState;
  settings: Record<string, unknown>;
  api?: PluginAPI;
  // The message of the failure that put the plugin into "error".
  error?: string;
}

// ---- Registry entries. A plugin registers them with its own ids; the registries hold them
// under the full key ("plugin-id:own-id"; tools "plugin-id.name").

export type HotkeyModifier = "Shift" | "Alt";

export interface PluginCommand {
  id: string;
  name: string;
  // SVG path data.
  icon?: string;
  // Hotkey text such as "Mod-Shift-s".
  hotkey?: string;
  // Modifiers a key press may hold besides those of the registered hotkey and still run the
  // command (while the user has not changed its hotkey).
  hotkeyIgnores?: readonly HotkeyModifier[];
  description?: string;
  callback: () => unknown;
  checkEnabled?: () => boolean;
}

export type PanelPosition = "left" | "right";
export type StatusBarPosition = "left" | "center" | "right";

/** What the right panel hands the component of the view it shows. */
export interface RightPanelViewProps {
  // The outline's collapse-all state.
  collapsed?: boolean;
  // The panel's filter text.
  searchQuery?: string;
  // The "Sort links" / "Sort tags" button's state: false keeps each panel's own order.
  sorted?: boolean;
  // Raised by one each time "Add property" is pressed.
  addRequest?: number;
}

/** The view's own button in the right panel's second row, beside search and close. */
export type RightPanelAction =
  { kind: "sort"; title: string } | { kind: "add"; title: string } | { kind: "collapse" };

/**
 * One view of the right panel, declared by a plugin's manifest. It is served by the plugin's
 * right-hand panel registered under the same id; while there is none, by `fallback`, and
 * without a fallback the view's button is disabled and the view shows a placeholder.
 */
export interface RightPanelView {
  id: string;
  label: string;
  tooltip: string;
  searchTooltip: string;
  // SVG path data.
  icon: string;
  action: RightPanelAction;
  // Place among the views, lowest first.
  order: number;
  fallback?: Component<RightPanelViewProps>;
}

/**
 * A right-panel view as the manager hands it out: `id` is the full key of the panel that
 * serves it, `view` the name "rightpanel:set-view" selects it by (the plugin's own id).
 */
export type RightPanelViewEntry = RightPanelView & { view: string };

/**
 * A section of the settings dialog, declared by a plugin's manifest. Its name is the
 * translation of "settings.sections." followed by its own id.
 */
export interface SettingsSection {
  id: string;
  // SVG path data.
  icon: string;
  // Place among all sections, the dialog's own included, lowest first.
  order: number;
  component: Component<Record<string, never>>;
}

/** A section as the manager hands it out: `id` is the full key, `section` the plugin's own id. */
export type SettingsSectionEntry = SettingsSection & { section: string };

/**
 * The navigation trail that the tab bar's breadcrumb bar shows in place of the note's path
 * while it is on, declared by a plugin's manifest.
 */
export interface NavigationTrailView {
  isOn(): boolean;
  setOn(on: boolean): void;
  // Calls back with the note of the trail the user chose.
  component: Component<{ onNavigate?: (noteId: string, index: number) => void }>;
}

/** What the workspace hands a main view. */
export interface MainViewProps {
  // Opens the note in the editor, which then takes the main area back.
  onOpenNote: (noteId: string) => void;
}

/**
 * A view that takes the main area in place of the tab bar and the editor, chosen by its
 * button on the icon rail; it exists while its plugin is enabled.
 */
export interface MainView {
  id: string;
  name: string;
  // SVG path data.
  icon: string;
  component: Component<MainViewProps>;
}

export interface SidebarPanel {
  id: string;
  name: string;
  icon?: string;
  component: Component<Record<string, never>>;
  // A panel that gives none sits on the left.
  position?: PanelPosition;
  priority?: number;
}

export interface StatusBarItem {
  id: string;
  component: Component<Record<string, never>>;
  // An item that gives none sits on the right.
  position?: StatusBarPosition;
  priority?: number;
  [field: string]: unknown;
}

/** The object a context menu hands its entries, e.g. {type: "file-tree", filePath, noteId}. */
export interface ContextMenuContext {
  type: string;
  filePath?: string;
  noteId?: string;
  [field: string]: unknown;
}

export interface ContextMenuEntry {
  id: string;
  label: string;
  icon?: string;
  // Shown only; the menu does not bind it.
  hotkey?: string;
  callback: (context: ContextMenuContext) => unknown;
  checkVisible?: (context: ContextMenuContext) => boolean;
}

export interface ToolParameter {
  name: string;
  type: string;
  description: string;
  required: boolean;
  enum?: string[];
}

export interface ToolDefinition {
  name: string;
  description: string;
  parameters: ToolParameter[];
  execute: (args: Record<string, unknown>) => unknown;
}

// ---- The plugin API: one object per loaded plugin. Every remover an operation returns is
// also recorded as one of the plugin's cleanups, run when the plugin is disabled.

export type Remover = () => void;

export interface PluginNote {
  id: string;
  title: string;
  content: string;
  path: string;
  createdAt: number;
  modifiedAt: number;
}

export interface PluginNoteEntry {
  id: string;
  title: string;
  path: string;
}

export interface PluginGraphNode {
  id: string;
  label: string;
  type: string;
  linkCount: number;
}

export interface PluginGraphEdge {
  // Source id, "-", target id.
  id: string;
  sourceId: string;
  targetId: string;
  relation: string;
}

export interface PluginSearchResult {
  noteId: string;
  title: string;
  snippet: string;
  score: number | null;
}

export interface PluginFrontmatter {
  raw: string;
  properties: Record<string, PropertyValue>;
  aliases: string[];
  tags: string[];
}

export interface PluginPropertyEntry {
  key: string;
  value: PropertyValue;
}

export interface PluginNoteRef {
  id: string;
  title: string;
  filePath: string;
}

export interface PluginEventsAPI {
  on<T = unknown>(event: string, handler: BusHandler<T>): Subscription;
  once<T = unknown>(event: string, handler: BusHandler<T>): Subscription;
  emit(event: string, payload?: unknown): Promise<void>;
}

export interface PluginSettingsAPI {
  get<T = unknown>(key: string): T | undefined;
  set(key: string, value: unknown): Promise<void>;
  getAll(): Record<string, unknown>;
}

export interface PluginCommandsAPI {
  register(command: PluginCommand): Remover;
  execute(commandId: string): Promise<void>;
  getAll(): PluginCommand[];
}

export interface PluginUiAPI {
  registerSidebarPanel(panel: SidebarPanel): Remover;
  registerMainView(view: MainView): Remover;
  registerStatusBarItem(item: StatusBarItem): Remover;
  registerContextMenu(menuId: string, entry: ContextMenuEntry): Remover;
  showNotification(message: string, type?: NotificationType): void;
  showModal(options?: unknown): void;
}

export interface PluginToolsAPI {
  register(tool: ToolDefinition): Remover;
  getAll(): ToolDefinition[];
  execute(name: string, args?: Record<string, unknown>): Promise<unknown>;
}

export interface PluginServicesAPI {
  register<T>(name: string, service: T): Remover;
  get<T = unknown>(name: string): T | undefined;
  has(name: string): boolean;
}

export interface PluginStorageAPI {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  clear(): Promise<void>;
}

export interface PluginEditorAPI {
  getActiveContent(): string | null;
  getActiveNoteId(): string | null;
  getSelection(): string | null;
  insertText(text: string): void;
  replaceSelection(text: string): void;
  setCursor(line: number, ch: number): void;
  addDecoration(decoration: unknown): Remover;
  registerExtension(extension: Extension): Remover;
  registerAutocomplete(source: CompletionSource, options?: { priority?: number }): Remover;
  registerMarkdownPostProcessor(
    process: PostProcessor,
    options?: { selector?: string; priority?: number },
  ): Remover;
}

export interface PluginVaultAPI {
  getNote(id: string): Promise<PluginNote | null>;
  getNoteByTitle(title: string): Promise<PluginNote | null>;
  // Creates the note at the vault root; resolves with its id.
  createNote(title: string, content: string): Promise<string>;
  updateNote(id: string, content: string): Promise<void>;
  deleteNote(id: string): Promise<void>;
  renameNote(id: string, newTitle: string): Promise<void>;
  listNotes(): Promise<PluginNoteEntry[]>;
  // The notes linking to the note and the notes it links to, one entry per link, as the
  // backend answers them; a failure is passed on.
  getBacklinks(noteId: string): Promise<NoteSummary[]>;
  getOutlinks(noteId: string): Promise<NoteSummary[]>;
  // Every folder's path in depth-first pre-order, the vault root ("") first.
  listFolders(): Promise<string[]>;
}

export interface PluginGraphAPI {
  getNodes(): Promise<PluginGraphNode[]>;
  getEdges(): Promise<PluginGraphEdge[]>;
  getNeighbors(noteId: string): Promise<string[]>;
  createEdge(sourceId: string, targetId: string, relation?: string): Promise<void>;
  deleteEdge(edgeId: string): Promise<void>;
  focusNode(nodeId: string): void;
  setLayout(layout: string): void;
}

export interface PluginSearchAPI {
  query(text: string, options?: { limit?: number }): Promise<PluginSearchResult[]>;
  // The backend's full-text search and quick open with their whole results; a failure is
  // passed on.
  searchNotes(text: string, limit?: number): Promise<NoteSearchResult[]>;
  quickOpen(text: string): Promise<NoteSearchResult[]>;
  reindex(): Promise<void>;
}

export interface PluginAiAPI {
  getEmbedding(text: string): Promise<number[]>;
  complete(prompt: string): Promise<string>;
  semanticSearch(query: string): Promise<unknown[]>;
}

/** Note ids default to the active tab's note. */
export interface PluginFrontmatterAPI {
  get(noteId?: string): Promise<PluginFrontmatter | null>;
  getProperty(key: string, noteId?: string): Promise<PropertyValue | null>;
  getProperties(noteId?: string): Promise<PluginPropertyEntry[]>;
  queryByProperty(key: string, value?: string, operator?: QueryOperator): Promise<PluginNoteRef[]>;
  queryByTag(tag: string): Promise<PluginNoteRef[]>;
}

export interface PluginAPI {
  readonly pluginId: string;
  readonly manifest: PluginManifest;
  readonly events: PluginEventsAPI;
  readonly settings: PluginSettingsAPI;
  readonly commands: PluginCommandsAPI;
  readonly ui: PluginUiAPI;
  readonly tools: PluginToolsAPI;
  readonly services: PluginServicesAPI;
  readonly storage: PluginStorageAPI;
  // Present only when the manifest lists one of the part's capabilities.
  readonly editor?: PluginEditorAPI;
  readonly vault?: PluginVaultAPI;
  readonly graph?: PluginGraphAPI;
  readonly search?: PluginSearchAPI;
  readonly ai?: PluginAiAPI;
  readonly frontmatter?: PluginFrontmatterAPI;
}
