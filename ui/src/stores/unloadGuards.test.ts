// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { createRoot } from "solid-js";
import type { Note } from "../core/types";
import { createEditorStore } from "./editorStore";
import { installUnloadGuards } from "./unloadGuards";

vi.mock("./docCache", () => ({ docCache: { invalidate: async () => {} } }));

const note = (id: string, content: string) => ({ id, title: id, content }) as Note;

// An editor with one dirty tab whose saves wait until `answer` is called.
async function dirtyEditor() {
  const sent: string[] = [];
  const answers: (() => void)[] = [];
  const editor = createRoot(() =>
    createEditorStore({
      commands: {
        getNote: async (id) => note(id, "saved"),
        getNoteByTitle: async () => null,
        updateNote: (id, content) => {
          sent.push(content);
          return new Promise((resolve) => answers.push(() => resolve(note(id, content))));
        },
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
    uninstall = installUnloadGuards({ editor, onCloseRequested: null });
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
    uninstall = installUnloadGuards({ editor, onCloseRequested: null });
    window.dispatchEvent(new Event("pagehide"));
    expect(sent).toEqual(["typed"]);
  });

  it("lets the window close only after the text is written", async () => {
    const { editor, sent, answerAll } = await dirtyEditor();
    let closeHandler: (() => Promise<void> | void) | null = null;
    const stop = vi.fn();
    uninstall = installUnloadGuards({
      editor,
      onCloseRequested: (handler) => {
        closeHandler = handler;
        return stop;
      },
    });
    let closed = false;
    const closing = Promise.resolve(closeHandler!()).then(() => (closed = true));
    await Promise.resolve();
    expect(sent).toEqual(["typed"]);
    expect(closed).toBe(false);
    answerAll();
    await closing;
    expect(editor.state.tabs[0].isDirty).toBe(false);
    uninstall();
    uninstall = null;
    expect(stop).toHaveBeenCalled();
  });
});
