// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, makeNote } from "../testing/fakeBackend";
import { createTestApp } from "../testing/testApp";
import * as coreFiles from "./core-files";
import type { PluginAPI } from "../core/pluginTypes";
import { createPlugin as createWikiLinksPlugin, followWikiLink } from "./core-wikilinks";
import { builtinPlugins, startBuiltinPlugins } from "./index";
import { isSeparator, visibleEntries } from "../shared/ContextMenu";

const backend = createFakeBackend([
  makeNote("a", "Alpha", "Alpha.md", "# Alpha\n\ntext #one\n\n## Second\n"),
  makeNote("b", "Beta", "notes/Beta.md"),
]);
const app = createTestApp(backend);
const { eventBus, pluginManager, serviceRegistry, editorStore, vaultStore, trailStore } = app;
const BUILTIN_PLUGINS = builtinPlugins({ ...app, askToClose: app.closeQuestions.ask });

const notifications: { message: string; type: string }[] = [];
eventBus.on("plugin:notification", (payload) => void notifications.push(payload));

async function runTool(name: string, args: Record<string, unknown> = {}) {
  const tool = pluginManager.getTools().find((t) => t.name === name);
  if (!tool) throw new Error(`no tool ${name}`);
  return tool.execute(args);
}

function menuEntry(id: string) {
  const entry = pluginManager
    .getContextMenuItems("file-tree")
    .find((e) => e.id === `core-files:${id}`);
  if (!entry) throw new Error(`no entry ${id}`);
  return entry;
}

beforeAll(async () => {
  await startBuiltinPlugins(pluginManager, BUILTIN_PLUGINS);
  await vaultStore.openVault("/vault");
});

beforeEach(() => {
  backend.reset();
  notifications.length = 0;
});

afterEach(async () => {
  await editorStore.closeAllTabs();
});

describe("manifests", () => {
  // Stored settings, storage and the enabled list are kept under these ids.
  it("starts the ten plugins in order under the ids their stored state is kept by", () => {
    expect(BUILTIN_PLUGINS.map(({ manifest }) => manifest.id)).toEqual([
      "core-commands",
      "core-search",
      "core-files",
      "core-graph",
      "core-backlinks",
      "core-outline",
      "core-tags",
      "core-properties",
      "core-breadcrumb",
      "core-wikilinks",
    ]);
    for (const { manifest } of BUILTIN_PLUGINS) {
      for (const text of [manifest.name, manifest.version, manifest.description, manifest.author])
        expect(text, manifest.id).toMatch(/\S/);
      expect(manifest.dependencies).toBeUndefined();
    }
  });

  it("declares settings of sound defaults, answered until a value is stored", () => {
    const declared = BUILTIN_PLUGINS.flatMap(({ manifest }) =>
      (manifest.settings ?? []).map((setting) => ({ pluginId: manifest.id, setting })),
    );
    // The stored settings are kept under these keys.
    expect(declared.map(({ pluginId, setting }) => `${pluginId}.${setting.key}`)).toEqual([
      "core-search.maxResults",
      "core-search.minQueryLength",
      "core-outline.showHeadingLevel",
      "core-tags.showTagCount",
      "core-properties.showAllProperties",
      "core-breadcrumb.maxBreadcrumbs",
      "core-wikilinks.showUnresolvedDifferently",
      "core-wikilinks.autoCreateOnClick",
    ]);
    for (const { pluginId, setting } of declared) {
      expect(typeof setting.default, `${pluginId}.${setting.key}`).toBe(setting.type);
      if (setting.type === "number") {
        expect(setting.default as number).toBeGreaterThanOrEqual(setting.min ?? -Infinity);
        expect(setting.default as number).toBeLessThanOrEqual(setting.max ?? Infinity);
      }
      const api = pluginManager.getPlugin(pluginId)?.api;
      expect(api?.settings.get(setting.key), `${pluginId}.${setting.key}`).toBe(setting.default);
    }
  });
});

