// @vitest-environment jsdom
import { fireEvent, screen } from "@solidjs/testing-library";
import { describe, expect, it } from "vitest";

import { renderWithApp } from "../../testing/testApp";
import { panelTestApp, texts, listen, showTab, patchTab } from "../../testing/panelTest";
import { PAGE_ROWS } from "../../shared/ShowMore";
import { TagsPanel } from "./TagsPanel";
import { TagsStoresContext } from "./tagsStores";

const app = panelTestApp();

describe("tags panel", () => {
  it("draws pills with counts and sources, filters past three tags and asks for a search", async () => {
    await showTab(app(), {
      noteId: "n",
      content: "---\ntags: [alpha]\n---\n#alpha #beta #gamma #delta #delta",
    });
    const search = listen(app(), "tags:search");
    renderWithApp(app(), () => (
      <TagsStoresContext.Provider value={app()}>
        <TagsPanel />
      </TagsStoresContext.Provider>
    ));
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
    await showTab(app(), { noteId: "n", content: many.join(" ") });
    renderWithApp(app(), () => (
      <TagsStoresContext.Provider value={app()}>
        <TagsPanel />
      </TagsStoresContext.Provider>
    ));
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
    const tab = await showTab(app(), { noteId: "n", content: "#one" });
    renderWithApp(app(), () => (
      <TagsStoresContext.Provider value={app()}>
        <TagsPanel />
      </TagsStoresContext.Provider>
    ));
    expect(screen.queryByPlaceholderText("Filter tags...")).toBeNull();
    expect(screen.getByText("1 tag in this note")).toBeTruthy();
    patchTab(app(), tab, { content: `no tags here ${"x".repeat(200)}` });
    expect(screen.getByText("Add tags with #tag or in frontmatter")).toBeTruthy();
  });
});
