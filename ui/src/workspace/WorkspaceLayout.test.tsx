// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchWindowEvent } from "../core/eventBus";
import type { RightPanelViewProps } from "../core/pluginTypes";

vi.mock("../core/commandClient", async () => ({
  commandClient: (await import("./testing/fakes")).commandClient,
}));
vi.mock("../core/pluginManager", async () => ({
  pluginManager: (await import("./testing/fakes")).pluginManager,
}));
vi.mock("../stores/editorStore", async () => ({
  editorStore: (await import("./testing/fakes")).editorStore,
}));
vi.mock("../stores/vaultStore", async () => ({
  vaultStore: (await import("./testing/fakes")).vaultStore,
}));

import type { PluginManifest, RightPanelViewEntry } from "../core/pluginTypes";
import { manifest as backlinks } from "../plugins/core-backlinks";
import { manifest as outline } from "../plugins/core-outline";
import { manifest as properties } from "../plugins/core-properties";
import { manifest as tags } from "../plugins/core-tags";
import { ErrorBoundary } from "./ErrorBoundary";
import { editorStore, openFakeVault, register, resetFakes, vaultStore } from "./testing/fakes";
import { WorkspaceLayout } from "./WorkspaceLayout";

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

// The right panel's views as the built-in plugins declare them, in the manager's order.
const builtinViews = (): RightPanelViewEntry[] =>
  ([backlinks, tags, properties, outline] as PluginManifest[])
    .flatMap((m) =>
      (m.rightPanelViews ?? []).map((v) => ({ ...v, id: `${m.id}:${v.id}`, view: v.id })),
    )
    .sort((a, b) => a.order - b.order);

const graphView = {
  id: "core-graph:graph",
  name: "Graph View",
  icon: "",
  component: () => null,
};

beforeEach(() => {
  resetFakes();
  register({ rightViews: builtinViews() });
});
afterEach(() => cleanup());

describe("layout and rail", () => {
  it("turns on focus mode only while both side areas are hidden", () => {
    render(() => <WorkspaceLayout />);
    expect(main().classList.contains("focus-mode")).toBe(false);
    fireEvent.click(rail("Hide Sidebar")!);
    expect(document.querySelector(".ws-sidebar")).toBeNull();
    expect(main().classList.contains("focus-mode")).toBe(false);
    fireEvent.click(screen.getByTitle("Hide panel"));
    expect(main().classList.contains("focus-mode")).toBe(true);
    fireEvent.click(rail("Show Sidebar")!);
    expect(main().classList.contains("focus-mode")).toBe(false);
  });

  it("offers a main view only while it is registered and keeps the last view active", () => {
    const actions = {
      onNewNote: vi.fn(),
      onOpenCommandPalette: vi.fn(),
      onOpenSettings: vi.fn(),
      onMainViewRequested: vi.fn(),
    };
    render(() => <WorkspaceLayout {...actions} />);
    expect(rail("Graph View")).toBeNull();
    register({ mainViews: [graphView] });
    fireEvent.click(rail("Graph View")!);
    expect(actions.onMainViewRequested).toHaveBeenCalledWith("core-graph:graph");
    fireEvent.click(rail("New Note")!);
    expect(actions.onNewNote).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(true);
    fireEvent.click(rail("Search")!);
    expect(actions.onOpenCommandPalette).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(false);
    expect(rail("Search")!.classList.contains("active")).toBe(true);
    register({ mainViews: [] });
    expect(rail("Graph View")).toBeNull();
  });
});

