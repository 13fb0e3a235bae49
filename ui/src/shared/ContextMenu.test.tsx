// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ContextMenuEntry } from "../core/pluginTypes";
import { createTestApp, renderWithApp } from "../testing/testApp";
import { ContextMenu, placeContextMenu, visibleEntries } from "./ContextMenu";

const entry = (id: string, extra: Partial<ContextMenuEntry> = {}): ContextMenuEntry => ({
  id,
  label: id,
  callback: () => {},
  ...extra,
});

const app = createTestApp();
const { pluginManager } = app;
const contextMenuState = app.contextMenu.state;
const showContextMenu = app.contextMenu.show;
const hideContextMenu = app.contextMenu.hide;

// A plugin "p" whose entries are the menu's; their ids come out as "p:<id>".
async function provideMenu(menuId: string, entries: ContextMenuEntry[]) {
  pluginManager.register(
    { id: "p", name: "p", version: "1.0.0", description: "", author: "" },
    {
      onEnable(api) {
        for (const item of entries) api.ui.registerContextMenu(menuId, item);
      },
    },
  );
  await pluginManager.enable("p");
}

afterEach(async () => {
  cleanup();
  hideContextMenu();
  if (pluginManager.getPlugin("p") !== undefined) await pluginManager.unload("p");
});

describe("placeContextMenu", () => {
  // A 3-entry menu is 200 by 124 px; the window is 1000 by 700.
  it.each([
    ["fits where requested", 100, 100, { x: 100, y: 100 }],
    ["near the right edge", 900, 100, { x: 792, y: 100 }],
    ["near the bottom edge", 100, 650, { x: 100, y: 568 }],
    ["near the bottom right corner", 995, 695, { x: 792, y: 568 }],
    ["at a negative point", -20, -5, { x: 8, y: 8 }],
  ])("%s", (_case, x, y, expected) => {
    expect(placeContextMenu(x, y, 3, 1000, 700)).toEqual(expected);
  });

  it("keeps 8 px from the top and left in a window smaller than the menu", () => {
    expect(placeContextMenu(50, 50, 30, 150, 200)).toEqual({ x: 8, y: 8 });
  });
});

describe("visibleEntries", () => {
  const folder = { type: "file-tree", filePath: "notes" };
  const withNote = (context: { noteId?: string }) => context.noteId !== undefined;
  const fileTree = [
    entry("core-files:open", { checkVisible: withNote }),
    entry("core-files:separator-1"),
    entry("core-files:rename"),
    entry("core-files:delete", { checkVisible: withNote }),
    entry("core-files:separator-2"),
    entry("core-files:separator-3"),
    entry("core-files:copy-path"),
    entry("core-files:separator-4"),
  ];

  it("drops leading, doubled and trailing dividers", () => {
    expect(visibleEntries(fileTree, folder).map((e) => e.id)).toEqual([
      "core-files:rename",
      "core-files:separator-2",
      "core-files:copy-path",
    ]);
  });

  it("hides an entry whose visibility check throws", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const broken = entry("x:broken", {
      checkVisible: () => {
        throw new Error("boom");
      },
    });
    expect(visibleEntries([broken, entry("x:ok")], folder).map((e) => e.id)).toEqual(["x:ok"]);
    expect(error.mock.calls[0][0]).toMatch(/^\[ContextMenu\]/);
    error.mockRestore();
  });
});

describe("ContextMenu", () => {
  it("draws nothing for a menu without entries", () => {
    renderWithApp(app, () => <ContextMenu />);
    showContextMenu(10, 10, { type: "empty" });
    expect(document.querySelector(".context-menu")).toBeNull();
  });

  it("shows labels as text, awaits the action with the context, then hides", async () => {
    let finish!: () => void;
    const callback = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    await provideMenu("file-tree", [
      entry("open", { label: "<b>Open</b>", icon: "open", hotkey: "Mod-o", callback }),
      entry("bad", { label: "Unknown icon", icon: "<img src=x>" }),
    ]);
    renderWithApp(app, () => <ContextMenu />);
    showContextMenu(20, 30, { type: "file-tree", filePath: "a.md", noteId: "n1" });
    const open = screen.getByText("<b>Open</b>");
    expect(document.querySelector(".context-menu b")).toBeNull();
    expect(document.querySelectorAll(".context-menu svg")).toHaveLength(1);
    expect(screen.getByText("Ctrl+O")).toBeTruthy();
    fireEvent.click(open);
    expect(callback).toHaveBeenCalledWith({ type: "file-tree", filePath: "a.md", noteId: "n1" });
    expect(contextMenuState.visible).toBe(true);
    finish();
    await vi.waitFor(() => expect(contextMenuState.visible).toBe(false));
  });

  it("stays open when the action fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await provideMenu("m", [
      entry("fail", { label: "p:fail", callback: () => Promise.reject(new Error("nope")) }),
    ]);
    renderWithApp(app, () => <ContextMenu />);
    showContextMenu(0, 0, { type: "m" });
    fireEvent.click(screen.getByText("p:fail"));
    await vi.waitFor(() => expect(error).toHaveBeenCalled());
    expect(contextMenuState.visible).toBe(true);
    error.mockRestore();
  });

  it("hides on Escape and on a press outside, not on a press inside", async () => {
    await provideMenu("m", [entry("a", { label: "p:a" })]);
    renderWithApp(app, () => <ContextMenu />);
    showContextMenu(0, 0, { type: "m" });
    fireEvent.mouseDown(screen.getByText("p:a"));
    expect(contextMenuState.visible).toBe(true);
    fireEvent.mouseDown(document.body);
    expect(contextMenuState.visible).toBe(false);
    showContextMenu(0, 0, { type: "m" });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(contextMenuState.visible).toBe(false);
  });
});
