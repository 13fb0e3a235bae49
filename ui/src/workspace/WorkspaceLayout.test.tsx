// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type {
  MainView,
  PluginAPI,
  PluginManifest,
  RightPanelViewProps,
  SidebarPanel,
} from "../core/pluginTypes";
import * as backlinks from "../plugins/core-backlinks";
import * as outline from "../plugins/core-outline";
import * as properties from "../plugins/core-properties";
import * as tags from "../plugins/core-tags";
import { createTestApp, renderWithApp, type TestApp } from "../testing/testApp";
import { ErrorBoundary } from "./ErrorBoundary";
import { WorkspaceLayout } from "./WorkspaceLayout";

let app: TestApp;

// Registers and enables the plugins that own the panels ("<plugin>:<panel>" ids), each with
// its panels.
async function registerPanels(panels: SidebarPanel[]) {
  const owners = new Map<string, SidebarPanel[]>();
  for (const panel of panels) {
    const [pluginId, id] = panel.id.split(":");
    owners.set(pluginId, [...(owners.get(pluginId) ?? []), { ...panel, id }]);
  }
  for (const [pluginId, own] of owners) await enablePlugin(pluginId, own);
}

// The panels and main views each plugin registers when enabled.
const panelsOf = new Map<string, { panels: SidebarPanel[]; views: MainView[] }>();

function definition(id: string) {
  return {
    onEnable(api: PluginAPI) {
      const own = panelsOf.get(id);
      for (const panel of own?.panels ?? []) api.ui.registerSidebarPanel(panel);
      for (const view of own?.views ?? []) api.ui.registerMainView(view);
    },
  };
}

async function enablePlugin(id: string, panels: SidebarPanel[] = [], views: MainView[] = []) {
  const { pluginManager } = app;
  panelsOf.set(id, { panels, views });
  if (pluginManager.getPlugin(id) === undefined)
    pluginManager.register(
      { id, name: id, version: "1.0.0", description: "", author: "" },
      definition(id),
    );
  await pluginManager.enable(id);
}

const main = () => document.querySelector(".ws-main")!;
const panel = () => document.querySelector(".ws-right-panel")!;
const rail = (label: string) =>
  document.querySelector<HTMLElement>(`.ws-rail [aria-label="${label}"]`);
const header = () => document.querySelector(".ws-right-header")!;
const actionTitles = () =>
  Array.from(document.querySelectorAll(".ws-right-actions button")).map((b) =>
    b.getAttribute("title"),
  );

function rightPanel(id: string, component: (p: RightPanelViewProps) => unknown) {
  return { id, name: id, position: "right" as const, component: component as never };
}

// The plugins that declare the right panel's views, registered as at start-up; enabled, each
// registers the panels a test gave it.
const declaring = (): PluginManifest[] =>
  [backlinks, tags, properties, outline].map((plugin) => plugin.createPlugin(app).manifest);

const graphView: MainView = { id: "graph", name: "Graph View", icon: "", component: () => null };

beforeEach(() => {
  app = createTestApp();
  panelsOf.clear();
  for (const manifest of declaring()) app.pluginManager.register(manifest, definition(manifest.id));
});
afterEach(() => cleanup());

describe("layout and rail", () => {
  it("turns on focus mode only while both side areas are hidden", () => {
    renderWithApp(app, () => <WorkspaceLayout />);
    expect(main().classList.contains("focus-mode")).toBe(false);
    fireEvent.click(rail("Hide Sidebar")!);
    expect(document.querySelector(".ws-sidebar")).toBeNull();
    expect(main().classList.contains("focus-mode")).toBe(false);
    fireEvent.click(screen.getByTitle("Hide panel"));
    expect(main().classList.contains("focus-mode")).toBe(true);
    fireEvent.click(rail("Show Sidebar")!);
    expect(main().classList.contains("focus-mode")).toBe(false);
  });

  it("offers a main view only while it is registered and keeps the last view active", async () => {
    const actions = {
      onNewNote: vi.fn(),
      onOpenCommandPalette: vi.fn(),
      onOpenSettings: vi.fn(),
      onMainViewRequested: vi.fn(),
    };
    renderWithApp(app, () => <WorkspaceLayout {...actions} />);
    expect(rail("Graph View")).toBeNull();
    await enablePlugin("core-graph", [], [graphView]);
    fireEvent.click(rail("Graph View")!);
    expect(actions.onMainViewRequested).toHaveBeenCalledWith("core-graph:graph");
    fireEvent.click(rail("New Note")!);
    expect(actions.onNewNote).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(true);
    fireEvent.click(rail("Search")!);
    expect(actions.onOpenCommandPalette).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(false);
    expect(rail("Search")!.classList.contains("active")).toBe(true);
    await app.pluginManager.disable("core-graph");
    expect(rail("Graph View")).toBeNull();
  });
});

