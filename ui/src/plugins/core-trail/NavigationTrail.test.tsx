// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTestApp, renderWithApp, type TestApp } from "../../testing/testApp";
import { NavigationBreadcrumb } from "./NavigationTrail";

let app: TestApp;
beforeEach(() => {
  app = createTestApp();
});
afterEach(cleanup);

describe("NavigationBreadcrumb", () => {
  it("goes back to an earlier note and ignores the last one", () => {
    const breadcrumbStore = app.breadcrumbStore;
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