describe("right panel", () => {
  it("starts on the outline; unregistered views are disabled but reachable by event", () => {
    render(() => <WorkspaceLayout />);
    expect(screen.getByText("Outline Panel")).toBeTruthy();
    expect(screen.getByText("Plugin not loaded")).toBeTruthy();
    expect((screen.getByTitle("Tags in this note") as HTMLButtonElement).disabled).toBe(true);
    expect(
      (screen.getByTitle("Backlinks - notes linking to this note") as HTMLButtonElement).disabled,
    ).toBe(false);
    dispatchWindowEvent("rightpanel:set-view", { view: "tags" });
    expect(screen.getByText("Tags Panel")).toBeTruthy();
    dispatchWindowEvent("rightpanel:set-view", { view: "bogus" });
    expect(screen.getByText("Tags Panel")).toBeTruthy();
    dispatchWindowEvent("rightpanel:set-view", { view: "backlinks" });
    expect(document.querySelector(".ws-linklist")).toBeTruthy();
    expect(actionTitles()).toEqual(["Search backlinks", "Sort links", "Close panel"]);
  });

  it("opens from the strip on the chosen view and keeps its content mounted while closed", () => {
    register({ panels: [rightPanel("core-tags:tags", () => <input data-testid="kept" />)] });
    render(() => <WorkspaceLayout />);
    fireEvent.click(screen.getByTitle("Tags in this note"));
    (screen.getByTestId("kept") as HTMLInputElement).value = "typed";
    fireEvent.click(screen.getByTitle("Hide panel"));
    expect(panel().classList.contains("closed")).toBe(true);
    expect((screen.getByTestId("kept") as HTMLInputElement).value).toBe("typed");
    dispatchWindowEvent("rightpanel:set-view", { view: "outline" });
    fireEvent.click(screen.getByRole("button", { name: "Tags", hidden: true }));
    expect(panel().classList.contains("open")).toBe(true);
    expect(header().querySelector(".active")?.getAttribute("title")).toBe("Tags in this note");
  });

  it("hands the panel its filter and collapse state and resets them on a view change", () => {
    const seen: RightPanelViewProps[] = [];
    register({
      panels: [
        rightPanel("core-outline:outline", (p) => {
          return (
            <span data-testid="outline">
              {(seen.push({ ...p }), `${p.searchQuery}|${p.collapsed}`)}
            </span>
          );
        }),
      ],
    });
    render(() => <WorkspaceLayout />);
    expect(actionTitles()).toEqual(["Search headings", "Collapse all", "Close panel"]);
    fireEvent.click(screen.getByTitle("Search headings"));
    fireEvent.input(screen.getByPlaceholderText("Search..."), { target: { value: "intro" } });
    fireEvent.click(screen.getByTitle("Collapse all"));
    expect(screen.getByTestId("outline").textContent).toBe("intro|true");
    expect(screen.getByTitle("Expand all").classList.contains("active")).toBe(true);
    dispatchWindowEvent("rightpanel:set-view", { view: "outline" });
    expect(screen.getByTestId("outline").textContent).toBe("|false");
    expect(screen.queryByPlaceholderText("Search...")).toBeNull();
  });

  it("replaces a throwing plugin panel by its card and draws it again on reload", () => {
    let fail = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    register({
      panels: [
        rightPanel("core-properties:properties", () => {
          if (fail) throw new Error("bad panel");
          return <span>fine now</span>;
        }),
      ],
    });
    render(() => <WorkspaceLayout />);
    dispatchWindowEvent("rightpanel:set-view", { view: "properties" });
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
    render(() => (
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

  it("shows the left panel of highest priority, the first of equals", () => {
    render(() => <WorkspaceLayout />);
    expect(screen.getByText("No panels available")).toBeTruthy();
    register({
      panels: [
        panel("a:x", undefined, "X", "left"),
        panel("b:y", 10, "Y"),
        panel("c:z", 10, "Z", "left"),
      ] as never,
    });
    expect(screen.getByText("Y")).toBeTruthy();
    expect(screen.queryByText("Z")).toBeNull();
  });

  it("creates a note from its form, refuses without a vault and keeps the form on failure", async () => {
    render(() => <WorkspaceLayout />);
    fireEvent.click(screen.getByText("New Note"));
    expect(screen.getByText("Please open a vault first")).toBeTruthy();

    openFakeVault({ name: "v", path: "", isDirectory: true, children: [] });
    fireEvent.click(screen.getByText("New Note"));
    const input = screen.getByPlaceholderText("Note title...");
    fireEvent.input(input, { target: { value: "   " } });
    fireEvent.click(screen.getByText("Create"));
    expect(vaultStore.createNote).not.toHaveBeenCalled();

    vaultStore.createNote.mockRejectedValueOnce("Note already exists: Plan");
    fireEvent.input(input, { target: { value: " Plan " } });
    fireEvent.click(screen.getByText("Create"));
    await vi.waitFor(() => expect(screen.getByText("Note already exists: Plan")).toBeTruthy());
    expect(screen.getByPlaceholderText("Note title...")).toBeTruthy();

    fireEvent.click(screen.getByText("Create"));
    await vi.waitFor(() => expect(editorStore.openNote).toHaveBeenCalledWith("id-Plan"));
    expect(vaultStore.createNote).toHaveBeenLastCalledWith("Plan");
    expect(screen.queryByPlaceholderText("Note title...")).toBeNull();

    fireEvent.click(screen.getByText("New Note"));
    fireEvent.keyDown(screen.getByPlaceholderText("Note title..."), { key: "Escape" });
    expect(screen.queryByPlaceholderText("Note title...")).toBeNull();
  });
});