describe("right panel", () => {
  it("starts on the outline; unregistered views are disabled but reachable by event", () => {
    renderWithApp(app, () => <WorkspaceLayout />);
    expect(screen.getByText("Outline Panel")).toBeTruthy();
    expect(screen.getByText("Plugin not loaded")).toBeTruthy();
    expect((screen.getByTitle("Tags in this note") as HTMLButtonElement).disabled).toBe(true);
    expect(
      (screen.getByTitle("Backlinks - notes linking to this note") as HTMLButtonElement).disabled,
    ).toBe(false);
    app.eventBus.emitSync("rightpanel:set-view", { view: "tags" });
    expect(screen.getByText("Tags Panel")).toBeTruthy();
    app.eventBus.emitSync("rightpanel:set-view", { view: "bogus" });
    expect(screen.getByText("Tags Panel")).toBeTruthy();
    app.eventBus.emitSync("rightpanel:set-view", { view: "backlinks" });
    expect(document.querySelector(".ws-linklist")).toBeTruthy();
    expect(actionTitles()).toEqual(["Search backlinks", "Sort links", "Close panel"]);
  });

  it("opens from the strip on the chosen view and keeps its content mounted while closed", async () => {
    await registerPanels([rightPanel("core-tags:tags", () => <input data-testid="kept" />)]);
    renderWithApp(app, () => <WorkspaceLayout />);
    fireEvent.click(screen.getByTitle("Tags in this note"));
    (screen.getByTestId("kept") as HTMLInputElement).value = "typed";
    fireEvent.click(screen.getByTitle("Hide panel"));
    expect(panel().classList.contains("closed")).toBe(true);
    expect((screen.getByTestId("kept") as HTMLInputElement).value).toBe("typed");
    app.eventBus.emitSync("rightpanel:set-view", { view: "outline" });
    fireEvent.click(screen.getByRole("button", { name: "Tags", hidden: true }));
    expect(panel().classList.contains("open")).toBe(true);
    expect(header().querySelector(".active")?.getAttribute("title")).toBe("Tags in this note");
  });

  it("hands the panel its filter and collapse state and resets them on a view change", async () => {
    const seen: RightPanelViewProps[] = [];
    await registerPanels([
      rightPanel("core-outline:outline", (p) => {
        return (
          <span data-testid="outline">
            {(seen.push({ ...p }), `${p.searchQuery}|${p.collapsed}`)}
          </span>
        );
      }),
    ]);
    renderWithApp(app, () => <WorkspaceLayout />);
    expect(actionTitles()).toEqual(["Search headings", "Collapse all", "Close panel"]);
    fireEvent.click(screen.getByTitle("Search headings"));
    fireEvent.input(screen.getByPlaceholderText("Search..."), { target: { value: "intro" } });
    fireEvent.click(screen.getByTitle("Collapse all"));
    expect(screen.getByTestId("outline").textContent).toBe("intro|true");
    expect(screen.getByTitle("Expand all").classList.contains("active")).toBe(true);
    app.eventBus.emitSync("rightpanel:set-view", { view: "outline" });
    expect(screen.getByTestId("outline").textContent).toBe("|false");
    expect(screen.queryByPlaceholderText("Search...")).toBeNull();
  });

  it("replaces a throwing plugin panel by its card and draws it again on reload", async () => {
    let fail = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await registerPanels([
      rightPanel("core-properties:properties", () => {
        if (fail) throw new Error("bad panel");
        return <span>fine now</span>;
      }),
    ]);
    renderWithApp(app, () => <WorkspaceLayout />);
    app.eventBus.emitSync("rightpanel:set-view", { view: "properties" });
    expect(screen.getByText('Plugin "core-properties" encountered an error')).toBeTruthy();
    expect(error.mock.calls[0][0]).toBe("[ErrorBoundary:Plugin: core-properties]");
    fail = false;
    fireEvent.click(screen.getByText("Reload Plugin"));
    expect(screen.getByText("fine now")).toBeTruthy();
    error.mockRestore();
  });
});