describe("after start-up", () => {
  it("has every plugin enabled", () => {
    expect(pluginManager.getAllPlugins().map((p) => [p.manifest.id, p.state])).toEqual(
      BUILTIN_PLUGINS.map(({ manifest }) => [manifest.id, "enabled"]),
    );
  });

  it("registers named commands with icons under their plugin's id, no two on one hotkey", () => {
    const commands = pluginManager.getCommands();
    // Hotkey overrides are stored under these ids.
    expect(commands.map((c) => c.id)).toEqual([
      "core-commands:save",
      "core-commands:save-all",
      "core-commands:close-tab",
      "core-commands:close-other-tabs",
      "core-commands:close-all-tabs",
      "core-commands:toggle-sidebar",
      "core-commands:show-hide-sidebar",
      "core-commands:open-command-palette",
      "core-commands:open-settings",
      "core-commands:new-note",
      "core-commands:toggle-view-mode",
      "core-search:open",
      "core-graph:toggle-graph",
      "core-backlinks:toggle-backlinks",
      "core-backlinks:toggle-outlinks",
      "core-outline:toggle-outline",
      "core-tags:toggle-tags",
      "core-properties:toggle-properties",
      "core-breadcrumb:breadcrumb:toggle-mode",
      "core-breadcrumb:breadcrumb:go-back",
      "core-breadcrumb:breadcrumb:go-forward",
      "core-breadcrumb:breadcrumb:clear-trail",
    ]);
    for (const command of commands) {
      expect(command.name, command.id).toMatch(/\S/);
      expect(command.icon, command.id).toMatch(/\S/);
    }
    const hotkeys = commands.flatMap((c) => (c.hotkey ? [c.hotkey] : []));
    expect(new Set(hotkeys).size).toBe(hotkeys.length);
  });

  it("serves each declared right-panel view by a panel of its name and icon, or its fallback", () => {
    const panels = pluginManager.getSidebarPanels();
    const views = pluginManager.getRightPanelViews();
    expect(panels.filter((p) => p.position !== "right").map((p) => p.id)).toEqual([
      "core-files:files",
    ]);
    const right = panels.filter((p) => p.position === "right");
    expect(right.map((p) => p.id).sort()).toEqual(views.map((v) => v.id).sort());
    for (const view of views) {
      const panel = right.find((p) => p.id === view.id)!;
      expect([panel.name, panel.icon]).toEqual([view.label, view.icon]);
    }
    // Without its panel a view is drawn by its fallback, or stays disabled.
    expect(views.filter((v) => v.fallback !== undefined).map((v) => v.id)).toEqual([
      "core-backlinks:backlinks",
      "core-backlinks:outlinks",
    ]);
  });

  it("groups the file-tree menu between dividers", () => {
    const entries = pluginManager.getContextMenuItems("file-tree");
    const shown = visibleEntries(entries, {
      type: "file-tree",
      filePath: "notes/Beta.md",
      noteId: "b",
    });
    // Every entry is drawn for a note: no divider leads, trails or follows another.
    expect(shown).toEqual(entries);
    const groups = entries
      .map((e) => (isSeparator(e) ? "|" : e.label))
      .join(",")
      .split(",|,");
    expect(groups).toEqual(["Open,Open in New Tab", "Rename,Delete", "Reveal in Finder,Copy Path"]);
  });

  it("registers each tool under its plugin's id, and every one answers called bare", async () => {
    const tools = pluginManager.getTools();
    const ids = new Set(BUILTIN_PLUGINS.map(({ manifest }) => manifest.id));
    for (const tool of tools) expect(ids.has(tool.name.split(".")[0]), tool.name).toBe(true);
    expect(new Set(tools.map((t) => t.name)).size).toBe(tools.length);
    expect(tools).toHaveLength(18);
    // A tool the plugin's capabilities do not cover would throw here instead of answering.
    for (const tool of tools) {
      const answer = (await tool.execute({})) as { success?: unknown };
      expect(typeof answer.success, tool.name).toBe("boolean");
    }
    // Other plugins reach these services by name.
    expect(serviceRegistry.has("search")).toBe(true);
    expect(serviceRegistry.has("breadcrumb")).toBe(true);
  });

  it("enables the commands by the tabs open", async () => {
    const enabled = () =>
      pluginManager
        .getCommands()
        .filter((c) => c.id.startsWith("core-commands:close") && (c.checkEnabled?.() ?? true))
        .map((c) => c.id);
    expect(enabled()).toEqual([]);
    await editorStore.openNote("a");
    expect(enabled()).toEqual(["core-commands:close-tab", "core-commands:close-all-tabs"]);
    await editorStore.openNote("b");
    expect(enabled()).toEqual([
      "core-commands:close-tab",
      "core-commands:close-other-tabs",
      "core-commands:close-all-tabs",
    ]);
  });
});

