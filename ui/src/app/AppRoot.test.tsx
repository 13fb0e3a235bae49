// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { PluginAPI } from "../core/pluginTypes";
import { startCommandPlugins } from "../testing/commandKeys";
import { createFakeBackend, makeNote } from "../testing/fakeBackend";
import { createTestApp, renderWithApp } from "../testing/testApp";
import { findHotkeyConflict } from "../workspace/settings/hotkeys";
import { AppRoot, NO_VAULT_ALERT } from "./AppRoot";

// The frame and the overlays are the workspace's; here they only expose the root's actions.
vi.mock("../workspace/WorkspaceLayout", () => ({
  WorkspaceLayout: (props: { children?: unknown; onMainViewRequested?: (id: string) => void }) => (
    <div>
      <button type="button" onClick={() => props.onMainViewRequested?.("core-graph:graph")}>
        graph
      </button>
      {props.children as never}
    </div>
  ),
}));
vi.mock("../editor/EditorPane", () => ({ EditorPane: () => <div data-testid="editor-pane" /> }));
vi.mock("../workspace/tabs/TabBar", () => ({ TabBar: () => <div data-testid="tab-bar" /> }));
vi.mock("../workspace/CommandPalette", () => ({
  CommandPalette: (props: { isOpen: boolean }) => (
    <>{props.isOpen && <div data-testid="palette" />}</>
  ),
}));
vi.mock("../workspace/settings/SettingsDialog", () => ({
  SettingsDialog: (props: { open: boolean }) => <>{props.open && <div data-testid="settings" />}</>,
}));
vi.mock("../workspace/ToastHost", () => ({ ToastHost: () => null }));

const backend = createFakeBackend([
  makeNote("a", "Alpha", "Alpha.md"),
  makeNote("b", "Beta", "notes/Beta.md"),
]);
const app = createTestApp(backend);
const { eventBus, pluginManager, settingsStore, editorStore, vaultStore } = app;

const manifest = (id: string) => ({
  id,
  name: id,
  version: "1.0.0",
  description: "",
  author: "Tessary",
});
// A graph plugin with its main view, and a plugin that only declares a right-panel view.
const graphPlugin = {
  onEnable(api: PluginAPI) {
    api.ui.registerMainView({
      id: "graph",
      name: "Graph View",
      icon: "",
      component: () => <div data-testid="graph-view" />,
    });
  },
};
const tagsManifest = {
  ...manifest("core-tags"),
  rightPanelViews: [
    {
      id: "tags",
      label: "Tags",
      tooltip: "",
      searchTooltip: "",
      icon: "",
      action: { kind: "collapse" as const },
      order: 0,
    },
  ],
};

let started: Promise<void> = Promise.resolve();
const alerts: string[] = [];

async function mount(graph: "enabled" | "disabled" = "enabled") {
  started = (async () => {
    await startCommandPlugins(app);
    pluginManager.register(manifest("core-graph"), graphPlugin);
    pluginManager.register(tagsManifest, {});
    await pluginManager.enable("core-graph");
    if (graph === "disabled") await pluginManager.disable("core-graph");
  })();
  const result = renderWithApp(app, () => (
    <AppRoot startPlugins={() => started} alert={(text) => alerts.push(text)} />
  ));
  await started;
  await Promise.resolve();
  return result;
}

