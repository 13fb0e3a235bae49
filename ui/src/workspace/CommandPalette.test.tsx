// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import type { PluginCommand } from "../core/pluginTypes";
import type { NoteSearchResult } from "../core/types";
import { makeNote } from "../testing/fakeBackend";
import { createTestApp, renderWithApp, type TestApp } from "../testing/testApp";
import { CommandPalette, filterCommands } from "./CommandPalette";

let app: TestApp;
// What the palette asks of the client; the backend answers.
let quickOpen: MockInstance<TestApp["commandClient"]["quickOpen"]>;
// The backend's next answers to quick open, in order: hits, a promise of them, or an error to
// refuse with; then no hits.
let replies: unknown[];
const answerQuickOpen = (...next: unknown[]) => void replies.push(...next);
// The backend tells the page that the vault's indexing has completed.
const completeIndexing = () => app.backend.emit("vault:indexing-complete", null);

const hit = (title: string): NoteSearchResult => ({
  noteId: `id-${title}`,
  title,
  snippet: `${title}.md`,
  score: 1,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function mount() {
  const [open, setOpen] = createSignal(true);
  const onClose = vi.fn(() => setOpen(false));
  renderWithApp(app, () => <CommandPalette isOpen={open()} onClose={onClose} />);
  const input = () =>
    screen.getByPlaceholderText("Search notes or type > for commands...") as HTMLInputElement;
  const type = (text: string) => fireEvent.input(input(), { target: { value: text } });
  return { open: setOpen, onClose, input, type };
}

const labels = () =>
  Array.from(document.querySelectorAll(".ws-palette-item-label")).map((el) => el.textContent);

beforeEach(async () => {
  app = createTestApp();
  replies = [];
  app.backend.answer("quick_open", () => {
    const next = replies.shift() ?? [];
    if (next instanceof Error || typeof next === "string") throw next;
    return next;
  });
  await app.vaultStore.openVault("/vault");
  quickOpen = vi.spyOn(app.commandClient, "quickOpen");
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("quick open", () => {
  it("sends nothing under two characters and one request per pause", async () => {
    const p = mount();
    p.type("a");
    await vi.advanceTimersByTimeAsync(500);
    expect(quickOpen).not.toHaveBeenCalled();
    expect(screen.getByText("Quick Search")).toBeTruthy();

    p.type("al");
    await vi.advanceTimersByTimeAsync(100);
    p.type("alp");
    await vi.advanceTimersByTimeAsync(149);
    expect(quickOpen).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(quickOpen.mock.calls).toEqual([["alp"]]);
  });

  it("applies only the answer for the text now typed", async () => {
    const first = deferred<NoteSearchResult[]>();
    const second = deferred<NoteSearchResult[]>();
    answerQuickOpen(first.promise, second.promise);
    const p = mount();
    p.type("al");
    await vi.advanceTimersByTimeAsync(150);
    p.type("alpha");
    await vi.advanceTimersByTimeAsync(150);
    second.resolve([hit("Alpha")]);
    await vi.advanceTimersByTimeAsync(0);
    first.resolve([hit("Also"), hit("Alder")]);
    await vi.advanceTimersByTimeAsync(0);
    expect(labels()).toEqual(["Alpha"]);
    expect(screen.getByText("1 results")).toBeTruthy();
  });

  it.each([
    ["closing", (p: ReturnType<typeof mount>) => p.open(false)],
    ["typing >", (p: ReturnType<typeof mount>) => p.type(">")],
  ])(
    "cancels the pending search on %s; a reopened palette starts empty",
    async (_name, interrupt) => {
      const late = deferred<NoteSearchResult[]>();
      answerQuickOpen(late.promise);
      const p = mount();
      p.type("be");
      await vi.advanceTimersByTimeAsync(100);
      interrupt(p);
      await vi.advanceTimersByTimeAsync(500);
      expect(quickOpen).not.toHaveBeenCalled();

      // An answer that was already under way when the palette closed is dropped too.
      p.open(true);
      p.type("beta");
      await vi.advanceTimersByTimeAsync(150);
      p.open(false);
      p.open(true);
      late.resolve([hit("Beta")]);
      await vi.advanceTimersByTimeAsync(0);
      expect(p.input().value).toBe("");
      expect(labels()).toEqual([]);
    },
  );

  it("keeps the hits when a search fails and opens the chosen note", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    app.backend.notes.set("id-Two", makeNote("id-Two", "Two", "Two.md"));
    const openNote = vi.spyOn(app.editorStore, "openNote");
    answerQuickOpen([hit("One"), hit("Two")], "Search service not initialized");
    const p = mount();
    p.type("on");
    await vi.advanceTimersByTimeAsync(150);
    p.type("one");
    await vi.advanceTimersByTimeAsync(150);
    expect(labels()).toEqual(["One", "Two"]);
    expect(error.mock.calls[0][0]).toBe("[CommandPalette] Search failed:");
    expect(document.querySelector(".spinner")).toBeNull();
    expect(screen.getByRole("alert").textContent).toBe(
      "Search failed: Search service not initialized",
    );

    fireEvent.keyDown(p.input(), { key: "ArrowDown" });
    fireEvent.keyDown(p.input(), { key: "ArrowDown" });
    fireEvent.keyDown(p.input(), { key: "Enter" });
    await vi.advanceTimersByTimeAsync(0);
    expect(openNote).toHaveBeenCalledWith("id-Two");
    expect(p.onClose).toHaveBeenCalled();
    error.mockRestore();
  });

  it("says a search failed, as text, and asks again once indexing has completed", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    answerQuickOpen(new Error("<b>Vault</b> not opened"), [hit("Alpha")]);
    const p = mount();
    p.type("al");
    await vi.advanceTimersByTimeAsync(150);
    expect(screen.getByRole("alert").textContent).toBe("Search failed: <b>Vault</b> not opened");
    expect(document.querySelector(".ws-palette-error b")).toBeNull();
    expect(screen.queryByText("No results found")).toBeNull();

    completeIndexing();
    await vi.advanceTimersByTimeAsync(0);
    expect(quickOpen).toHaveBeenLastCalledWith("al");
    expect(labels()).toEqual(["Alpha"]);
    expect(screen.queryByRole("alert")).toBeNull();

    // A later completion with nothing failed sends nothing.
    completeIndexing();
    await vi.advanceTimersByTimeAsync(0);
    expect(quickOpen).toHaveBeenCalledTimes(2);
    error.mockRestore();
  });

  it("drops the failure at the next keystroke, which searches again", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    answerQuickOpen("Search service not initialized");
    const p = mount();
    p.type("ze");
    await vi.advanceTimersByTimeAsync(150);
    expect(screen.getByRole("alert")).toBeTruthy();
    p.type("zed");
    expect(screen.queryByRole("alert")).toBeNull();
    await vi.advanceTimersByTimeAsync(150);
    expect(quickOpen).toHaveBeenLastCalledWith("zed");
    expect(screen.getByText("No results found")).toBeTruthy();
    error.mockRestore();
  });

  it("shows markup in titles as text", async () => {
    answerQuickOpen([hit('<img src=x onerror="boom()">')]);
    const p = mount();
    p.type("im");
    await vi.advanceTimersByTimeAsync(150);
    expect(document.querySelector(".ws-palette img")).toBeNull();
    expect(labels()).toEqual(['<img src=x onerror="boom()">']);
  });
});

describe("commands", () => {
  const command = (name: string, extra = {}) => ({
    id: `p:${name}`,
    name,
    callback: vi.fn(),
    ...extra,
  });

  it.each([
    [">", ["Save Current Note", "Close Current Tab", "Open Settings"]],
    ["> settings", ["Open Settings"]],
    [">  settings", []],
    [">current ", ["Save Current Note", "Close Current Tab"]],
    [">SAVE", ["Save Current Note"]],
    [">hidden", []],
  ])("%j lists %j", (text, names) => {
    const commands = [
      command("Save Current Note"),
      command("Close Current Tab"),
      command("Open Settings"),
      command("Hidden", { checkEnabled: () => false }),
    ];
    expect(filterCommands(commands, text).map((c) => c.name)).toEqual(names);
  });

  it("runs the selected command, stops at the last item and closes when the callback is done", async () => {
    const done = deferred<void>();
    const last = command("Zeta", { callback: vi.fn(() => done.promise), hotkey: "Mod-Shift-s" });
    // Registered by a plugin "p", whose ids come out as "p:<name>".
    app.pluginManager.register(
      { id: "p", name: "p", version: "1.0.0", description: "", author: "" },
      {
        onEnable(api) {
          for (const entry of [command("Alpha"), last])
            api.commands.register({ ...entry, id: entry.name } as PluginCommand);
        },
      },
    );
    await app.pluginManager.enable("p");
    const p = mount();
    p.type(">");
    expect(labels()).toEqual(["Alpha", "Zeta"]);
    for (let i = 0; i < 3; i++) fireEvent.keyDown(p.input(), { key: "ArrowDown" });
    expect(
      document.querySelector(".ws-palette-item.selected .ws-palette-item-label")?.textContent,
    ).toBe("Zeta");
    expect(document.querySelector(".ws-palette-shortcut")?.textContent).toBe("Ctrl+Shift+S");
    fireEvent.keyDown(p.input(), { key: "Enter" });
    await vi.advanceTimersByTimeAsync(0);
    expect(last.callback).toHaveBeenCalled();
    expect(p.onClose).not.toHaveBeenCalled();
    done.resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(p.onClose).toHaveBeenCalledTimes(1);
    expect(quickOpen).not.toHaveBeenCalled();
  });

  it("closes on Escape and on the dimmed area, not inside the box", () => {
    const p = mount();
    fireEvent.mouseDown(document.querySelector(".ws-palette")!);
    expect(p.onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".ws-palette-overlay")!);
    expect(p.onClose).toHaveBeenCalledTimes(1);
    p.open(true);
    fireEvent.keyDown(p.input(), { key: "Escape" });
    expect(p.onClose).toHaveBeenCalledTimes(2);
  });
});