describe("start-up", () => {
  const host = (failing = "") => {
    const records: { manifest: { id: string } }[] = [];
    const enabled: string[] = [];
    // What each enable saw of the hold, and the holds not yet released.
    const heldAtEnable: number[] = [];
    let held = 0;
    return {
      enabled,
      heldAtEnable,
      held: () => held,
      register: (manifest: { id: string }) => void records.push({ manifest }),
      enable: async (id: string) => {
        heldAtEnable.push(held);
        if (id === failing) throw new Error("boom");
        enabled.push(id);
      },
      getAllPlugins: () => records,
      holdChanges: () => {
        held += 1;
        return () => void (held -= 1);
      },
    };
  };
  const ids = BUILTIN_PLUGINS.map((p) => p.manifest.id);

  it("enables every plugin in registration order, with the changes held until the last", async () => {
    const h = host();
    await startBuiltinPlugins(h as never, BUILTIN_PLUGINS);
    expect(h.enabled).toEqual(ids);
    expect(h.heldAtEnable).toEqual(ids.map(() => 1));
    expect(h.held()).toBe(0);
  });

  it("logs a plugin that fails to enable and starts the others", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const h = host("core-graph");
    await startBuiltinPlugins(h as never, BUILTIN_PLUGINS);
    expect(h.enabled).toEqual(ids.filter((id) => id !== "core-graph"));
    expect(h.held()).toBe(0);
    expect(error).toHaveBeenCalledWith("[Plugins] Failed to enable core-graph:", expect.any(Error));
    error.mockRestore();
  });
});

describe("tools", () => {
  it.each([
    ["core-commands.close_note", {}, "No active tab"],
    ["core-search.search_notes", { query: "a" }, "Query must be at least 2 characters"],
    ["core-search.quick_open", { query: "" }, "Query is required"],
    ["core-backlinks.get_backlinks", { noteId: "missing" }, "Note not found"],
    ["core-backlinks.get_outlinks", { noteId: "missing" }, "Note not found"],
    ["core-outline.get_outline", {}, "No note open"],
    ["core-tags.get_tags", {}, "No note open"],
    ["core-tags.search_by_tag", { tag: "" }, "Tag is required"],
    ["core-properties.get_properties", {}, "No frontmatter found"],
    ["core-properties.get_properties", { noteId: "b" }, "No frontmatter found"],
  ])("%s %j answers the error %s", async (name, args, error) => {
    expect(await runTool(name, args)).toEqual({ success: false, error });
  });

  it("searches with the limit given or the plugin's maximum, in the tool's shape", async () => {
    expect(await runTool("core-search.search_notes", { query: "alpha" })).toEqual({
      success: true,
      results: [{ noteId: "a", title: "Alpha", snippet: "…alpha…", score: 1.5 }],
    });
    await runTool("core-search.search_notes", { query: "alpha", limit: 3 });
    expect(backend.calls.filter((c) => c.command === "search_notes").map((c) => c.args)).toEqual([
      { query: "alpha", limit: 20 },
      { query: "alpha", limit: 3 },
    ]);
    backend.failures.set("search_notes", "Search service not initialized");
    expect(await runTool("core-search.search_notes", { query: "alpha" })).toEqual({
      success: false,
      error: "Search service not initialized",
    });
  });

  it("answers from the active note: outline, tags, properties", async () => {
    await editorStore.openNote("a");
    expect(await runTool("core-outline.get_outline")).toEqual({
      success: true,
      outline: [
        { level: 1, text: "Alpha", line: 1 },
        { level: 2, text: "Second", line: 5 },
      ],
    });
    expect(await runTool("core-tags.get_tags")).toEqual({
      success: true,
      tags: [{ tag: "one", count: 1, source: "content" }],
    });
    expect(await runTool("core-properties.get_properties")).toEqual({
      success: true,
      properties: [{ key: "status", value: "draft", type: "string" }],
      aliases: [],
      tags: ["x"],
    });
  });

  it("save_note reports a failed save, and succeeds once the save goes through", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await editorStore.openNote("a");
    const tab = editorStore.getActiveTab()!;
    editorStore.updateContent(tab.id, "changed");
    backend.failures.set("update_note", "Vault not opened");
    expect(await runTool("core-commands.save_note")).toEqual({
      success: false,
      error: "Vault not opened",
    });
    backend.failures.clear();
    expect(await runTool("core-commands.save_note")).toEqual({ success: true });
    expect(backend.notes.get("a")!.content).toBe("changed");
    expect(logged).toHaveBeenCalledWith("[EditorStore] Failed to save note:", "Vault not opened");
    logged.mockRestore();
  });

  it("close_note closes the active tab and names it, or keeps a tab it could not save", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await editorStore.openNote("b");
    editorStore.updateContent(editorStore.getActiveTab()!.id, "typed");
    backend.failures.set("update_note", "Disk full");
    expect(await runTool("core-commands.close_note")).toEqual({
      success: false,
      error: "Disk full",
    });
    expect(editorStore.state.tabs.map((t) => t.content)).toEqual(["typed"]);
    backend.failures.clear();
    expect(await runTool("core-commands.close_note")).toEqual({ success: true, closed: "Beta" });
    expect(editorStore.state.tabs).toEqual([]);
    expect(logged).toHaveBeenCalledWith("[EditorStore] Tab kept open: its text could not be saved");
    logged.mockRestore();
  });
});