function press(key: string, modifiers: KeyboardEventInit = { ctrlKey: true }) {
  const event = new KeyboardEvent("keydown", { key, cancelable: true, ...modifiers });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

beforeEach(() => {
  backend.reset();
  alerts.length = 0;
});

afterEach(async () => {
  cleanup();
  await editorStore.closeAllTabs();
});

describe("with no vault open", () => {
  it("Mod-n alerts and shows no dialog", async () => {
    await mount();
    expect(press("n")).toBe(true);
    expect(alerts).toEqual([NO_VAULT_ALERT]);
    expect(screen.queryByText("Create New Note")).toBeNull();
  });
});

describe("with a vault", () => {
  beforeAll(async () => {
    await vaultStore.openVault("/vault");
  });

  describe("global shortcuts", () => {
    it.each([
      ["Mod-k", "k", { ctrlKey: true }, "palette"],
      ["Mod-o", "o", { metaKey: true }, "palette"],
      ["Mod-,", ",", { ctrlKey: true }, "settings"],
    ])("%s opens its overlay", async (_name, key, modifiers, testId) => {
      await mount();
      expect(screen.queryByTestId(testId)).toBeNull();
      expect(press(key, modifiers)).toBe(true);
      expect(screen.queryByTestId(testId)).not.toBeNull();
    });

    it.each([
      ["ui:command-palette-opened", "palette"],
      ["ui:settings-opened", "settings"],
    ])("the bus event %s opens its overlay", async (event, testId) => {
      await mount();
      await eventBus.emit(event, undefined);
      expect(screen.queryByTestId(testId)).not.toBeNull();
    });

    it.each([
      ["Mod-s saves", "s", { ctrlKey: true }, 1],
      ["Mod-S with Shift held does not", "S", { ctrlKey: true, shiftKey: true }, 0],
      ["a plain s does not", "s", {}, 0],
    ])("%s", async (_name, key, modifiers, calls) => {
      const save = vi.spyOn(editorStore, "saveActiveTab").mockResolvedValue();
      // "Save All Notes" would take Mod-Shift-s.
      settingsStore.setHotkeyOverride("core-commands:save-all", "");
      await mount();
      expect(press(key, modifiers)).toBe(calls > 0);
      expect(save).toHaveBeenCalledTimes(calls);
      save.mockRestore();
      settingsStore.removeHotkeyOverride("core-commands:save-all");
    });

    it("run a command by its hotkey as the user set it", async () => {
      const ran: string[] = [];
      await mount();
      pluginManager.register(manifest("probe"), {
        onEnable: (api) => {
          api.commands.register({
            id: "act",
            name: "Act",
            hotkey: "Mod-Shift-y",
            callback: () => void ran.push("act"),
          });
        },
      });
      await pluginManager.enable("probe");
      expect(press("Y", { ctrlKey: true, shiftKey: true })).toBe(true);
      settingsStore.setHotkeyOverride("probe:act", "Alt-y");
      expect(press("Y", { ctrlKey: true, shiftKey: true })).toBe(false);
      expect(press("y", { altKey: true })).toBe(true);
      await Promise.resolve();
      expect(ran).toEqual(["act", "act"]);
      settingsStore.removeHotkeyOverride("probe:act");
    });

    it("give a fixed shortcut's keys to the command the user bound them to, and name the conflict", async () => {
      const ran: string[] = [];
      await mount();
      pluginManager.register(manifest("probe"), {
        onEnable: (api) => {
          api.commands.register({ id: "act", name: "Act", callback: () => void ran.push("act") });
        },
      });
      await pluginManager.enable("probe");
      expect(
        findHotkeyConflict("probe:act", "Mod-n", pluginManager.getCommands(), {}, (id) =>
          app.hotkeyDefaults.defaultOf(id),
        ),
      ).toBe("New Note");
      settingsStore.setHotkeyOverride("probe:act", "Mod-n");
      expect(press("n")).toBe(true);
      await Promise.resolve();
      expect(ran).toEqual(["act"]);
      expect(alerts).toEqual([]);
      expect(screen.queryByText("Create New Note")).toBeNull();
      settingsStore.removeHotkeyOverride("probe:act");
    });

    it("do nothing before the plugins have started", async () => {
      const save = vi.spyOn(editorStore, "saveActiveTab").mockResolvedValue();
      let finish: () => void = () => {};
      await startCommandPlugins(app);
      renderWithApp(app, () => (
        <AppRoot startPlugins={() => new Promise<void>((resolve) => (finish = resolve))} />
      ));
      expect(press("s")).toBe(false);
      finish();
      await Promise.resolve();
      await Promise.resolve();
      expect(press("s")).toBe(true);
      expect(save).toHaveBeenCalledTimes(1);
      save.mockRestore();
    });

    it("Mod-w closes the active tab through the saving close", async () => {
      await mount();
      await editorStore.openNote("a");
      editorStore.updateContent(editorStore.getActiveTab()!.id, "typed");
      expect(press("w")).toBe(true);
      await vi.waitFor(() => expect(editorStore.state.tabs).toEqual([]));
      expect(backend.calls.find((c) => c.command === "update_note")?.args).toEqual({
        id: "a",
        content: "typed",
      });
    });
  });

  describe("main view", () => {
    it("switches to the graph and back while its plugin is enabled", async () => {
      await mount("enabled");
      fireEvent.click(screen.getByText("graph"));
      expect(await screen.findByTestId("graph-view")).not.toBeNull();
      expect(screen.queryByTestId("tab-bar")).toBeNull();
      fireEvent.click(screen.getByText("graph"));
      expect(screen.queryByTestId("graph-view")).toBeNull();
      expect(screen.queryByTestId("tab-bar")).not.toBeNull();
    });

    it("follows the plugins' toggle commands: the graph here, the others in the right panel", async () => {
      const views: string[] = [];
      const onView = eventBus.on("rightpanel:set-view", (payload) => void views.push(payload.view));
      await mount("enabled");
      await eventBus.emit("ui:panel-toggled", { panel: "graph" });
      expect(await screen.findByTestId("graph-view")).not.toBeNull();
      await eventBus.emit("ui:panel-toggled", { panel: "tags" });
      await eventBus.emit("ui:panel-toggled", { panel: "nonsense" });
      expect(views).toEqual(["tags"]);
      onView.unsubscribe();
    });

    it("keeps the tab bar and editor when the graph's plugin is disabled", async () => {
      await mount("disabled");
      fireEvent.click(screen.getByText("graph"));
      await Promise.resolve();
      expect(screen.queryByTestId("graph-view")).toBeNull();
      expect(screen.queryByTestId("tab-bar")).not.toBeNull();
    });
  });

  describe("new-note dialog", () => {
    it("opens with Mod-n, creates the note at the root with the default text and opens it", async () => {
      await mount();
      expect(press("n")).toBe(true);
      expect(screen.getByText("Create New Note")).not.toBeNull();
      const create = screen.getByText("Create Note") as HTMLButtonElement;
      expect(create.disabled).toBe(true);
      const input = screen.getByPlaceholderText("Note title...") as HTMLInputElement;
      fireEvent.input(input, { target: { value: "  Fresh idea " } });
      fireEvent.keyDown(input, { key: "Enter" });
      await vi.waitFor(() => expect(screen.queryByText("Create New Note")).toBeNull());
      expect(backend.calls.find((c) => c.command === "create_note")?.args).toEqual({
        title: "Fresh idea",
      });
      expect(editorStore.getActiveTab()?.title).toBe("Fresh idea");
    });

    it("shows a failure in its error line and stays open", async () => {
      await mount();
      press("n");
      backend.failures.set("create_note", "Note already exists: <i>x</i>");
      fireEvent.input(screen.getByPlaceholderText("Note title..."), { target: { value: "x" } });
      fireEvent.click(screen.getByText("Create Note"));
      expect((await screen.findByRole("alert")).textContent).toBe("Note already exists: <i>x</i>");
      expect(screen.getByText("Create New Note")).not.toBeNull();
      expect(press("Escape", {})).toBe(true);
      expect(screen.queryByText("Create New Note")).toBeNull();
    });
  });

  describe("followed links", () => {
    it("opens a clicked link in place by the wiki-link rule and reports it to the trail", async () => {
      const followed: unknown[] = [];
      const subscription = eventBus.on(
        "navigation:link-followed",
        (payload) => void followed.push(payload),
      );
      await mount();
      await editorStore.openNote("a");
      await eventBus.emit("link:clicked", {
        sourceId: "a",
        targetTitle: "notes/beta",
        resolved: true,
      });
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
  });
});
