// Keeps typed text when the page goes away: a reload, a closed browser tab or the closed
// application window.
//
// - "beforeunload": while some text is unsaved, starts writing it and asks the browser to
//   confirm leaving, so the writes have the prompt's time to finish.
// - "pagehide": sends every unsaved text at once. The sends start synchronously, inside the
//   event, because nothing after it is guaranteed to run.
// - hidden page ("visibilitychange"): writes unsaved text, for a page that may be discarded
//   without another event.
// - the window's close request (desktop shell only): writes unsaved text, then lets it close.
import { onCloseRequested, type CloseRequestedHandler, type UnlistenFn } from "../core/shell";
import { editorStore } from "./editorStore";

export interface UnloadGuardEditor {
  hasPendingChanges(): boolean;
  saveAllTabs(): Promise<void>;
  flushAll(): Promise<boolean>;
  flushNow(): Promise<void>;
}

type CloseRequestRegistrar = (handler: CloseRequestedHandler) => UnlistenFn;

export interface UnloadGuardOptions {
  editor?: UnloadGuardEditor;
  target?: Window;
  // The shell's close-request hook (the shell's own by default); null for none.
  onCloseRequested?: CloseRequestRegistrar | null;
}

function logFailure(error: unknown): void {
  console.error("[UnloadGuards] Failed to save before leaving:", error);
}

// Installs the guards once for the page; answers a function that removes them.
export function installUnloadGuards(options: UnloadGuardOptions = {}): () => void {
  const editor = options.editor ?? editorStore;
  const target = options.target ?? window;
  const registerClose =
    options.onCloseRequested !== undefined ? options.onCloseRequested : onCloseRequested;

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

  target.addEventListener("beforeunload", onBeforeUnload);
  target.addEventListener("pagehide", onPageHide);
  target.document.addEventListener("visibilitychange", onVisibilityChange);
  const stopCloseRequests =
    registerClose?.(async () => {
      try {
        await editor.flushAll();
      } catch (error) {
        logFailure(error);
      }
    }) ?? null;

  return () => {
    target.removeEventListener("beforeunload", onBeforeUnload);
    target.removeEventListener("pagehide", onPageHide);
    target.document.removeEventListener("visibilitychange", onVisibilityChange);
    stopCloseRequests?.();
  };
}
