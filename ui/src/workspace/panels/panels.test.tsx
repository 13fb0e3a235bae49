// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createTestApp, openTab, renderWithApp, type TestApp } from "../../testing/testApp";
import { OutlinePanel } from "./OutlinePanel";
import { PropertiesPanel } from "./PropertiesPanel";
import { PAGE_ROWS } from "../../shared/ShowMore";
import { TagsPanel } from "./TagsPanel";

const texts = (selector: string) =>
  Array.from(document.querySelectorAll(selector)).map((el) => el.textContent);

function listen(name: string) {
  const seen: unknown[] = [];
  const handler = (e: Event) => seen.push((e as CustomEvent).detail);
  window.addEventListener(name, handler);
  return { seen, stop: () => window.removeEventListener(name, handler) };
}

let app: TestApp;
// Opens the note as the active tab; answers the tab's id.
const showTab = async (seed: { noteId: string; content: string }) => (await openTab(app, seed)).id;
// Changes the tab's text as typing does.
const patchTab = (tabId: string, patch: { content: string }) =>
  app.editorStore.updateContent(tabId, patch.content);

beforeEach(() => {
  app = createTestApp();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("outline panel", () => {
  it("takes a small edit after 200 ms of quiet and a large one at once", async () => {
    const tab = await showTab({ noteId: "n", content: "# One" });
    renderWithApp(app, () => <OutlinePanel />);
    expect(texts(".ws-outline-text")).toEqual(["One"]);
    patchTab(tab, { content: "# One\n## Two" });
    await vi.advanceTimersByTimeAsync(150);
    patchTab(tab, { content: "# One\n## Two!" });
    await vi.advanceTimersByTimeAsync(199);
    expect(texts(".ws-outline-text")).toEqual(["One"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(texts(".ws-outline-text")).toEqual(["One", "Two!"]);
    patchTab(tab, { content: `# Big\n${"x".repeat(200)}` });
    expect(texts(".ws-outline-text")).toEqual(["Big"]);
    // Another note is shown at once, whatever its length.
    await showTab({ noteId: "m", content: "# Other" });
    expect(texts(".ws-outline-text")).toEqual(["Other"]);
  });

  it("draws a page of headings under each heading, the next page on asking", async () => {
    const parts = Array.from({ length: PAGE_ROWS + 3 }, (_, i) => `## Part ${i}`);
    await showTab({ noteId: "n", content: ["# Big", ...parts].join("\n") });
    renderWithApp(app, () => <OutlinePanel />);
    expect(document.querySelectorAll(".ws-outline-row")).toHaveLength(PAGE_ROWS + 1);
    fireEvent.click(screen.getByText("Show more (3)"));
    expect(texts(".ws-outline-text").slice(-2)).toEqual([
      `Part ${PAGE_ROWS + 1}`,
      `Part ${PAGE_ROWS + 2}`,
    ]);
  });

  it("filters with the match highlighted as text and its ancestors open", async () => {
    await showTab({
      noteId: "n",
      content: "# Intro\n## Setup <script>\n### Install\n# Other",
    });
    const [query, setQuery] = createSignal("");
    const [collapsed, setCollapsed] = createSignal(false);
    renderWithApp(app, () => <OutlinePanel searchQuery={query()} collapsed={collapsed()} />);
    setCollapsed(true);
    expect(texts(".ws-outline-text")).toEqual(["Intro", "Other"]);
    setQuery("<SCRIPT>");
    expect(texts(".ws-outline-text")).toEqual(["Intro", "Setup <script>"]);
    expect(texts("mark")).toEqual(["<script>"]);
    expect(document.querySelector(".ws-outline-row script")).toBeNull();
    setQuery("nothing");
    expect(screen.getByText('No headings match "nothing"')).toBeTruthy();
    setQuery("");
    setCollapsed(false);
    const rows = document.querySelectorAll<HTMLElement>(".ws-outline-row");
    expect(
      Array.from(rows).map((r) => [r.dataset.headingLine, r.style.paddingInlineStart]),
    ).toEqual([
      ["1", "8px"],
      ["2", "20px"],
      ["3", "32px"],
      ["4", "8px"],
    ]);
  });

  it("sends the clicked line, marks the visible heading and toggles one heading", async () => {
    await showTab({ noteId: "n", content: "# A\n## B\ntext\n## C" });
    const scroll = listen("outline:scroll-to-line");
    renderWithApp(app, () => <OutlinePanel />);
    fireEvent.click(screen.getByText("C"));
    expect(scroll.seen).toEqual([{ line: 4 }]);
    window.dispatchEvent(new CustomEvent("outline:heading-visible", { detail: { line: 2 } }));
    expect(document.querySelector(".ws-outline-row.active")!.textContent).toContain("B");
    fireEvent.click(document.querySelector('[data-heading-line="1"] .ws-chevron')!);
    expect(texts(".ws-outline-text")).toEqual(["A"]);
    expect(scroll.seen).toHaveLength(1);
    scroll.stop();
  });

  it.each([
    ["no tab", null, "No note open"],
    ["no headings", "just text", "Add headings with # to see the outline"],
  ])("shows its empty state with %s", async (_name, content, expected) => {
    if (content !== null) await showTab({ noteId: "n", content });
    renderWithApp(app, () => <OutlinePanel />);
    expect(screen.getByText(expected)).toBeTruthy();
  });
});

describe("tags panel", () => {
  it("draws pills with counts and sources, filters past three tags and asks for a search", async () => {
    await showTab({
      noteId: "n",
      content: "---\ntags: [alpha]\n---\n#alpha #beta #gamma #delta #delta",
    });
    const search = listen("tags:search");
    renderWithApp(app, () => <TagsPanel />);
    expect(texts(".ws-tag-name")).toEqual(["#alpha", "#beta", "#delta", "#gamma"]);
    expect(screen.getByTitle("delta (2 occurrences)").textContent).toBe("#delta2");
    expect(screen.getByTitle("alpha (2 occurrences)").querySelector(".ws-tag-source")).toBeTruthy();
    expect(screen.getByText("4 tags in this note")).toBeTruthy();
    fireEvent.input(screen.getByPlaceholderText("Filter tags..."), { target: { value: "ETA" } });
    expect(texts(".ws-tag-name")).toEqual(["#beta"]);
    fireEvent.click(screen.getByText("#beta"));
    expect(search.seen).toEqual([{ tag: "beta" }]);
    search.stop();
  });

  it("draws a page of a note's thousands of tags, the next page on asking, and filters them all", async () => {
    const many = Array.from(
      { length: PAGE_ROWS * 2 + 5 },
      (_, i) => `#t${String(i).padStart(4, "0")}`,
    );
    await showTab({ noteId: "n", content: many.join(" ") });
    renderWithApp(app, () => <TagsPanel />);
    expect(texts(".ws-tag-name")).toEqual(many.slice(0, PAGE_ROWS));
    expect(screen.getByText(`${many.length} tags in this note`)).toBeTruthy();
    fireEvent.click(screen.getByText(`Show more (${PAGE_ROWS + 5})`));
    expect(document.querySelectorAll(".ws-tag-pill")).toHaveLength(PAGE_ROWS * 2);
    fireEvent.click(screen.getByText("Show more (5)"));
    expect(texts(".ws-tag-name")).toEqual(many);
    expect(screen.queryByText(/^Show more/)).toBeNull();
    fireEvent.input(screen.getByPlaceholderText("Filter tags..."), { target: { value: "t0404" } });
    expect(texts(".ws-tag-name")).toEqual(["#t0404"]);
  });

  it("hides the filter with few tags and says when there are none", async () => {
    const tab = await showTab({ noteId: "n", content: "#one" });
    renderWithApp(app, () => <TagsPanel />);
    expect(screen.queryByPlaceholderText("Filter tags...")).toBeNull();
    expect(screen.getByText("1 tag in this note")).toBeTruthy();
    patchTab(tab, { content: `no tags here ${"x".repeat(200)}` });
    expect(screen.getByText("Add tags with #tag or in frontmatter")).toBeTruthy();
  });
});

describe("properties panel", () => {
  it("shows typed values, accents the well-known keys and folds long lists", async () => {
    const text =
      "---\ntitle: <b>Plan</b>\ndone: false\ntags: [a, b, c, d]\npair: [x, y]\ncreated: 2024-01-02\n---\n";
    await showTab({ noteId: "n", content: text });
    renderWithApp(app, () => <PropertiesPanel />);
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
    const tab = await showTab({ noteId: "n", content: "---\nstatus: draft\n---\nbody" });
    const updates = vi.spyOn(app.editorStore, "updateContent");
    const [add, setAdd] = createSignal(0);
    renderWithApp(app, () => <PropertiesPanel addRequest={add()} />);
    expect(screen.getByText("1 property")).toBeTruthy();
    setAdd(1);
    fireEvent.input(screen.getByPlaceholderText("Property name"), { target: { value: "status" } });
    fireEvent.submit(screen.getByPlaceholderText("Property name").closest("form")!);
    expect(screen.getByText("Property already exists")).toBeTruthy();
    fireEvent.input(screen.getByPlaceholderText("Property name"), { target: { value: "owner" } });
    fireEvent.input(screen.getByPlaceholderText("Value"), { target: { value: "me" } });
    fireEvent.submit(screen.getByPlaceholderText("Property name").closest("form")!);
    expect(app.editorStore.getActiveTab()).toMatchObject({
      id: tab,
      content: "---\nstatus: draft\nowner: me\n---\nbody",
    });
    expect(updates).toHaveBeenCalledWith(tab, "---\nstatus: draft\nowner: me\n---\nbody");
    expect(screen.queryByPlaceholderText("Property name")).toBeNull();
  });

  it("says when there is no frontmatter", async () => {
    await showTab({ noteId: "n", content: "plain" });
    renderWithApp(app, () => <PropertiesPanel />);
    expect(screen.getByText("Add YAML frontmatter to see properties")).toBeTruthy();
  });
});
