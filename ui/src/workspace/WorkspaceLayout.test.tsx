// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dispatchWindowEvent } from "../core/eventBus";
import type { RightPanelViewProps } from "./panelProps";

import { ErrorBoundary } from "./ErrorBoundary";
import {
  editorStore,
  openFakeVault,
  register,
  resetFakes,
  vaultStore,
  fakeApp,
} from "./testing/fakes";
import { renderWithApp } from "../testing/testApp";

const app = fakeApp();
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

beforeEach(() => resetFakes());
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

  it("offers Graph View only while its plugin is enabled and keeps the last view active", () => {
    const actions = {
      onNewNote: vi.fn(),
      onOpenCommandPalette: vi.fn(),
      onOpenSettings: vi.fn(),
      onGraphViewRequested: vi.fn(),
    };
    renderWithApp(app, () => <WorkspaceLayout {...actions} />);
    expect(rail("Graph View")).toBeNull();
    register({ plugins: { "core-graph": { state: "enabled" } } });
    fireEvent.click(rail("Graph View")!);
    expect(actions.onGraphViewRequested).toHaveBeenCalledTimes(1);
    fireEvent.click(rail("New Note")!);
    expect(actions.onNewNote).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(true);
    fireEvent.click(rail("Search")!);
    expect(actions.onOpenCommandPalette).toHaveBeenCalledTimes(1);
    expect(rail("Graph View")!.classList.contains("active")).toBe(false);
    expect(rail("Search")!.classList.contains("active")).toBe(true);
    register({ plugins: { "core-graph": { state: "disabled" } } });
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
    renderWithApp(app, () => <WorkspaceLayout />);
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
    renderWithApp(app, () => <WorkspaceLayout />);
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
    renderWithApp(app, () => <WorkspaceLayout />);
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

  it("shows the left panel of highest priority, the first of equals", () => {
    renderWithApp(app, () => <WorkspaceLayout />);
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
    renderWithApp(app, () => <WorkspaceLayout />);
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
