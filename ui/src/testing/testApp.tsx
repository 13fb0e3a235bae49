// The page-wide services for a test, made by the composition root over the fake backend, an
// in-memory key-value storage and no persistent render cache; and a way to draw a component
// with them handed down as the page does.
import { render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { AppProvider } from "../app/AppProvider";
import { createApp, type AppServices } from "../app/composition";
import type { KeyValueStorage } from "../core/persist";
import { createFakeBackend, type FakeBackend } from "./fakeBackend";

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
  });
  return { ...app, backend, storage };
}

export function renderWithApp(app: AppServices, ui: () => JSX.Element) {
  return render(() => <AppProvider app={app}>{ui()}</AppProvider>);
}
