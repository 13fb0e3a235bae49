// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createFakeBackend, makeNote } from "../testing/fakeBackend";
import { createTestApp } from "../testing/testApp";
import * as coreFiles from "./core-files";
import { followWikiLink } from "./core-wikilinks";
import { createVaultLinks } from "../stores/vaultLinks";
import { builtinPlugins, startBuiltinPlugins } from "./index";

const backend = createFakeBackend([
  makeNote("a", "Alpha", "Alpha.md", "# Alpha\n\ntext #one\n\n## Second\n"),
  makeNote("b", "Beta", "notes/Beta.md"),
]);
const app = createTestApp(backend);
const { eventBus, pluginManager, serviceRegistry, editorStore, vaultStore, breadcrumbStore } = app;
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
  it("lists the ten plugins in start order with their names, descriptions and capabilities", () => {
    const rows = BUILTIN_PLUGINS.map(({ manifest }) => [
      manifest.id,
      manifest.name,
      manifest.version,
      manifest.description,
      manifest.author,
      manifest.capabilities,
      manifest.dependencies,
    ]);
    expect(rows).toEqual([
      [
        "core-commands",
        "Core Commands",
        "1.0.0",
        "Built-in editor commands for Tessary",
        "Tessary",
        ["ui:commands", "editor:read", "editor:write"],
        undefined,
      ],
      [
        "core-search",
        "Search",
        "1.0.0",
        "Full-text search for vault notes",
        "Tessary",
        ["search:read"],
        undefined,
      ],
      [
        "core-files",
        "File Explorer",
        "1.0.0",
        "Browse and manage vault files",
        "Tessary",
        ["ui:sidebar", "vault:read", "vault:write"],
        undefined,
      ],
      [
        "core-graph",
        "Graph View",
        "1.0.0",
        "Visualize connections between notes",
        "Tessary",
        ["ui:commands", "graph:read"],
        undefined,
      ],
      [
        "core-backlinks",
        "Backlinks",
        "1.0.0",
        "View incoming and outgoing links for the current note",
        "Tessary",
        ["ui:sidebar", "vault:read"],
        undefined,
      ],
      [
        "core-outline",
        "Outline",
        "1.0.0",
        "Document outline showing headings from the current note",
        "Tessary",
        ["ui:sidebar", "editor:read"],
        undefined,
      ],
      [
        "core-tags",
        "Tags",
        "1.0.0",
        "View and manage tags in the current note",
        "Tessary",
        ["ui:sidebar", "editor:read", "search:read"],
        undefined,
      ],
      [
        "core-properties",
        "Properties",
        "1.1.0",
        "View and query YAML frontmatter properties from notes",
        "Tessary",
        ["ui:sidebar", "editor:read", "frontmatter:read"],
        undefined,
      ],
      [
        "core-breadcrumb",
        "Breadcrumb Navigation",
        "1.0.0",
        "Displays file path or navigation trail breadcrumbs with link direction indicators",
        "Tessary",
        ["ui:statusbar", "vault:read"],
        undefined,
      ],
      [
        "core-wikilinks",
        "WikiLinks",
        "1.0.0",
        "Wiki-style [[links]] between notes",
        "Tessary",
        ["editor:read", "editor:write", "vault:read"],
        undefined,
      ],
    ]);
  });

  it("declares the eight settings with their defaults and ranges", () => {
    const rows = BUILTIN_PLUGINS.flatMap(({ manifest }) =>
      (manifest.settings ?? []).map((s) => [
        manifest.id,
        s.key,
        s.name,
        s.type,
        s.default,
        "min" in s ? s.min : undefined,
        "max" in s ? s.max : undefined,
      ]),
    );
    expect(rows).toEqual([
      ["core-search", "maxResults", "Maximum Results", "number", 20, 5, 100],
      ["core-search", "minQueryLength", "Minimum Query Length", "number", 2, 1, 5],
      [
        "core-outline",
        "showHeadingLevel",
        "Show Heading Level",
        "boolean",
        true,
        undefined,
        undefined,
      ],
      ["core-tags", "showTagCount", "Show Tag Count", "boolean", true, undefined, undefined],
      [
        "core-properties",
        "showAllProperties",
        "Show All Properties",
        "boolean",
        true,
        undefined,
        undefined,
      ],
      ["core-breadcrumb", "maxBreadcrumbs", "Maximum Breadcrumbs", "number", 10, 3, 20],
      [
        "core-wikilinks",
        "showUnresolvedDifferently",
        "Highlight Unresolved Links",
        "boolean",
        true,
        undefined,
        undefined,
      ],
      [
        "core-wikilinks",
        "autoCreateOnClick",
        "Auto-create on Click",
        "boolean",
        false,
        undefined,
        undefined,
      ],
    ]);
  });
});

