// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NoteSummary } from "../core/types";

import { LinkList } from "./LinkList";
import {
  commandClient,
  editorStore,
  note,
  openFakeVault,
  resetFakes,
  showTab,
  fakeApp,
} from "./testing/fakes";
import { renderWithApp } from "../testing/testApp";

const app = fakeApp();
const { eventBus } = app;

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const titles = () =>
  Array.from(document.querySelectorAll(".ws-link-title")).map((el) => el.textContent);

beforeEach(() => {
  resetFakes();
  vi.useFakeTimers();
  openFakeVault({ name: "v", path: "", isDirectory: true, children: [] }, [
    note("a", "Alpha"),
    note("b", "Beta"),
    note("c", "Gamma"),
  ]);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("LinkList", () => {
  it("drops answers for a tab that is no longer active", async () => {
    const slowBack = deferred<NoteSummary[]>();
    commandClient.getBacklinks.mockImplementation((id: string) =>
      id === "a" ? slowBack.promise : Promise.resolve([note("c", "Gamma")]),
    );
    showTab({ id: "t1", noteId: "a" });
    renderWithApp(app, () => <LinkList />);
    expect(document.querySelectorAll(".ws-skeleton")).toHaveLength(3);
    showTab({ id: "t2", noteId: "b" });
    await vi.advanceTimersByTimeAsync(0);
    slowBack.resolve([note("b", "Beta")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(titles()).toEqual(["Gamma"]);
    expect(commandClient.getOutlinks.mock.calls.map((c) => c[0])).toEqual(["a", "b"]);
  });

  it("counts both views, lists each note once and says when a list is empty", async () => {
    commandClient.getBacklinks.mockResolvedValue([
      note("b", "Beta"),
      note("b", "Beta"),
      note("c", "<i>Gamma</i>"),
    ]);
    showTab({ id: "t1", noteId: "a" });
    renderWithApp(app, () => <LinkList />);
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
    commandClient.getBacklinks.mockResolvedValue([note("b", "Beta")]);
    showTab({ id: "t1", noteId: "a" });
    const followed = vi.fn();
    const sub = eventBus.on("navigation:link-followed", followed);
    renderWithApp(app, () => <LinkList hideSwitch />);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.queryByRole("tab")).toBeNull();

    editorStore.openNoteInPlace.mockResolvedValueOnce(false);
    fireEvent.click(screen.getByText("Beta"));
    await vi.advanceTimersByTimeAsync(0);
    expect(followed).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText("Beta"));
    await vi.advanceTimersByTimeAsync(0);
    expect(editorStore.openNoteInPlace).toHaveBeenLastCalledWith("b");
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
    commandClient.getBacklinks.mockRejectedValue("Vault not opened");
    showTab({ id: "t1", noteId: "a" });
    renderWithApp(app, () => <LinkList initialView="outlinks" />);
    await vi.advanceTimersByTimeAsync(0);
    expect(error).toHaveBeenCalledWith("[LinkList] Failed to load links:", "Vault not opened");
    expect(screen.getByText("No outlinks")).toBeTruthy();
    error.mockRestore();
  });
});