describe("file-tree menu", () => {
  const noteContext = { type: "file-tree", filePath: "notes/Beta.md", noteId: "b" };
  const folderContext = { type: "file-tree", filePath: "notes" };

  it("offers open and delete only on notes", () => {
    const visible = (context: object) =>
      pluginManager
        .getContextMenuItems("file-tree")
        .filter((e) => e.checkVisible?.(context as never) ?? true)
        .map((e) => e.id.replace("core-files:", ""));
    expect(visible(folderContext)).toEqual([
      "separator-1",
      "rename",
      "separator-2",
      "reveal",
      "copy-path",
    ]);
    expect(visible(noteContext)).toHaveLength(8);
  });

  it("deletes nothing when the user declines", async () => {
    const confirm = vi.spyOn(coreFiles.environment, "confirm").mockReturnValue(false);
    await menuEntry("delete").callback(noteContext);
    expect(confirm).toHaveBeenCalledWith("Are you sure you want to delete this note?");
    expect(backend.commands()).not.toContain("delete_note");
    confirm.mockRestore();
  });

  it("deletes through the vault store, takes the note from the list and drops its tabs", async () => {
    const confirm = vi.spyOn(coreFiles.environment, "confirm").mockReturnValue(true);
    backend.notes.set("c", makeNote("c", "Gamma", "Gamma.md"));
    await vaultStore.refreshNotes();
    await editorStore.openNote("c");
    editorStore.updateContent(editorStore.getActiveTab()!.id, "unsaved");
    backend.reset();
    await menuEntry("delete").callback({ type: "file-tree", filePath: "Gamma.md", noteId: "c" });
    // The other notes stay as they were: the list is not read again, only the totals.
    expect(backend.commands().slice(0, 2)).toEqual(["delete_note", "get_vault_info"]);
    expect(backend.commands()).not.toContain("update_note");
    expect(vaultStore.state.notes.map((n) => n.id)).not.toContain("c");
    expect(editorStore.state.tabs).toEqual([]);
    expect(notifications).toEqual([{ message: "Note deleted", type: "success" }]);
    confirm.mockRestore();
  });

  it("reports a failed delete with its text", async () => {
    const confirm = vi.spyOn(coreFiles.environment, "confirm").mockReturnValue(true);
    backend.failures.set("delete_note", "Note not found: <b>x</b>");
    await menuEntry("delete").callback(noteContext);
    expect(notifications).toEqual([
      { message: "Failed to delete: Note not found: <b>x</b>", type: "error" },
    ]);
    confirm.mockRestore();
  });

  it.each([
    ["works", () => Promise.resolve(), { message: "Path copied to clipboard", type: "success" }],
    [
      "fails",
      () => Promise.reject(new Error("denied")),
      { message: "Failed to copy path: denied", type: "error" },
    ],
  ])(
    "copy path reports success only when the clipboard write %s",
    async (_name, write, expected) => {
      const spy = vi.spyOn(coreFiles.environment, "writeClipboard").mockImplementation(write);
      await menuEntry("copy-path").callback(noteContext);
      expect(spy).toHaveBeenCalledWith("notes/Beta.md");
      expect(notifications).toEqual([expected]);
      spy.mockRestore();
    },
  );
});

