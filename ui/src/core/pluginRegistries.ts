// The registries that plugins' contributions land in: commands, side panels, main views and
// status-bar items (whose changes `uiVersion` counts), context-menu entries per menu, and
// tools. Every entry is keyed by its plugin's id and its own ("plugin:id"; tools
// "plugin.name"); replacing a key keeps its place. The getters are reactive. Page thread only.
import { createSignal, type Accessor } from "solid-js";
import type { ChangeGate } from "./changeGate";
import type {
  ContextMenuEntry,
  MainView,
  PanelPosition,
  PluginCommand,
  Remover,
  SidebarPanel,
  StatusBarItem,
  StatusBarPosition,
  ToolDefinition,
} from "./pluginTypes";

// An ordered registry: replacing a key keeps its place; a remover removes only the entry it
// registered (or that entry as later edited in place), never a newer registration.
class Registry<T> {
  private readonly slots = new Map<string, { entry: T; owner: object }>();

  constructor(private readonly changed: () => void) {}

  put(key: string, entry: T): Remover {
    const owner = {};
    this.slots.set(key, { entry, owner });
    this.changed();
    return () => {
      if (this.slots.get(key)?.owner !== owner) return;
      this.slots.delete(key);
      this.changed();
    };
  }

  // Replaces an entry in place, keeping its remover valid; false when the key is absent.
  update(key: string, entry: T): boolean {
    const slot = this.slots.get(key);
    if (slot === undefined) return false;
    slot.entry = entry;
    this.changed();
    return true;
  }

  get(key: string): T | undefined {
    return this.slots.get(key)?.entry;
  }

  values(): T[] {
    return [...this.slots.values()].map((slot) => slot.entry);
  }
}

/** A read-only object view of a keyed collection whose reads go through reactive getters. */
export function readOnlyView<T>(
  read: (key: string) => T | undefined,
  keys: () => string[],
): Readonly<Record<string, T>> {
  return new Proxy({} as Record<string, T>, {
    get: (_t, key) => (typeof key === "string" ? read(key) : undefined),
    has: (_t, key) => typeof key === "string" && read(key) !== undefined,
    ownKeys: () => keys(),
    getOwnPropertyDescriptor: (_t, key) => {
      if (typeof key !== "string") return undefined;
      const value = read(key);
      return value === undefined
        ? undefined
        : { value, enumerable: true, configurable: true, writable: false };
    },
    set: () => false,
    deleteProperty: () => false,
    defineProperty: () => false,
  });
}

/** The registries; their change counters are bumped through `gate` when one is given. */
export function createPluginRegistries(gate?: ChangeGate) {
  const through = (bump: () => void) => (gate === undefined ? bump : () => gate.notify(bump));
  const [uiVersion, setUiVersion] = createSignal(0);
  const bumpUi = through(() => setUiVersion((v) => v + 1));
  // Menus and tools do not bump `uiVersion`; their own counters keep their getters reactive.
  const [menuVersion, setMenuVersion] = createSignal(0);
  const bumpMenus = through(() => setMenuVersion((v) => v + 1));
  const [toolVersion, setToolVersion] = createSignal(0);
  const bumpTools = through(() => setToolVersion((v) => v + 1));

  const commandRegistry = new Registry<PluginCommand>(bumpUi);
  const panelRegistry = new Registry<SidebarPanel>(bumpUi);
  const mainViewRegistry = new Registry<MainView>(bumpUi);
  const statusRegistry = new Registry<StatusBarItem>(bumpUi);
  const menuRegistries = new Map<string, Registry<ContextMenuEntry>>();
  const toolRegistry = new Registry<ToolDefinition>(bumpTools);

  function menuRegistry(menuId: string): Registry<ContextMenuEntry> {
    let registry = menuRegistries.get(menuId);
    if (registry === undefined) {
      registry = new Registry(bumpMenus);
      menuRegistries.set(menuId, registry);
    }
    return registry;
  }

  function getCommands(): PluginCommand[] {
    uiVersion();
    return commandRegistry.values();
  }

  function getTools(): ToolDefinition[] {
    toolVersion();
    return toolRegistry.values();
  }

  return {
    uiVersion: uiVersion as Accessor<number>,

    registerCommand: (pluginId: string, command: PluginCommand): Remover => {
      const key = `${pluginId}:${command.id}`;
      return commandRegistry.put(key, { ...command, id: key });
    },
    registerSidebarPanel: (pluginId: string, panel: SidebarPanel): Remover => {
      const key = `${pluginId}:${panel.id}`;
      return panelRegistry.put(key, { ...panel, id: key });
    },
    registerMainView: (pluginId: string, view: MainView): Remover => {
      const key = `${pluginId}:${view.id}`;
      return mainViewRegistry.put(key, { ...view, id: key });
    },
    registerStatusBarItem: (pluginId: string, item: StatusBarItem): Remover => {
      const key = `${pluginId}:${item.id}`;
      return statusRegistry.put(key, { ...item, id: key });
    },
    registerContextMenuEntry: (
      pluginId: string,
      menuId: string,
      entry: ContextMenuEntry,
    ): Remover => {
      const key = `${pluginId}:${entry.id}`;
      return menuRegistry(menuId).put(key, { ...entry, id: key });
    },
    registerTool: (pluginId: string, tool: ToolDefinition): Remover => {
      const name = `${pluginId}.${tool.name}`;
      return toolRegistry.put(name, { ...tool, name });
    },

    getCommands,
    getCommand: (commandId: string): PluginCommand | undefined => {
      uiVersion();
      return commandRegistry.get(commandId);
    },
    // An id that is not registered does nothing.
    async executeCommand(commandId: string): Promise<void> {
      const command = commandRegistry.get(commandId);
      if (command === undefined) return;
      await command.callback();
    },
    // Replaces the command's hotkey in place; false when there is no such command.
    setCommandHotkey(commandId: string, hotkey: string): boolean {
      const command = commandRegistry.get(commandId);
      if (command === undefined) return false;
      return commandRegistry.update(commandId, { ...command, hotkey });
    },
    // Without a position, every panel; "left" also takes the panels that give none.
    getSidebarPanels(position?: PanelPosition): SidebarPanel[] {
      uiVersion();
      const all = panelRegistry.values();
      if (position === undefined) return all;
      return all.filter((p) => (p.position ?? "left") === position);
    },
    getMainViews(): MainView[] {
      uiVersion();
      return mainViewRegistry.values();
    },
    // Without a position, every item; an item that gives none sits on the right.
    getStatusBarItems(position?: StatusBarPosition): StatusBarItem[] {
      uiVersion();
      const all = statusRegistry.values();
      if (position === undefined) return all;
      return all.filter((item) => (item.position ?? "right") === position);
    },
    getContextMenuItems(menuId: string): ContextMenuEntry[] {
      menuVersion();
      return menuRegistries.get(menuId)?.values() ?? [];
    },
    getTools,
    async executeTool(name: string, args: Record<string, unknown>): Promise<unknown> {
      const tool = toolRegistry.get(name);
      if (tool === undefined) throw new Error(`Tool "${name}" not found`);
      return await tool.execute(args);
    },
  };
}

export type PluginRegistries = ReturnType<typeof createPluginRegistries>;
