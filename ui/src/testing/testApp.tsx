// The page-wide services for a test, made by the composition root over the fake backend, an
// in-memory key-value storage, no persistent render cache and the markdown engine at hand; and
// a way to draw a component with them handed down as the page does.
import { render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { AppProvider } from "../app/AppProvider";
import { createApp, type AppServices } from "../app/composition";
import type { KeyValueStorage } from "../core/persist";
import { renderNoteHtml } from "../render/markdownCore";
import type { EditorTab } from "../stores/editorStore";
import { createFakeBackend, makeNote, type FakeBackend } from "./fakeBackend";

export interface TestApp extends AppServices {
  backend: FakeBackend;
  storage: KeyValueStorage & { data: Map<string, string> };
}

export function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
    removeItem: (key: string) => void data.delete(key),
  };
}

export function createTestApp(backend: FakeBackend = createFakeBackend()): TestApp {
  const storage = memoryStorage();
  const app = createApp({
    transport: {
      invoke: backend.invoke,
      listen: backend.listen,
      openDialog: async () => null,
      convertFileSrc: (path) => path,
    },
    storage,
    docCache: { indexedDB: null },
    markdownEngine: renderNoteHtml,
  });
  return { ...app, backend, storage };
}

export function renderWithApp(app: AppServices, ui: () => JSX.Element) {
  return render(() => <AppProvider app={app}>{ui()}</AppProvider>);
}

export interface TabSeed extends Partial<Omit<EditorTab, "id" | "noteId">> {
  noteId: string;
  filePath?: string;
}

/**
 * Opens a note with the given text in the editor store, through the backend as the page
 * does, as the active tab in editing mode unless told otherwise; answers the tab.
 */
export async function openTab(app: TestApp, seed: TabSeed): Promise<EditorTab> {
  const { noteId, title = noteId, content = "", filePath = `${title}.md` } = seed;
  app.backend.notes.set(noteId, makeNote(noteId, title, filePath, content));
  await app.editorStore.openNote(noteId);
  const tab = app.editorStore.getActiveTab()!;
  app.editorStore.setViewMode(tab.id, seed.viewMode ?? "editing");
  if (seed.editingMode !== undefined) app.editorStore.setEditingMode(tab.id, seed.editingMode);
  if (seed.cursorPosition !== undefined) {
    const { line, ch } = seed.cursorPosition;
    app.editorStore.setCursorPosition(tab.id, line, ch);
  }
  return app.editorStore.getActiveTab()!;
}