describe("ErrorBoundary card", () => {
  it("names the failure, shows details and reports it", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const onError = vi.fn();
    const Boom = () => {
      throw new Error("<b>exploded</b>");
    };
    renderWithApp(app, () => (
      <ErrorBoundary onError={onError}>
        <Boom />
      </ErrorBoundary>
    ));
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(screen.getByText("<b>exploded</b>")).toBeTruthy();
    fireEvent.click(screen.getByText("Show Details"));
    expect(document.querySelector(".ws-error-card-details")!.textContent).toContain("exploded");
    expect(screen.getByText("Hide Details")).toBeTruthy();
    expect(onError).toHaveBeenCalledWith(expect.any(Error), "Unknown");
    expect(error.mock.calls[0][0]).toBe("[ErrorBoundary]");
    error.mockRestore();
  });
});

describe("sidebar host", () => {
  const panel = (id: string, priority: number | undefined, text: string, position?: "left") => ({
    id,
    name: id,
    position,
    priority,
    component: () => <span>{text}</span>,
  });

  it("shows the left panel of highest priority, the first of equals", async () => {
    renderWithApp(app, () => <WorkspaceLayout />);
    expect(screen.getByText("No panels available")).toBeTruthy();
    await registerPanels([
      panel("a:x", undefined, "X", "left"),
      panel("b:y", 10, "Y"),
      panel("c:z", 10, "Z", "left"),
    ] as never);
    expect(screen.getByText("Y")).toBeTruthy();
    expect(screen.queryByText("Z")).toBeNull();
  });

  it("creates a note from its form, refuses without a vault and keeps the form on failure", async () => {
    renderWithApp(app, () => <WorkspaceLayout />);
    fireEvent.click(screen.getByText("New Note"));
    expect(screen.getByText("Please open a vault first")).toBeTruthy();

    await app.vaultStore.openVault("/v");
    await vi.waitFor(() => expect(screen.queryByText("Please open a vault first")).toBeNull());
    const createNote = vi.spyOn(app.vaultStore, "createNote");
    const openNote = vi.spyOn(app.editorStore, "openNote");
    fireEvent.click(screen.getByText("New Note"));
    const input = screen.getByPlaceholderText("Note title...");
    fireEvent.input(input, { target: { value: "   " } });
    fireEvent.click(screen.getByText("Create"));
    expect(createNote).not.toHaveBeenCalled();

    app.backend.failures.set("create_note", "Note already exists: Plan");
    fireEvent.input(input, { target: { value: " Plan " } });
    fireEvent.click(screen.getByText("Create"));
    await vi.waitFor(() => expect(screen.getByText("Note already exists: Plan")).toBeTruthy());
    expect(screen.getByPlaceholderText("Note title...")).toBeTruthy();

    app.backend.failures.delete("create_note");
    fireEvent.click(screen.getByText("Create"));
    const created = () => [...app.backend.notes.values()].find((n) => n.title === "Plan");
    await vi.waitFor(() => expect(openNote).toHaveBeenCalledWith(created()?.id));
    expect(createNote).toHaveBeenLastCalledWith("Plan");
    expect(screen.queryByPlaceholderText("Note title...")).toBeNull();

    fireEvent.click(screen.getByText("New Note"));
    fireEvent.keyDown(screen.getByPlaceholderText("Note title..."), { key: "Escape" });
    expect(screen.queryByPlaceholderText("Note title...")).toBeNull();
  });
});
