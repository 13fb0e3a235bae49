// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { makeNote } from "../testing/fakeBackend";
import { createTestApp, openTab, renderWithApp, type TestApp } from "../testing/testApp";
import { PropertiesEditor } from "./PropertiesEditor";

let app: TestApp;
// Every text the panel sends to the store, as [tab id, text].
let edits: unknown[][];
const showTab = (tab: { content: string }) => openTab(app, { noteId: "A", ...tab });

const content = () => app.editorStore.getActiveTab()!.content;
const mount = (readOnly = false) =>
  renderWithApp(app, () => (
    <PropertiesEditor collapsed={false} onToggleCollapse={() => {}} readOnly={readOnly} />
  ));
const row = (key: string) =>
  [...document.querySelectorAll(".props-row")].find(
    (r) => r.querySelector(".props-key")?.textContent === key,
  )!;
const input = (key: string) => row(key).querySelector("input")!;

function type(el: HTMLInputElement, value: string) {
  el.focus();
  el.value = value;
  fireEvent.input(el);
}

beforeEach(() => {
  app = createTestApp();
  edits = vi.spyOn(app.editorStore, "updateContent").mock.calls;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("in the reading view", () => {
  it("shows no panel for a note without frontmatter", async () => {
    await showTab({ content: "just text" });
    mount(true);
    expect(document.querySelector(".props-panel")).toBeNull();
  });

  it("shows the values without any controls", async () => {
    await showTab({
      content: "---\ntags: [a, b]\naliases: [x]\ndone: true\nwhen: 2024-01-02\n---\n",
    });
    mount(true);
    expect(screen.getByText("(4)")).toBeTruthy();
    expect(
      document.querySelectorAll(".props-panel input, .props-remove, .props-header-action"),
    ).toHaveLength(0);
    expect([...row("tags").querySelectorAll(".props-chip-tag")].map((c) => c.textContent)).toEqual([
      "a",
      "b",
    ]);
    expect(row("aliases").querySelector(".props-chip-muted")?.textContent).toBe("x");
    expect(row("done").querySelector(".props-true")?.textContent).toBe("true");
    expect(row("when").textContent).toContain("2024-01-02");
    fireEvent.click(row("done").querySelector(".props-key")!);
    expect(document.querySelector(".props-key-input")).toBeNull();
  });
});

describe("editing", () => {
  const note1 = "---\ntitle: Old\n# keep this comment\ncount: 3\nflag: false\n---\nBody";

  it("changes a text value in place, touching only its line, and keeps the field as typed", async () => {
    await showTab({ content: note1 });
    mount();
    const field = input("title");
    type(field, "true");
    expect(content()).toBe(
      '---\ntitle: "true"\n# keep this comment\ncount: 3\nflag: false\n---\nBody',
    );
    // Read back as text, so the row keeps its text field.
    expect(input("title")).toBe(field);
    expect(field.value).toBe("true");
  });

  it("writes only numbers that parse and keeps the typed text while focused", async () => {
    await showTab({ content: note1 });
    mount();
    const field = input("count");
    type(field, "");
    expect(edits).toEqual([]);
    type(field, "2.5");
    expect(content()).toContain("\ncount: 2.5\n");
    fireEvent.blur(field);
    expect(field.value).toBe("2.5");
  });

  it("flips a boolean and removes a property", async () => {
    await showTab({ content: note1 });
    mount();
    fireEvent.click(row("flag").querySelector(".props-boolean")!);
    expect(content()).toContain("\nflag: true\n");
    fireEvent.click(row("count").querySelector(".props-remove")!);
    expect(content()).toBe("---\ntitle: Old\n# keep this comment\nflag: true\n---\nBody");
  });

  it("appends and removes list items", async () => {
    await showTab({ content: "---\ntags: [a]\n---\n" });
    mount();
    const field = row("tags").querySelector<HTMLInputElement>(".props-list-input")!;
    field.value = "  b  ";
    fireEvent.keyDown(field, { key: "Enter" });
    expect(content()).toBe("---\ntags: [a, b]\n---\n");
    expect(field.value).toBe("");
    field.value = "c, d";
    fireEvent.click(row("tags").querySelector(".props-list-add")!);
    expect(content()).toBe('---\ntags: [a, b, "c, d"]\n---\n');
    fireEvent.click(row("tags").querySelectorAll(".props-chip-remove")[0]);
    expect(content()).toBe('---\ntags: [b, "c, d"]\n---\n');
  });

  it.each([false, true])(
    "draws a long list's chips a page at a time (read-only: %s)",
    async (readOnly) => {
      const items = Array.from({ length: 450 }, (_, i) => `  - t${i}`).join("\n");
      await showTab({ content: `---\ntags:\n${items}\n---\n` });
      mount(readOnly);
      const chips = () => [...row("tags").querySelectorAll(".props-chip")];
      const more = () => row("tags").querySelector<HTMLButtonElement>(".ws-show-more");
      expect([chips().length, more()?.textContent]).toEqual([200, "Show more (250)"]);
      fireEvent.click(more()!);
      fireEvent.click(more()!);
      expect([chips().length, more()]).toEqual([450, null]);
      expect(chips().at(-1)?.textContent).toMatch(/^t449/);
      if (readOnly) return;
      fireEvent.click(chips()[449].querySelector(".props-chip-remove")!);
      expect(content()).not.toContain("t449");
      expect(content()).toContain("  - t448\n---");
    },
  );

  it("renames on Enter and refuses a taken or malformed name in place", async () => {
    await showTab({ content: note1 });
    mount();
    fireEvent.click(row("title").querySelector(".props-key")!);
    const field = document.querySelector<HTMLInputElement>(".props-key-input")!;
    for (const [name, message] of [
      ["count", 'A property named "count" already exists'],
      ["two words", "A name starts with"],
    ]) {
      fireEvent.input(field, { target: { value: name } });
      fireEvent.keyDown(field, { key: "Enter" });
      expect(document.querySelector(".props-error")?.textContent).toContain(message);
    }
    expect(edits).toEqual([]);
    fireEvent.input(field, { target: { value: "heading" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(content()).toBe(note1.replace("title:", "heading:"));
    expect(document.querySelector(".props-key-input")).toBeNull();
  });

  it("shows what it cannot represent as its source, without an editor", async () => {
    await showTab({ content: "---\nnested:\n  a: 1\n---\n" });
    mount();
    expect(row("nested").querySelector("input")).toBeNull();
    expect(row("nested").querySelector(".props-source")?.textContent).toBe("a: 1");
  });
});

describe("creating and adding", () => {
  it("creates a block, opens the add form and adds a number", async () => {
    await showTab({ content: "Body" });
    mount();
    fireEvent.click(screen.getByText("Create"));
    expect(content()).toBe("---\n---\n\nBody");
    expect(screen.getByText("No properties yet")).toBeTruthy();
    expect(screen.getByText("Add Property")).toBeTruthy();
    const options = [...document.querySelectorAll(".props-add-type option")].map(
      (o) => o.textContent,
    );
    expect(options).toEqual(["Text", "Number", "Boolean", "Date", "Link", "List"]);
    fireEvent.input(screen.getByPlaceholderText("Property name..."), { target: { value: " n " } });
    fireEvent.change(document.querySelector(".props-add-type")!, { target: { value: "number" } });
    fireEvent.click(screen.getByText("Add"));
    expect(content()).toBe("---\nn: 0\n---\n\nBody");
    expect(document.querySelector(".props-add-form")).toBeNull();
  });

  it("refuses to add a name already present, and removing the last property removes the block", async () => {
    await showTab({ content: "---\nn: 1\n---\nBody" });
    mount();
    fireEvent.click(screen.getByText("Add property"));
    const name = screen.getByPlaceholderText("Property name...");
    fireEvent.input(name, { target: { value: "n" } });
    fireEvent.keyDown(name, { key: "Enter" });
    expect(document.querySelector(".props-add-form .props-error")?.textContent).toBe(
      'A property named "n" already exists',
    );
    fireEvent.click(row("n").querySelector(".props-remove")!);
    expect(content()).toBe("Body");
    expect(screen.getByText("Create")).toBeTruthy();
  });
});

describe("link suggestions", () => {
  it("offers up to five matching titles while focused and takes the one pressed", async () => {
    vi.useFakeTimers();
    ["Alpha", "Beta", "alpine", "Gamma", "Salt", "Walrus", "Talc", "Halo"].forEach((t, i) =>
      app.backend.notes.set(`n${i}`, makeNote(`n${i}`, t, `${t}.md`)),
    );
    await app.vaultStore.openVault("/vault");
    await showTab({ content: '---\nrel: "[[]]"\n---\n' });
    mount();
    await vi.advanceTimersByTimeAsync(0);
    const field = input("rel");
    type(field, "AL");
    const titles = () =>
      [...document.querySelectorAll(".props-suggestion")].map((s) => s.textContent);
    expect(titles()).toEqual(["Alpha", "alpine", "Salt", "Walrus", "Talc"]);
    fireEvent.mouseDown(document.querySelectorAll(".props-suggestion")[1]);
    expect(content()).toBe('---\nrel: "[[alpine]]"\n---\n');
    expect(titles()).toEqual([]);
    fireEvent.focus(field);
    expect(titles().length).toBeGreaterThan(0);
    fireEvent.blur(field);
    vi.advanceTimersByTime(199);
    expect(titles().length).toBeGreaterThan(0);
    vi.advanceTimersByTime(1);
    expect(titles()).toEqual([]);
  });

  it("follows the vault's note list as it changes, never asking the backend for it", async () => {
    await app.vaultStore.openVault("/vault");
    await showTab({ content: '---\nrel: "[[x]]"\n---\n' });
    app.backend.reset();
    mount();
    const titles = () =>
      [...document.querySelectorAll(".props-suggestion")].map((s) => s.textContent);
    type(input("rel"), "ne");
    expect(titles()).toEqual([]);
    expect(app.backend.commands()).not.toContain("list_notes");
    app.backend.notes.set("n1", makeNote("n1", "Newcomer", "Newcomer.md"));
    app.backend.notes.set("n2", makeNote("n2", "Other", "Other.md"));
    // The vault's own reload, as after a change on disk.
    await app.vaultStore.refreshNotes();
    expect(titles()).toEqual(["Newcomer"]);
    expect(app.backend.commands().filter((c) => c === "list_notes")).toHaveLength(1);
  });
});