describe("breadcrumb", () => {
  it("go back in file-path mode only notifies", async () => {
    trailStore.setMode("filepath");
    trailStore.startNewSession("a", "Alpha");
    trailStore.pushNavigation("b", "Beta", "outlink", "a");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:go-back");
    expect(notifications).toEqual([{ message: "Navigation mode is not active", type: "info" }]);
    expect(trailStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a", "b"]);
  });

  it("go back in navigation mode moves the trail and opens the note", async () => {
    trailStore.setMode("navigation");
    await editorStore.openNote("b");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:go-back");
    expect(trailStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a"]);
    expect(editorStore.getActiveTab()?.noteId).toBe("a");
  });

  it("toggles the mode, stores it as the plugin setting and says so", async () => {
    trailStore.setMode("filepath");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:toggle-mode");
    expect(trailStore.state.mode).toBe("navigation");
    expect(pluginManager.getPluginSettings("core-breadcrumb").breadcrumbMode).toBe("navigation");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:toggle-mode");
    expect(trailStore.state.mode).toBe("filepath");
    expect(notifications).toEqual([
      { message: "Breadcrumb mode: Navigation Trail", type: "info" },
      { message: "Breadcrumb mode: File Path", type: "info" },
    ]);
  });

  it("keeps the mode chosen elsewhere when another setting of the plugin changes", () => {
    trailStore.setMode("navigation");
    pluginManager.setPluginSettings("core-breadcrumb", {
      ...pluginManager.getPluginSettings("core-breadcrumb"),
      maxBreadcrumbs: 5,
    });
    expect(trailStore.state.mode).toBe("navigation");
    expect(trailStore.getSettings().maxBreadcrumbs).toBe(5);
  });
});

// The wiki-link editor part's chunk has loaded and what waited for it has run.
async function editorPartArrived(): Promise<void> {
  await import("./core-wikilinks/wikiLinkEditor");
  await new Promise((resolve) => setTimeout(resolve, 0));
}

describe("following a wiki link", () => {
  const api = () => pluginManager.getPlugin("core-wikilinks")!.api!;
  const links = app.vaultLinks;

  it("opens a resolved target by id in the active tab and reports it to the trail", async () => {
    const followed: unknown[] = [];
    const subscription = eventBus.on(
      "navigation:link-followed",
      (payload) => void followed.push(payload),
    );
    await editorStore.openNote("a");
    backend.reset();
    await followWikiLink(api(), editorStore, links, "notes/BETA");
    expect(backend.commands()).toEqual(["get_note"]);
    expect(editorStore.state.tabs.map((t) => t.noteId)).toEqual(["b"]);
    expect(followed).toEqual([
      {
        sourceId: "a",
        sourceTitle: "Alpha",
        targetId: "b",
        targetTitle: "Beta",
        direction: "outlink",
      },
    ]);
    subscription.unsubscribe();
  });

  it("asks by title for a target it cannot resolve, and logs a missing note", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await editorStore.openNote("a");
    await followWikiLink(api(), editorStore, links, "Nowhere");
    expect(backend.calls.at(-1)).toEqual({
      command: "get_note_by_title",
      args: { title: "Nowhere" },
    });
    expect(warn).toHaveBeenCalledWith("Note not found: Nowhere");
    expect(editorStore.getActiveTab()?.noteId).toBe("a");
    warn.mockRestore();
  });

  it("contributes one extension, a completion source at priority 100 and a .wikilink post-processor", async () => {
    const { extensionRegistry } = app;
    // The editor part arrives with the editor library's chunk.
    await editorPartArrived();
    const mine = extensionRegistry.getByPlugin("core-wikilinks");
    expect(mine.extensions).toHaveLength(1);
    expect(mine.autocompleteSources.map((s) => s.priority)).toEqual([100]);
    expect(mine.markdownPostProcessors.map((p) => [p.selector, p.priority])).toEqual([
      [".wikilink", 100],
    ]);
  });

  it("registers no editor part that arrives after the plugin was disabled", async () => {
    const editor = {
      registerExtension: vi.fn(),
      registerAutocomplete: vi.fn(),
      registerMarkdownPostProcessor: vi.fn(),
    };
    const fakeApi = { tools: { register: vi.fn() }, editor } as unknown as PluginAPI;
    const plugin = createWikiLinksPlugin({ editorStore, vaultLinks: links }).definition;
    await plugin.onEnable!(fakeApi);
    await plugin.onDisable!(fakeApi);
    await editorPartArrived();
    expect(editor.registerMarkdownPostProcessor).toHaveBeenCalledTimes(1);
    expect(editor.registerExtension).not.toHaveBeenCalled();
    expect(editor.registerAutocomplete).not.toHaveBeenCalled();
    await plugin.onEnable!(fakeApi);
    await editorPartArrived();
    expect(editor.registerExtension).toHaveBeenCalledTimes(1);
    expect(editor.registerAutocomplete).toHaveBeenCalledTimes(1);
  });
});