describe("after start-up", () => {
  it("has every plugin enabled", () => {
    expect(pluginManager.getAllPlugins().map((p) => [p.manifest.id, p.state])).toEqual(
      BUILTIN_PLUGINS.map(({ manifest }) => [manifest.id, "enabled"]),
    );
  });

  it("registers the twenty-two commands with their names and hotkeys", () => {
    expect(pluginManager.getCommands().map((c) => [c.id, c.name, c.hotkey])).toEqual([
      ["core-commands:save", "Save Current Note", "Mod-s"],
      ["core-commands:save-all", "Save All Notes", "Mod-Shift-s"],
      ["core-commands:close-tab", "Close Current Tab", "Mod-w"],
      ["core-commands:close-other-tabs", "Close Other Tabs", undefined],
      ["core-commands:close-all-tabs", "Close All Tabs", undefined],
      ["core-commands:toggle-sidebar", "Toggle Sidebar", "Mod-b"],
      ["core-commands:show-hide-sidebar", "Show or Hide Sidebar", "Mod-\\"],
      ["core-commands:open-command-palette", "Open Command Palette", "Mod-k"],
      ["core-commands:open-settings", "Open Settings", "Mod-,"],
      ["core-commands:new-note", "New Note", "Mod-n"],
      ["core-commands:toggle-view-mode", "Toggle Reading View", "Mod-e"],
      ["core-search:open", "Search Notes", "Mod-o"],
      ["core-graph:toggle-graph", "Toggle Graph View", "Mod-Shift-g"],
      ["core-backlinks:toggle-backlinks", "Toggle Backlinks Panel", undefined],
      ["core-backlinks:toggle-outlinks", "Toggle Outlinks Panel", undefined],
      ["core-outline:toggle-outline", "Toggle Outline Panel", undefined],
      ["core-tags:toggle-tags", "Toggle Tags Panel", undefined],
      ["core-properties:toggle-properties", "Toggle Properties Panel", undefined],
      ["core-breadcrumb:breadcrumb:toggle-mode", "Toggle Breadcrumb Mode", undefined],
      ["core-breadcrumb:breadcrumb:go-back", "Navigate Back in Breadcrumb", "Alt+Left"],
      ["core-breadcrumb:breadcrumb:go-forward", "Navigate Forward in Breadcrumb", "Alt+Right"],
      ["core-breadcrumb:breadcrumb:clear-trail", "Clear Navigation Trail", undefined],
    ]);
    expect(
      pluginManager.getCommands().every((c) => typeof c.icon === "string" && c.icon !== ""),
    ).toBe(true);
  });

  it("registers the six panels with position and priority", () => {
    expect(
      pluginManager.getSidebarPanels().map((p) => [p.id, p.name, p.position, p.priority]),
    ).toEqual([
      ["core-files:files", "Files", "left", 100],
      ["core-backlinks:backlinks", "Backlinks", "right", 100],
      ["core-backlinks:outlinks", "Outlinks", "right", 95],
      ["core-outline:outline", "Outline", "right", 50],
      ["core-tags:tags", "Tags", "right", 60],
      ["core-properties:properties", "Properties", "right", 70],
    ]);
  });

  it("registers the file-tree menu in order, with dividers", () => {
    expect(
      pluginManager
        .getContextMenuItems("file-tree")
        .map((e) => [e.id, e.label, e.icon ?? "", e.hotkey ?? ""]),
    ).toEqual([
      ["core-files:open", "Open", "open", ""],
      ["core-files:open-new-tab", "Open in New Tab", "newFile", ""],
      ["core-files:separator-1", "", "", ""],
      ["core-files:rename", "Rename", "rename", "Enter"],
      ["core-files:delete", "Delete", "delete", "⌫"],
      ["core-files:separator-2", "", "", ""],
      ["core-files:reveal", "Reveal in Finder", "reveal", ""],
      ["core-files:copy-path", "Copy Path", "copy", ""],
    ]);
  });

  it("registers the eighteen tools and the two services", () => {
    expect(pluginManager.getTools().map((t) => t.name)).toEqual([
      "core-commands.save_note",
      "core-commands.close_note",
      "core-search.search_notes",
      "core-search.quick_open",
      "core-files.list_files",
      "core-files.get_file_tree",
      "core-graph.get_graph",
      "core-graph.get_local_graph",
      "core-backlinks.get_backlinks",
      "core-backlinks.get_outlinks",
      "core-outline.get_outline",
      "core-tags.get_tags",
      "core-tags.search_by_tag",
      "core-properties.get_properties",
      "core-properties.query_by_property",
      "core-properties.query_by_tag",
      "core-breadcrumb.get_navigation_trail",
      "core-wikilinks.get_linked_notes",
    ]);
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
    return {
      enabled,
      register: (manifest: { id: string }) => void records.push({ manifest }),
      enable: async (id: string) => {
        if (id === failing) throw new Error("boom");
        enabled.push(id);
      },
      getAllPlugins: () => records,
    };
  };
  const ids = BUILTIN_PLUGINS.map((p) => p.manifest.id);

  it("enables every plugin in registration order", async () => {
    const h = host();
    await startBuiltinPlugins(h as never, BUILTIN_PLUGINS);
    expect(h.enabled).toEqual(ids);
  });

  it("logs a plugin that fails to enable and starts the others", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const h = host("core-graph");
    await startBuiltinPlugins(h as never, BUILTIN_PLUGINS);
    expect(h.enabled).toEqual(ids.filter((id) => id !== "core-graph"));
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
  });

  it("close_note closes the active tab and names it, or keeps a tab it could not save", async () => {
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

  it("deletes through the vault store, refreshes the tree and drops the note's tabs", async () => {
    const confirm = vi.spyOn(coreFiles.environment, "confirm").mockReturnValue(true);
    backend.notes.set("c", makeNote("c", "Gamma", "Gamma.md"));
    await vaultStore.refreshNotes();
    await editorStore.openNote("c");
    editorStore.updateContent(editorStore.getActiveTab()!.id, "unsaved");
    backend.reset();
    await menuEntry("delete").callback({ type: "file-tree", filePath: "Gamma.md", noteId: "c" });
    expect(backend.commands().slice(0, 2)).toEqual(["delete_note", "list_notes"]);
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
    breadcrumbStore.setMode("filepath");
    breadcrumbStore.startNewSession("a", "Alpha");
    breadcrumbStore.pushNavigation("b", "Beta", "outlink", "a");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:go-back");
    expect(notifications).toEqual([{ message: "Navigation mode is not active", type: "info" }]);
    expect(breadcrumbStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a", "b"]);
  });

  it("go back in navigation mode moves the trail and opens the note", async () => {
    breadcrumbStore.setMode("navigation");
    await editorStore.openNote("b");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:go-back");
    expect(breadcrumbStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a"]);
    expect(editorStore.getActiveTab()?.noteId).toBe("a");
  });

  it("toggles the mode, stores it as the plugin setting and says so", async () => {
    breadcrumbStore.setMode("filepath");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:toggle-mode");
    expect(breadcrumbStore.state.mode).toBe("navigation");
    expect(pluginManager.getPluginSettings("core-breadcrumb").breadcrumbMode).toBe("navigation");
    await pluginManager.executeCommand("core-breadcrumb:breadcrumb:toggle-mode");
    expect(breadcrumbStore.state.mode).toBe("filepath");
    expect(notifications).toEqual([
      { message: "Breadcrumb mode: Navigation Trail", type: "info" },
      { message: "Breadcrumb mode: File Path", type: "info" },
    ]);
  });

  it("keeps the mode chosen elsewhere when another setting of the plugin changes", () => {
    breadcrumbStore.setMode("navigation");
    pluginManager.setPluginSettings("core-breadcrumb", {
      ...pluginManager.getPluginSettings("core-breadcrumb"),
      maxBreadcrumbs: 5,
    });
    expect(breadcrumbStore.state.mode).toBe("navigation");
    expect(breadcrumbStore.getSettings().maxBreadcrumbs).toBe(5);
  });
});

describe("following a wiki link", () => {
  const api = () => pluginManager.getPlugin("core-wikilinks")!.api!;
  const links = createVaultLinks(vaultStore);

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
    const mine = extensionRegistry.getByPlugin("core-wikilinks");
    expect(mine.extensions).toHaveLength(1);
    expect(mine.autocompleteSources.map((s) => s.priority)).toEqual([100]);
    expect(mine.markdownPostProcessors.map((p) => [p.selector, p.priority])).toEqual([
      [".wikilink", 100],
    ]);
  });
});
