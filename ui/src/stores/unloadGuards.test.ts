// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { createRoot } from "solid-js";
import type { Note } from "../core/types";
import { createEditorStore } from "./editorStore";
import type { CloseRequestedHandler } from "../core/transport";
import type { UnsavedNote } from "./editorStore";
import { createCloseQuestions, installUnloadGuards } from "./unloadGuards";

// The page's own question, for the cases that never reach it.
const { ask } = createCloseQuestions();

const note = (id: string, content: string) => ({ id, title: id, content }) as Note;

// An editor with one dirty tab whose saves wait until `answer` is called; with `failure`
// they are refused with it instead.
async function dirtyEditor(failure?: string) {
  const sent: string[] = [];
  const answers: (() => void)[] = [];
  const editor = createRoot(() =>
    createEditorStore({
      commands: {
        getNote: async (id) => note(id, "saved"),
        getNoteByTitle: async () => null,
        updateNote: (id, content) => {
          sent.push(content);
          if (failure !== undefined) return Promise.reject(failure);
          return new Promise((resolve) => answers.push(() => resolve(note(id, content))));
        },
        createNote: async (title, content) => note(title, content ?? ""),
      },
      bus: { on: () => {} },
      cache: { invalidate: async () => {} },
    }),
  );
  await editor.openNote("a");
  editor.updateContent(editor.state.tabs[0].id, "typed");
  return { editor, sent, answerAll: () => answers.splice(0).forEach((a) => a()) };
}

let uninstall: (() => void) | null = null;
afterEach(() => {
  uninstall?.();
  uninstall = null;
});

describe("unload guards", () => {
  it("asks before leaving while text is unsaved, and starts writing it", async () => {
    const { editor, sent, answerAll } = await dirtyEditor();
    uninstall = installUnloadGuards({ editor, ask, onCloseRequested: null });
    const leaving = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(leaving);
    expect(leaving.defaultPrevented).toBe(true);
    expect(sent).toEqual(["typed"]);

    answerAll();
    await vi.waitFor(() => expect(editor.hasPendingChanges()).toBe(false));
    const again = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(again);
    expect(again.defaultPrevented).toBe(false);
  });

  it("sends unsaved text within the pagehide event itself", async () => {
    const { editor, sent } = await dirtyEditor();
    uninstall = installUnloadGuards({ editor, ask, onCloseRequested: null });
    window.dispatchEvent(new Event("pagehide"));
    expect(sent).toEqual(["typed"]);
  });

  it("lets the window close only after the text is written", async () => {
    const { editor, sent, answerAll } = await dirtyEditor();
    let closeHandler: CloseRequestedHandler | null = null;
    const stop = vi.fn();
    uninstall = installUnloadGuards({
      editor,
      ask,
      onCloseRequested: (handler) => {
        closeHandler = handler;
        return stop;
      },
    });
    let closed: boolean | void = false;
    const hold = vi.fn();
    const closing = Promise.resolve(closeHandler!({ hold })).then((answer) => (closed = answer));
    await Promise.resolve();
    expect(sent).toEqual(["typed"]);
    expect(closed).toBe(false);
    answerAll();
    await closing;
    expect(closed).toBe(true);
    expect(hold).not.toHaveBeenCalled();
    expect(editor.state.tabs[0].isDirty).toBe(false);
    uninstall();
    uninstall = null;
    expect(stop).toHaveBeenCalled();
  });

  it("asks when a write fails: holds the window, and closes only when the user says so", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { editor, sent } = await dirtyEditor("IO error: Read-only file system");
    let closeHandler: CloseRequestedHandler | null = null;
    const asked: UnsavedNote[][] = [];
    const answers: ((close: boolean) => void)[] = [];
    uninstall = installUnloadGuards({
      editor,
      onCloseRequested: (handler) => {
        closeHandler = handler;
        return () => {};
      },
      ask: (notes) => {
        asked.push(notes);
        return new Promise((resolve) => answers.push(resolve));
      },
    });

    const hold = vi.fn();
    const first = Promise.resolve(closeHandler!({ hold }));
    await vi.waitFor(() => expect(asked).toHaveLength(1));
    expect(hold).toHaveBeenCalled();
    expect(asked[0]).toEqual([
      { noteId: "a", title: "a", error: "IO error: Read-only file system" },
    ]);
    // A second request while the user is asked waits for the same answer.
    const againHold = vi.fn();
    const again = Promise.resolve(closeHandler!({ hold: againHold }));
    answers[0](false);
    expect(await first).toBe(false);
    expect(await again).toBe(false);
    expect(againHold).toHaveBeenCalled();
    expect(asked).toHaveLength(1);
    expect(editor.state.tabs[0]).toMatchObject({ content: "typed", isDirty: true });

    // After staying, the next request writes again and asks again.
    const third = Promise.resolve(closeHandler!({ hold: vi.fn() }));
    await vi.waitFor(() => expect(asked).toHaveLength(2));
    answers[1](true);
    expect(await third).toBe(true);
    expect(sent.length).toBeGreaterThanOrEqual(2);
  });
});

describe("close questions", () => {
  it("answers a question Stay when another takes its place, and shows the newer one", async () => {
    const questions = createCloseQuestions();
    const first = questions.ask([{ noteId: "a", title: "a" }]);
    const second = questions.ask([{ noteId: "b", title: "b" }]);
    expect(await first).toBe(false);
    expect(questions.question()?.notes).toEqual([{ noteId: "b", title: "b" }]);
    questions.question()!.answer(true);
    expect(await second).toBe(true);
    expect(questions.question()).toBeNull();
  });
});
