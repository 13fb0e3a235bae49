// @vitest-environment jsdom
import { fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { describe, expect, it, vi } from "vitest";

import { renderWithApp } from "../../testing/testApp";
import { panelTestApp, texts, listen, showTab, patchTab } from "../../testing/panelTest";
import { OutlinePanel } from "./OutlinePanel";
import { OutlineStoresContext } from "./outlineStores";
import { PAGE_ROWS } from "../../shared/ShowMore";
import { LONG_TEXT_CHARS } from "../../shared/activeText";

const app = panelTestApp();

describe("outline panel", () => {
  it("takes a small edit after 200 ms of quiet and a large one at once", async () => {
    const tab = await showTab(app(), { noteId: "n", content: "# One" });
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel />
      </OutlineStoresContext.Provider>
    ));
    expect(texts(".ws-outline-text")).toEqual(["One"]);
    patchTab(app(), tab, { content: "# One\n## Two" });
    await vi.advanceTimersByTimeAsync(150);
    patchTab(app(), tab, { content: "# One\n## Two!" });
    await vi.advanceTimersByTimeAsync(199);
    expect(texts(".ws-outline-text")).toEqual(["One"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(texts(".ws-outline-text")).toEqual(["One", "Two!"]);
    patchTab(app(), tab, { content: `# Big\n${"x".repeat(200)}` });
    expect(texts(".ws-outline-text")).toEqual(["Big"]);
    // Another note is shown at once; a long one after the frames that draw it.
    await showTab(app(), { noteId: "m", content: "# Other" });
    expect(texts(".ws-outline-text")).toEqual(["Other"]);
    const long = `# Long\n${"x".repeat(LONG_TEXT_CHARS)}`;
    const longTab = await showTab(app(), { noteId: "l", content: long });
    expect(texts(".ws-outline-text")).toEqual(["Other"]);
    patchTab(app(), longTab, { content: `${long}y` });
    await vi.advanceTimersByTimeAsync(50);
    expect(texts(".ws-outline-text")).toEqual(["Long"]);
  });

  it("waits for quiet through long typing and keeps the rows of unchanged headings", async () => {
    let content = "# One\n## Two\n";
    const tab = await showTab(app(), { noteId: "n", content });
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel />
      </OutlineStoresContext.Provider>
    ));
    const firstRow = document.querySelector(".ws-outline-row");
    // 300 keys, each a single character: far more than 100 in all, never 100 at once.
    for (let i = 0; i < 300; i++) {
      content += i === 0 ? "# Three\n" : "x";
      patchTab(app(), tab, { content });
      await vi.advanceTimersByTimeAsync(25);
    }
    expect(texts(".ws-outline-text")).toEqual(["One", "Two"]);
    await vi.advanceTimersByTimeAsync(200);
    expect(texts(".ws-outline-text")).toEqual(["One", "Two", "Three"]);
    expect(document.querySelector(".ws-outline-row")).toBe(firstRow);
  });

  it("draws a page of headings under each heading, the next page on asking", async () => {
    const parts = Array.from({ length: PAGE_ROWS + 3 }, (_, i) => `## Part ${i}`);
    await showTab(app(), { noteId: "n", content: ["# Big", ...parts].join("\n") });
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel />
      </OutlineStoresContext.Provider>
    ));
    expect(document.querySelectorAll(".ws-outline-row")).toHaveLength(PAGE_ROWS + 1);
    fireEvent.click(screen.getByText("Show more (3)"));
    expect(texts(".ws-outline-text").slice(-2)).toEqual([
      `Part ${PAGE_ROWS + 1}`,
      `Part ${PAGE_ROWS + 2}`,
    ]);
  });

  it("filters with the match highlighted as text and its ancestors open", async () => {
    await showTab(app(), {
      noteId: "n",
      content: "# Intro\n## Setup <script>\n### Install\n# Other",
    });
    const [query, setQuery] = createSignal("");
    const [collapsed, setCollapsed] = createSignal(false);
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel searchQuery={query()} collapsed={collapsed()} />
      </OutlineStoresContext.Provider>
    ));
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
    await showTab(app(), { noteId: "n", content: "# A\n## B\ntext\n## C" });
    const scroll = listen(app(), "outline:scroll-to-line");
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel />
      </OutlineStoresContext.Provider>
    ));
    fireEvent.click(screen.getByText("C"));
    expect(scroll.seen).toEqual([{ line: 4 }]);
    app().eventBus.emitSync("outline:heading-visible", { line: 2 });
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
    if (content !== null) await showTab(app(), { noteId: "n", content });
    renderWithApp(app(), () => (
      <OutlineStoresContext.Provider value={app()}>
        <OutlinePanel />
      </OutlineStoresContext.Provider>
    ));
    expect(screen.getByText(expected)).toBeTruthy();
  });
});
