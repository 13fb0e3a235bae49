// Keeps typed text when the page goes away: a reload, a closed browser tab or the closed
// application window.
//
// - "beforeunload": while some text is unsaved, starts writing it and asks the browser to
//   confirm leaving, so the writes have the prompt's time to finish.
// - "pagehide": sends every unsaved text at once. The sends start synchronously, inside the
//   event, because nothing after it is guaranteed to run.
// - hidden page ("visibilitychange"): writes unsaved text, for a page that may be discarded
//   without another event.
// - the window's close request (desktop shell only): writes unsaved text and lets the window
//   close once all of it is written. When a write fails, the shell is told to wait and the user
//   is asked (`closeQuestion`): the window closes only when they choose to close anyway.
import { createSignal, type Accessor } from "solid-js";
import { useAppServices } from "../core/serviceContext";
import type { CloseRequestedHandler, UnlistenFn } from "../core/transport";
import type { UnsavedNote } from "./editorStore";

export interface UnloadGuardEditor {
  hasPendingChanges(): boolean;
  saveAllTabs(): Promise<void>;
  flushAll(): Promise<boolean>;
  flushNow(): Promise<void>;
  unsavedNotes(): UnsavedNote[];
}

type CloseRequestRegistrar = (handler: CloseRequestedHandler) => UnlistenFn;

/** The question shown while the window waits to close: the notes not written, and the answer. */
export interface CloseQuestion {
  notes: UnsavedNote[];
  answer(close: boolean): void;
}

/**
 * The question the page shows while the window waits (the workspace draws `question`), and
 * `ask`, which puts one up and resolves true to close anyway.
 */
export function createCloseQuestions() {
  const [question, setQuestion] = createSignal<CloseQuestion | null>(null);
  return {
    question: question as Accessor<CloseQuestion | null>,
    // A question asked while another is up takes its place; the one replaced is answered "Stay".
    ask(notes: UnsavedNote[]): Promise<boolean> {
      question()?.answer(false);
      return new Promise((resolve) => {
        setQuestion({
          notes,
          answer: (close) => {
            setQuestion(null);
            resolve(close);
          },
        });
      });
    },
  };
}

export type CloseQuestions = ReturnType<typeof createCloseQuestions>;

export const useCloseQuestions = (): CloseQuestions => useAppServices().closeQuestions;

export interface UnloadGuardOptions {
  editor: UnloadGuardEditor;
  target?: Window;
  // The shell's close-request hook; null for none.
  onCloseRequested: CloseRequestRegistrar | null;
  // Asks whether to close with these notes unwritten; true to close anyway.
  ask: (notes: UnsavedNote[]) => Promise<boolean>;
}

function logFailure(error: unknown): void {
  console.error("[UnloadGuards] Failed to save before leaving:", error);
}

/** Installs the guards once for the page; answers a function that removes them. */
export function installUnloadGuards(options: UnloadGuardOptions): () => void {
  const editor = options.editor;
  const target = options.target ?? window;
  const ask = options.ask;
  const registerClose = options.onCloseRequested;

  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    if (!editor.hasPendingChanges()) return;
    editor.saveAllTabs().catch(logFailure);
    event.preventDefault();
    // Older engines show the prompt only for a set return value.
    event.returnValue = "";
  };
  const onPageHide = () => {
    editor.flushNow().catch(logFailure);
  };
  const onVisibilityChange = () => {
    if (target.document.visibilityState === "hidden") editor.saveAllTabs().catch(logFailure);
  };

  // A close request that comes while the user is being asked gets the same answer.
  let asking: Promise<boolean> | null = null;
  const onClose: CloseRequestedHandler = async (request) => {
    if (asking !== null) {
      request.hold();
      return asking;
    }
    let written = false;
    try {
      written = await editor.flushAll();
    } catch (error) {
      logFailure(error);
    }
    if (written) return true;
    request.hold();
    asking ??= ask(editor.unsavedNotes()).finally(() => (asking = null));
    return asking;
  };

  target.addEventListener("beforeunload", onBeforeUnload);
  target.addEventListener("pagehide", onPageHide);
  target.document.addEventListener("visibilitychange", onVisibilityChange);
  const stopCloseRequests = registerClose?.(onClose) ?? null;

  return () => {
    target.removeEventListener("beforeunload", onBeforeUnload);
    target.removeEventListener("pagehide", onPageHide);
    target.document.removeEventListener("visibilitychange", onVisibilityChange);
    stopCloseRequests?.();
  };
}
