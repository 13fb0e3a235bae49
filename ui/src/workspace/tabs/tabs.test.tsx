// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createStore } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppServices } from "../../app/composition";
import { createTestApp, renderWithApp } from "../../testing/testApp";
import { splitBreadcrumbPath } from "./breadcrumbPath";
import { NavigationBreadcrumb } from "./NavigationBreadcrumb";
import { TabBar } from "./TabBar";

const fake = { editor: null as unknown as ReturnType<typeof makeEditor> };

// A small stand-in for the editor store: the state the bar reads and the operations it calls.
function makeEditor() {
  const [state, setState] = createStore({
    tabs: [] as {
      id: string;
      noteId: string;
      title: string;
      isDirty: boolean;
      viewMode?: string;
      editingMode?: string;
    }[],
    activeTabId: null as string | null,
  });
  const editor = {
    state,
    setState,
    getActiveTab: () => state.tabs.find((t) => t.id === state.activeTabId),
    setActiveTab: vi.fn((id: string) => setState("activeTabId", id)),
    closeTab: vi.fn(async (id: string) => {
      setState("tabs", (tabs) => tabs.filter((t) => t.id !== id));
      return true;
    }),
    toggleViewMode: vi.fn(),
    setViewMode: vi.fn((id: string, mode: string) =>
      setState("tabs", (t) => t.id === id, "viewMode", mode),
    ),
    setEditingMode: vi.fn(),
    openNoteInPlace: vi.fn(async () => true),
  };
  return editor;
}

const vaultStore = {
  state: { info: null },
  findNoteById: (id: string) =>
    id === "n1" ? { id: "n1", filePath: "notes/<b>daily<b>/today.md" } : undefined,
};

const base = createTestApp();
const { breadcrumbStore } = base;
let app: AppServices = base;

function openTabs(...titles: string[]) {
  fake.editor.setState({
    tabs: titles.map((title, i) => ({
      id: `t${i + 1}`,
      noteId: `n${i + 1}`,
      title,
      isDirty: false,
      viewMode: "reading",
    })),
    activeTabId: titles.length > 0 ? "t1" : null,
  });
}

beforeEach(() => {
  fake.editor = makeEditor();
  app = { ...base, editorStore: fake.editor, vaultStore } as unknown as AppServices;
  breadcrumbStore.clearTrail();
  breadcrumbStore.setMode("filepath");
});
afterEach(cleanup);

describe("splitBreadcrumbPath", () => {
  it.each([
    [
      "notes/daily/today.md",
      ["notes", "daily", "today"],
      ["/notes", "/notes/daily", "/notes/daily/today"],
    ],
    [
      "/notes/daily/today.md",
      ["notes", "daily", "today"],
      ["/notes", "/notes/daily", "/notes/daily/today"],
    ],
    ["notes//a.markdown", ["notes", "a.markdown"], ["/notes", "/notes/a.markdown"]],
    ["//x/", ["x"], ["/x"]],
    ["", [], []],
    [".md", [], []],
  ])("%j", (path, names, tooltips) => {
    const pieces = splitBreadcrumbPath(path);
    expect(pieces.map((p) => p.name)).toEqual(names);
    expect(pieces.map((p) => p.path)).toEqual(tooltips);
  });
});

describe("TabBar", () => {
  it("closes with the close button without activating, and with the middle button", async () => {
    openTabs("One", "Two", "Three");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    const closeButtons = screen.getAllByTitle("Close tab");
    fireEvent.click(closeButtons[1]);
    expect(fake.editor.closeTab).toHaveBeenCalledWith("t2");
    expect(fake.editor.setActiveTab).not.toHaveBeenCalled();
    const third = document.querySelector('[data-tab-id="t3"]')!;
    const press = new MouseEvent("mousedown", { button: 1, bubbles: true, cancelable: true });
    third.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    expect(fake.editor.closeTab).toHaveBeenLastCalledWith("t3");
    fireEvent.click(screen.getByText("One"));
    expect(fake.editor.setActiveTab).toHaveBeenCalledWith("t1");
  });

  it("shows titles and paths as text", () => {
    openTabs("<img src=x onerror=alert(1)>");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    expect(screen.getByText("<img src=x onerror=alert(1)>").className).toBe("tab-title");
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByTitle("/notes/<b>daily<b>").textContent).toBe("<b>daily<b>");
    expect(document.querySelector(".breadcrumb-bar b")).toBeNull();
  });

  it("shows the scroll buttons while the row overflows on that side", async () => {
    openTabs("A", "B", "C", "D", "E", "F");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    const row = document.querySelector<HTMLDivElement>(".tab-row")!;
    const geometry = { scrollWidth: 900, clientWidth: 400, scrollLeft: 0 };
    for (const key of Object.keys(geometry) as (keyof typeof geometry)[]) {
      Object.defineProperty(row, key, { configurable: true, get: () => geometry[key] });
    }
    window.dispatchEvent(new Event("resize"));
    expect([screen.queryByTitle("Scroll left"), !!screen.queryByTitle("Scroll right")]).toEqual([
      null,
      true,
    ]);
    geometry.scrollLeft = 499.5;
    fireEvent.scroll(row);
    expect([!!screen.queryByTitle("Scroll left"), screen.queryByTitle("Scroll right")]).toEqual([
      true,
      null,
    ]);
    geometry.scrollWidth = 400;
    geometry.scrollLeft = 0;
    openTabs("A");
    await Promise.resolve();
    expect([screen.queryByTitle("Scroll left"), screen.queryByTitle("Scroll right")]).toEqual([
      null,
      null,
    ]);
  });

  it("switches the breadcrumb between path and trail and opens the view menu", () => {
    openTabs("Today");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    fireEvent.click(screen.getByTitle("Switch to navigation trail"));
    expect(breadcrumbStore.mode).toBe("navigation");
    expect(screen.getByText("No navigation history")).toBeTruthy();
    expect(screen.getByTitle("Switch to editing mode (Ctrl+E)")).toBeTruthy();

    fireEvent.click(screen.getByTitle("More options"));
    expect(screen.queryByText("Editor Mode")).toBeNull();
    fireEvent.click(screen.getByText("Editing"));
    expect(fake.editor.setViewMode).toHaveBeenCalledWith("t1", "editing");
    expect(screen.queryByText("View Mode")).toBeNull();
    fireEvent.click(screen.getByTitle("More options"));
    expect(screen.getByText("Editor Mode")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByText("View Mode")).toBeNull();
  });
});

describe("NavigationBreadcrumb", () => {
  it("goes back to an earlier note and ignores the last one", () => {
    breadcrumbStore.startNewSession("a", "Alpha");
    breadcrumbStore.pushNavigation("b", "Beta", "outlink", "a");
    breadcrumbStore.pushNavigation("c", "Gamma", "backlink", "b");
    const navigate = vi.fn();
    renderWithApp(app, () => <NavigationBreadcrumb onNavigate={navigate} />);
    fireEvent.click(screen.getByTitle("Gamma"));
    expect(navigate).not.toHaveBeenCalled();
    expect(breadcrumbStore.getActiveSessionTrail()).toHaveLength(3);
    fireEvent.click(screen.getByTitle("Alpha"));
    expect(navigate).toHaveBeenCalledWith("a", 0);
    expect(breadcrumbStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a"]);
    expect(screen.queryByTitle("Beta")).toBeNull();
  });
});
