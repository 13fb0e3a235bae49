// @vitest-environment jsdom
import { fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { describe, expect, it, vi } from "vitest";

import { renderWithApp } from "../../testing/testApp";
import { panelTestApp, texts, showTab } from "../../testing/panelTest";
import { PropertiesPanel } from "./PropertiesPanel";
import { PropertiesStoresContext } from "./propertiesStores";

const app = panelTestApp();

describe("properties panel", () => {
  it("shows typed values, accents the well-known keys and folds long lists", async () => {
    const text =
      "---\ntitle: <b>Plan</b>\ndone: false\ntags: [a, b, c, d]\npair: [x, y]\ncreated: 2024-01-02\n---\n";
    await showTab(app(), { noteId: "n", content: text });
    renderWithApp(app(), () => (
      <PropertiesStoresContext.Provider value={app()}>
        <PropertiesPanel />
      </PropertiesStoresContext.Provider>
    ));
    const value = (key: string) =>
      document.querySelector(`[data-property-key="${key}"] .ws-prop-value`)!;
    expect(value("title").textContent).toBe("<b>Plan</b>");
    expect(value("title").querySelector("b")).toBeNull();
    expect(value("done").textContent).toBe("No");
    expect(value("tags").textContent).toBe("a, b+2 more");
    expect(texts('[data-property-key="pair"] .ws-chip')).toEqual(["x", "y"]);
    expect(value("created").textContent).toMatch(/2024/);
    expect(
      document
        .querySelector('[data-property-key="tags"] .ws-prop-key')!
        .classList.contains("accent"),
    ).toBe(true);
    expect(
      document
        .querySelector('[data-property-key="pair"] .ws-prop-key')!
        .classList.contains("accent"),
    ).toBe(false);
    fireEvent.click(screen.getByText("+2 more"));
    expect(texts('[data-property-key="tags"] .ws-chip')).toEqual(["a", "b", "c", "d"]);
    expect(screen.getByText("5 properties")).toBeTruthy();
  });

  it("adds a property to the note's frontmatter from the Add button", async () => {
    const tab = await showTab(app(), { noteId: "n", content: "---\nstatus: draft\n---\nbody" });
    const updates = vi.spyOn(app().editorStore, "updateContent");
    const [add, setAdd] = createSignal(0);
    renderWithApp(app(), () => (
      <PropertiesStoresContext.Provider value={app()}>
        <PropertiesPanel addRequest={add()} />
      </PropertiesStoresContext.Provider>
    ));
    expect(screen.getByText("1 property")).toBeTruthy();
    setAdd(1);
    fireEvent.input(screen.getByPlaceholderText("Property name"), { target: { value: "status" } });
    fireEvent.submit(screen.getByPlaceholderText("Property name").closest("form")!);
    expect(screen.getByText("Property already exists")).toBeTruthy();
    fireEvent.input(screen.getByPlaceholderText("Property name"), { target: { value: "owner" } });
    fireEvent.input(screen.getByPlaceholderText("Value"), { target: { value: "me" } });
    fireEvent.submit(screen.getByPlaceholderText("Property name").closest("form")!);
    expect(app().editorStore.getActiveTab()).toMatchObject({
      id: tab,
      content: "---\nstatus: draft\nowner: me\n---\nbody",
    });
    expect(updates).toHaveBeenCalledWith(tab, "---\nstatus: draft\nowner: me\n---\nbody");
    expect(screen.queryByPlaceholderText("Property name")).toBeNull();
  });

  it("says when there is no frontmatter", async () => {
    await showTab(app(), { noteId: "n", content: "plain" });
    renderWithApp(app(), () => (
      <PropertiesStoresContext.Provider value={app()}>
        <PropertiesPanel />
      </PropertiesStoresContext.Provider>
    ));
    expect(screen.getByText("Add YAML frontmatter to see properties")).toBeTruthy();
  });
});
