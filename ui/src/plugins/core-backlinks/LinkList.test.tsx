// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteSummary } from "../../core/types";
import { makeNote } from "../../testing/fakeBackend";
import { createTestApp, openTab, renderWithApp, type TestApp } from "../../testing/testApp";
import { LinkList } from "./LinkList";
import { LinkStoresContext } from "./linkStores";

let app: TestApp;
const note = (id: string, title: string) => makeNote(id, title, `${title}.md`);
const showTab = (seed: { noteId: string }) =>
  openTab(app, { ...seed, title: app.backend.notes.get(seed.noteId)?.title });
const answerLinks = (kind: "backlinks" | "outlinks", reply: (noteId: string) => unknown) =>
  app.backend.answer(`get_${kind}`, (args) => reply(args.noteId as string));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const titles = () =>
  Array.from(document.querySelectorAll(".ws-link-title")).map((el) => el.textContent);

beforeEach(async () => {
  app = createTestApp();
  for (const n of [note("a", "Alpha"), note("b", "Beta"), note("c", "Gamma")])
    app.backend.notes.set(n.id, n);
  await app.vaultStore.openVault("/v");
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("LinkList", () => {
  it("drops answers for a tab that is no longer active", async () => {
    const slowBack = deferred<NoteSummary[]>();
    answerLinks("backlinks", (id) => (id === "a" ? slowBack.promise : [note("c", "Gamma")]));
    await showTab({ noteId: "a" });
    renderWithApp(app, () => (
      <LinkStoresContext.Provider value={app}>
        <LinkList links={app.commandClient} />
      </LinkStoresContext.Provider>
    ));
    expect(document.querySelectorAll(".ws-skeleton")).toHaveLength(3);
    await showTab({ noteId: "b" });
    await vi.advanceTimersByTimeAsync(0);
    slowBack.resolve([note("b", "Beta")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(titles()).toEqual(["Gamma"]);
    expect(
      app.backend.calls.filter((c) => c.command === "get_outlinks").map((c) => c.args.noteId),
    ).toEqual(["a", "b"]);
  });

  it("counts both views, lists each note once and says when a list is empty", async () => {
    answerLinks("backlinks", () => [
      note("b", "Beta"),
      note("b", "Beta"),
      note("c", "<i>Gamma</i>"),
    ]);
    await showTab({ noteId: "a" });
    renderWithApp(app, () => (
      <LinkStoresContext.Provider value={app}>
        <LinkList links={app.commandClient} />
      </LinkStoresContext.Provider>
    ));
    await vi.advanceTimersByTimeAsync(0);
    expect(titles()).toEqual(["Beta", "<i>Gamma</i>"]);
    expect(document.querySelector(".ws-link-items i")).toBeNull();
    const [back, out] = screen.getAllByRole("tab");
    expect(back.textContent).toBe("Backlinks 2");
    expect(out.textContent).toBe("Outlinks 0");
    fireEvent.click(out);
    expect(screen.getByText("No outlinks")).toBeTruthy();
  });

  it("follows a backlink in place and reports it; a failed open reports nothing", async () => {
    answerLinks("backlinks", () => [note("b", "Beta")]);
    await showTab({ noteId: "a" });
    const openInPlace = vi.spyOn(app.editorStore, "openNoteInPlace");
    const followed = vi.fn();
    const sub = app.eventBus.on("navigation:link-followed", followed);
    renderWithApp(app, () => (
      <LinkStoresContext.Provider value={app}>
        <LinkList links={app.commandClient} hideSwitch />
      </LinkStoresContext.Provider>
    ));
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.queryByRole("tab")).toBeNull();

    openInPlace.mockResolvedValueOnce(false);
    fireEvent.click(screen.getByText("Beta"));
    await vi.advanceTimersByTimeAsync(0);
    expect(followed).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText("Beta"));
    await vi.advanceTimersByTimeAsync(0);
    expect(openInPlace).toHaveBeenLastCalledWith("b");
    expect(followed).toHaveBeenCalledWith({
      sourceId: "a",
      sourceTitle: "Alpha",
      targetId: "b",
      targetTitle: "Beta",
      direction: "backlink",
    });
    sub.unsubscribe();
  });

  it("logs a failure and shows empty lists without a tab", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    app.backend.failures.set("get_backlinks", "Vault not opened");
    await showTab({ noteId: "a" });
    renderWithApp(app, () => (
      <LinkStoresContext.Provider value={app}>
        <LinkList links={app.commandClient} initialView="outlinks" />
      </LinkStoresContext.Provider>
    ));
    await vi.advanceTimersByTimeAsync(0);
    expect(error).toHaveBeenCalledWith("[LinkList] Failed to load links:", "Vault not opened");
    expect(screen.getByText("No outlinks")).toBeTruthy();
    error.mockRestore();
  });
});
