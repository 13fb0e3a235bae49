// What the side panels' tests share: a fresh app on fake timers for each test, the texts of drawn
// elements, the bus events a panel raises, and a note opened or edited in the real editor store
// as a user would.
import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, vi } from "vitest";
import { createTestApp, openTab, type TestApp } from "./testApp";

/**
 * Gives each test of the calling file a new test app on fake timers, and takes the drawn page
 * down after it; answers a getter for the running test's app.
 */
export function panelTestApp(): () => TestApp {
  let app: TestApp;
  beforeEach(() => {
    app = createTestApp();
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });
  return () => app;
}

export const texts = (selector: string) =>
  Array.from(document.querySelectorAll(selector)).map((el) => el.textContent);

/** Collects the payloads of the bus event `name` until `stop`. */
export function listen(app: TestApp, name: string) {
  const seen: unknown[] = [];
  const subscription = app.eventBus.on(name, (payload) => void seen.push(payload));
  return { seen, stop: () => subscription.unsubscribe() };
}

/** Opens the note as the active tab; answers the tab's id. */
export const showTab = async (app: TestApp, seed: { noteId: string; content?: string }) =>
  (await openTab(app, seed)).id;

/** Changes the tab's text as typing does. */
export const patchTab = (app: TestApp, tabId: string, patch: { content: string }) =>
  app.editorStore.updateContent(tabId, patch.content);
