// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeNote } from "../../testing/fakeBackend";
import { createTestApp, openTab, renderWithApp, type TestApp } from "../../testing/testApp";
import { splitBreadcrumbPath } from "./breadcrumbPath";
import { createPlugin as createTrailPlugin } from "../../plugins/core-trail";
import { TabBar } from "./TabBar";

let app: TestApp;
let tabs: string[];

// Opens a note per title (n1, n2, ...) in a vault whose first note sits in a folder whose name
// holds markup; the first tab is the active one. Answers the tabs' ids.
async function openTabs(...titles: string[]) {
  await app.editorStore.closeAllTabs();
  titles.forEach((title, i) =>
    app.backend.notes.set(
      `n${i + 1}`,
      makeNote(`n${i + 1}`, title, i === 0 ? "notes/<b>daily<b>/today.md" : `${title}.md`),
    ),
  );
  await app.vaultStore.openVault("/v");
  tabs = [];
  for (const [i] of titles.entries()) {
    tabs.push(
      (await openTab(app, { noteId: `n${i + 1}`, title: titles[i], viewMode: "reading" })).id,
    );
  }
  if (tabs.length > 0) app.editorStore.setActiveTab(tabs[0]);
  return tabs;
}

beforeEach(() => {
  app = createTestApp();
  // The bar shows the navigation trail the breadcrumb plugin declares.
  app.pluginManager.register(createTrailPlugin(app).manifest, {});
  app.trailStore.clearTrail();
  app.trailStore.setMode("filepath");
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
    const [t1, t2, t3] = await openTabs("One", "Two", "Three");
    const closeTab = vi.spyOn(app.editorStore, "closeTab");
    const setActiveTab = vi.spyOn(app.editorStore, "setActiveTab");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    const closeButtons = screen.getAllByTitle("Close tab");
    fireEvent.click(closeButtons[1]);
    expect(closeTab).toHaveBeenCalledWith(t2);
    expect(setActiveTab).not.toHaveBeenCalled();
    const third = document.querySelector(`[data-tab-id="${t3}"]`)!;
    const press = new MouseEvent("mousedown", { button: 1, bubbles: true, cancelable: true });
    third.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    expect(closeTab).toHaveBeenLastCalledWith(t3);
    fireEvent.click(screen.getByText("One"));
    expect(setActiveTab).toHaveBeenCalledWith(t1);
  });

  it("shows titles and paths as text", async () => {
    await openTabs("<img src=x onerror=alert(1)>");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    expect(screen.getByText("<img src=x onerror=alert(1)>").className).toBe("tab-title");
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByTitle("/notes/<b>daily<b>").textContent).toBe("<b>daily<b>");
    expect(document.querySelector(".breadcrumb-bar b")).toBeNull();
  });

  it("shows the scroll buttons while the row overflows on that side", async () => {
    await openTabs("A", "B", "C", "D", "E", "F");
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
    await openTabs("A");
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect([screen.queryByTitle("Scroll left"), screen.queryByTitle("Scroll right")]).toEqual([
      null,
      null,
    ]);
  });

  it("switches the breadcrumb between path and trail and opens the view menu", async () => {
    const [t1] = await openTabs("Today");
    const setViewMode = vi.spyOn(app.editorStore, "setViewMode");
    renderWithApp(app, () => <TabBar onNewNote={() => {}} />);
    fireEvent.click(screen.getByTitle("Switch to navigation trail"));
    expect(app.trailStore.mode).toBe("navigation");
    expect(screen.getByText("No navigation history")).toBeTruthy();
    expect(screen.getByTitle("Switch to editing mode (Ctrl+E)")).toBeTruthy();

    fireEvent.click(screen.getByTitle("More options"));
    expect(screen.queryByText("Editor Mode")).toBeNull();
    fireEvent.click(screen.getByText("Editing"));
    expect(setViewMode).toHaveBeenCalledWith(t1, "editing");
    expect(screen.queryByText("View Mode")).toBeNull();
    fireEvent.click(screen.getByTitle("More options"));
    expect(screen.getByText("Editor Mode")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByText("View Mode")).toBeNull();
  });
});
