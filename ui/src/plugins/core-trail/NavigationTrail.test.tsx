// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTestApp, renderWithApp, type TestApp } from "../../testing/testApp";
import { NavigationTrail } from "./NavigationTrail";
import { TrailStoresContext } from "./trailStores";

let app: TestApp;
beforeEach(() => {
  app = createTestApp();
});
afterEach(cleanup);

describe("NavigationTrail", () => {
  it("goes back to an earlier note and ignores the last one", () => {
    const trailStore = app.trailStore;
    trailStore.startNewSession("a", "Alpha");
    trailStore.pushNavigation("b", "Beta", "outlink", "a");
    trailStore.pushNavigation("c", "Gamma", "backlink", "b");
    const navigate = vi.fn();
    renderWithApp(app, () => (
      <TrailStoresContext.Provider value={app}>
        <NavigationTrail onNavigate={navigate} />
      </TrailStoresContext.Provider>
    ));
    fireEvent.click(screen.getByTitle("Gamma"));
    expect(navigate).not.toHaveBeenCalled();
    expect(trailStore.getActiveSessionTrail()).toHaveLength(3);
    fireEvent.click(screen.getByTitle("Alpha"));
    expect(navigate).toHaveBeenCalledWith("a", 0);
    expect(trailStore.getActiveSessionTrail().map((i) => i.noteId)).toEqual(["a"]);
    expect(screen.queryByTitle("Beta")).toBeNull();
  });
});
