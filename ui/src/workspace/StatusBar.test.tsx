// @vitest-environment jsdom
import { screen } from "@solidjs/testing-library";
import { describe, expect, it, vi } from "vitest";
import type { StatusBarItem } from "../core/pluginTypes";
import type { IndexingStatus, NoteSummary } from "../core/types";
import { makeNote } from "../testing/fakeBackend";
import { panelTestApp, showTab } from "../testing/panelTest";
import { renderWithApp } from "../testing/testApp";
import { DEFERRED_COUNT_MS, IMMEDIATE_COUNT_LIMIT, StatusBar, statusItemsAt } from "./StatusBar";

const app = panelTestApp();
const note = (id: string) => makeNote(id, id, `${id}.md`);
// The vault's notes and its opening, through the backend.
async function openVault(...notes: ReturnType<typeof note>[]) {
  for (const n of notes) app().backend.notes.set(n.id, n);
  const info = () => ({ path: "/v", name: "Vault", noteCount: app().backend.notes.size });
  app().backend.answer("open_vault", info);
  app().backend.answer("get_vault_info", info);
  await app().vaultStore.openVault("/v");
}
// The backend's indexing status event.
const setIndexing = (status: Partial<IndexingStatus>) =>
  app().backend.emit("vault:indexing-status", { phase: "indexing", ...status });
// Typing makes the tab dirty; a refused save gives it the error (which the store logs).
async function patchTab(tabId: string, patch: { isDirty?: boolean; saveError?: string }) {
  if (patch.isDirty)
    app().editorStore.updateContent(tabId, app().editorStore.getActiveTab()!.content);
  if (patch.saveError !== undefined) {
    app().backend.failures.set("update_note", patch.saveError);
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await app().editorStore.saveActiveTab();
    expect(logged).toHaveBeenCalled();
    logged.mockRestore();
  }
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const mount = () =>
  renderWithApp(app(), () => (
    <StatusBar sidebarVisible onToggleSidebar={() => {}} onToggleRightPanel={() => {}} />
  ));
const right = () => document.querySelector(".ws-status-right")!.textContent;
const center = () => document.querySelector(".ws-status-center")!.textContent;

describe("StatusBar", () => {
  it("says Saved only while the active tab is clean", async () => {
    await openVault();
    const tab = await showTab(app(), { noteId: "n", content: "x" });
    mount();
    expect(right()).toBe("Saved");
    await patchTab(tab, { isDirty: true });
    expect(right()).toBe("Unsaved changes");
    expect(center()).toContain("Modified");
    await patchTab(tab, { saveError: "Disk full" });
    expect(right()).toBe("Save failed");
    expect(screen.getByTitle("Disk full")).toBeTruthy();
    setIndexing({ isIndexing: true, progress: 3, total: 10 });
    expect(right()).toBe("Indexing... 3/10");
  });

  // In a right-to-left interface an item that inherits the direction shows "8 chars" as
  // "chars 8"; each text must sit in an element whose direction its own text decides.
  it.each([
    ["clean", {}],
    ["modified", { isDirty: true }],
    ["failed to save", { isDirty: true, saveError: "Disk full" }],
    ["indexing", { indexing: true }],
  ])("lays out every text by its own direction while %s", async (_, state) => {
    const { indexing, ...patch } = state as { indexing?: boolean; isDirty?: boolean };
    await openVault(note("n"));
    const tab = await showTab(app(), { noteId: "n", content: "abcdefgh" });
    await patchTab(tab, patch);
    if (indexing) setIndexing({ isIndexing: true, progress: 1, total: 2 });
    mount();
    const bar = document.querySelector("footer")!;
    const walker = document.createTreeWalker(bar, NodeFilter.SHOW_TEXT);
    const texts: string[] = [];
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (node.textContent!.trim() === "") continue;
      texts.push(node.textContent!);
      const own = node.parentElement!.closest("[dir]");
      expect(own !== null && bar.contains(own) && own.getAttribute("dir")).toBe("auto");
    }
    expect(texts).toContain("8 chars");
  });

  it("counts words and UTF-16 characters with digit grouping", async () => {
    const words = Array.from({ length: 1234 }, () => "w").join(" ");
    await showTab(app(), { noteId: "n", content: `${words} 😀` });
    mount();
    expect(center()).toContain("1,235 words");
    expect(center()).toContain(`${(words.length + 3).toLocaleString("en")} chars`);
  });

  it("counts a very long note in slices, and after a pause in typing", async () => {
    const n = IMMEDIATE_COUNT_LIMIT / 5 + 10;
    const big = "word ".repeat(n);
    const shows = (words: number) => center().includes(`${words.toLocaleString("en")} words`);
    const tab = await showTab(app(), { noteId: "n", content: big });
    mount();
    await vi.advanceTimersByTimeAsync(5);
    expect(shows(n)).toBe(true);
    app().editorStore.updateContent(tab, `${big}more `);
    await vi.advanceTimersByTimeAsync(DEFERRED_COUNT_MS - 1);
    expect(shows(n)).toBe(true);
    await vi.advanceTimersByTimeAsync(10);
    expect(shows(n + 1)).toBe(true);
  });

  it("shows the backlink count of the note now active, 0 on failure", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const slow = deferred<NoteSummary[]>();
    app().backend.answer("get_backlinks", ({ noteId }) => {
      if (noteId === "a") return slow.promise;
      if (noteId === "b") return [note("x"), note("y"), note("x")];
      throw "boom";
    });
    await openVault(note("a"), note("b"));
    await showTab(app(), { noteId: "a" });
    mount();
    await showTab(app(), { noteId: "b" });
    await vi.advanceTimersByTimeAsync(0);
    slow.resolve([note("z")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByTitle("View backlinks").textContent).toBe("2 backlinks");
    await showTab(app(), { noteId: "c" });
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByTitle("View backlinks").textContent).toBe("0 backlinks");
    expect(document.querySelector(".ws-status-vault")!.textContent).toBe("Vault2");
    error.mockRestore();
  });

  it("draws plugin items by position and priority in labelled boxes", async () => {
    const item = (id: string, position?: "left" | "right" | "center", priority?: number) => ({
      id,
      position,
      priority,
      component: () => <span>{id}</span>,
    });
    const items = [
      item("p:r1"),
      item("p:l", "left"),
      item("p:r0", "right", 5),
      item("p:c", "center", 200),
      item("p:r2", "right", 100),
    ];
    expect(statusItemsAt(items as never, "right").map((i) => i.id)).toEqual([
      "p:r0",
      "p:r1",
      "p:r2",
    ]);
    // Registered by a plugin "p", whose ids come out as "p:<id>".
    app().pluginManager.register(
      { id: "p", name: "p", version: "1.0.0", description: "", author: "" },
      {
        onEnable(api) {
          for (const entry of items)
            api.ui.registerStatusBarItem({ ...entry, id: entry.id.slice(2) } as StatusBarItem);
        },
      },
    );
    await app().pluginManager.enable("p");
    mount();
    const boxes = Array.from(document.querySelectorAll("[data-plugin-statusbar-item]")).map((el) =>
      el.getAttribute("data-plugin-statusbar-item"),
    );
    expect(boxes).toEqual(["p:l", "p:c", "p:r0", "p:r1", "p:r2"]);
  });
});
