import { createSignal } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import { EventBus } from "../core/eventBus";
import {
  clampMaxBreadcrumbs,
  createTrailStore,
  MAX_SESSIONS,
  MODE_STORAGE_KEY,
  type TrailStoreDeps,
} from "./trailStore";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key: string) => data.get(key) ?? null,
    setItem: (key: string, value: string) => void data.set(key, value),
  };
}

function makeStore(deps: Partial<TrailStoreDeps> = {}) {
  let clock = 1_000;
  return createTrailStore({
    storage: memoryStorage(),
    bus: new EventBus(),
    now: () => clock++,
    ...deps,
  });
}

const ids = (items: readonly { noteId: string }[]) => items.map((item) => item.noteId);

/** A session opened on `root` in the file tree, then links followed along `path`. */
function follow(store: ReturnType<typeof makeStore>, root: string, path: string[]) {
  store.startNewSession(root, root.toUpperCase());
  let source = root;
  for (const target of path) {
    store.pushNavigation(target, target.toUpperCase(), "outlink", source);
    source = target;
  }
}

describe("following links", () => {
  it.each([
    ["grows the session", [], ["a", "b", "c"]],
    ["a link back to the first note cuts the session to it", ["a"], ["a"]],
    ["a link from a note to itself changes nothing", ["c"], ["a", "b", "c"]],
    ["a link back to the middle drops what came after", ["b"], ["a", "b"]],
  ])("%s", (_case, then, expected) => {
    const store = makeStore();
    follow(store, "a", ["b", "c"]);
    let source = "c";
    for (const target of then) {
      store.pushNavigation(target, target, "outlink", source);
      source = target;
    }
    expect(ids(store.getActiveSessionTrail())).toEqual(expected);
    expect(store.getCurrentItem()?.noteId).toBe(expected[expected.length - 1]);
  });

  it("keeps only the newest maxBreadcrumbs items of a session", () => {
    const store = makeStore();
    store.updateSettings({ maxBreadcrumbs: 3 });
    follow(store, "a", ["b", "c", "d"]);
    expect(ids(store.getActiveSessionTrail())).toEqual(["b", "c", "d"]);
    expect(store.getCurrentItem()?.noteId).toBe("d");
  });

  it("grows the older session that holds the source note and makes it active", () => {
    const store = makeStore();
    follow(store, "a", ["b"]);
    const older = store.activeSessionId!;
    follow(store, "x", ["y"]);
    store.pushNavigation("c", "C", "backlink", "b");
    expect(store.activeSessionId).toBe(older);
    expect(ids(store.getActiveSessionTrail())).toEqual(["a", "b", "c"]);
    expect(store.getCurrentItem()).toMatchObject({ noteId: "c", direction: "backlink" });
    // The capped session's current item is its own last item, not the trail's last.
    store.updateSettings({ maxBreadcrumbs: 3 });
    store.pushNavigation("d", "D", "outlink", "c");
    expect(ids(store.getActiveSessionTrail())).toEqual(["b", "c", "d"]);
    expect(store.getCurrentItem()?.noteId).toBe("d");
  });

  it("prefers the active session when the source note is in several", () => {
    const store = makeStore();
    follow(store, "a", ["b"]);
    store.startNewSession("a", "A");
    const active = store.activeSessionId;
    store.pushNavigation("z", "Z", "outlink", "a");
    expect(store.activeSessionId).toBe(active);
    expect(ids(store.getActiveSessionTrail())).toEqual(["a", "z"]);
  });

  it("starts a session for a link followed with no trail at all", () => {
    const store = makeStore();
    store.pushNavigation("b", "B", "outlink", "a");
    expect(store.activeSessionId).toMatch(/^session-\d+-[0-9a-z]{1,9}$/);
    expect(store.getActiveSessionTrail()).toMatchObject([{ noteId: "b", direction: "outlink" }]);
  });
});

describe("sessions", () => {
  it("gives two direct opens of one note two sessions with one root item each", () => {
    const store = makeStore();
    const first = store.startNewSession("a", "A");
    const second = store.startNewSession("a", "A");
    expect(first).not.toBe(second);
    for (const session of [first, second]) {
      expect(store.getSessionTrail(session)).toMatchObject([{ noteId: "a", direction: "root" }]);
    }
    expect(store.getSessionForNote("a")).toBe(first);
    store.setActiveSession("a");
    expect(store.activeSessionId).toBe(first);
    expect(store.currentIndex).toBe(0);
  });

  it("keeps the last MAX_SESSIONS sessions", () => {
    const store = makeStore();
    for (let i = 0; i < MAX_SESSIONS + 5; i += 1) store.startNewSession(`n${i}`, `N${i}`);
    const sessions = new Set(store.trail.map((item) => item.sessionId));
    expect(sessions.size).toBe(MAX_SESSIONS);
    expect(store.trail[0].noteId).toBe("n5");
    expect(store.getCurrentItem()?.noteId).toBe(`n${MAX_SESSIONS + 4}`);
  });

  it("goes back one step and has no forward step", () => {
    const store = makeStore();
    store.startNewSession("a", "A");
    expect(store.canGoBack()).toBe(false);
    expect(store.goBack()).toBeUndefined();
    store.pushNavigation("b", "B", "outlink", "a");
    store.pushNavigation("c", "C", "outlink", "b");
    expect(store.goBack()?.noteId).toBe("b");
    expect(ids(store.getActiveSessionTrail())).toEqual(["a", "b"]);
    expect(store.canGoForward()).toBe(false);
    expect(store.goForward()).toBeUndefined();
  });

  it("navigates by position only inside the active session", () => {
    const store = makeStore();
    follow(store, "a", ["b", "c"]);
    const session = store.activeSessionId!;
    expect(ids(store.getItemsToRemoveOnNavigate("a", session))).toEqual(["b", "c"]);
    expect(store.getItemsToRemoveOnNavigate("q", session)).toEqual([]);
    for (const index of [-1, 3, 1.5, Number.NaN]) store.navigateToIndex(index);
    expect(ids(store.getActiveSessionTrail())).toEqual(["a", "b", "c"]);
    store.navigateToIndex(0);
    expect(ids(store.getActiveSessionTrail())).toEqual(["a"]);
    store.navigateToItem("a", "no-such-session");
    expect(store.currentIndex).toBe(0);
    store.clearTrail();
    expect([store.trail.length, store.currentIndex, store.activeSessionId]).toEqual([0, -1, null]);
  });
});

describe("settings and mode", () => {
  it.each([
    [0, 3],
    [-4, 3],
    [7.6, 8],
    [25, 20],
    ["12", 12],
    ["", null],
    ["many", null],
    [null, null],
    [true, null],
    [Number.POSITIVE_INFINITY, null],
  ])("clamps maxBreadcrumbs %j to %j", (value, expected) => {
    expect(clampMaxBreadcrumbs(value)).toBe(expected);
  });

  it("keeps the previous maximum for input that is no number", () => {
    const store = makeStore();
    store.updateSettings({ maxBreadcrumbs: 4 });
    store.updateSettings({ maxBreadcrumbs: "" });
    expect(store.getSettings().maxBreadcrumbs).toBe(4);
  });

  it.each([
    ["navigation", "navigation"],
    ["filepath", "filepath"],
    ["blue", "filepath"],
    [null, "filepath"],
  ])("starts in the stored mode %j as %j", (stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [MODE_STORAGE_KEY]: stored });
    expect(makeStore({ storage }).mode).toBe(expected);
  });

  it("starts in filepath when the storage cannot be read, and ignores failed writes", () => {
    const storage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = makeStore({ storage });
    expect(store.mode).toBe("filepath");
    store.setMode("navigation");
    expect(store.mode).toBe("navigation");
    warn.mockRestore();
  });

  // The plugin hands over its settings at start-up (default mode when it stored none) and on
  // every settings change: the mode last chosen, stored under breadcrumb:mode, must survive.
  it.each([
    [
      "nothing stored: the plugin's mode applies",
      null,
      [{ breadcrumbMode: "navigation" }],
      "navigation",
    ],
    [
      "chosen navigation, plugin default",
      "navigation",
      [{ breadcrumbMode: "filepath", maxBreadcrumbs: 10 }],
      "navigation",
    ],
    [
      "chosen filepath, stale plugin setting",
      "filepath",
      [{ breadcrumbMode: "navigation" }],
      "filepath",
    ],
    [
      "a later change of the plugin setting applies",
      "navigation",
      [
        { breadcrumbMode: "filepath" },
        { breadcrumbMode: "navigation" },
        { breadcrumbMode: "filepath" },
      ],
      "filepath",
    ],
    [
      "an unrelated settings change keeps the mode",
      "navigation",
      [{ breadcrumbMode: "filepath" }, { breadcrumbMode: "filepath", maxBreadcrumbs: 5 }],
      "navigation",
    ],
  ])("%s", (_case, stored, updates, expected) => {
    const storage = memoryStorage(stored === null ? {} : { [MODE_STORAGE_KEY]: stored });
    const store = makeStore({ storage });
    for (const update of updates) store.updateSettings(update);
    expect(store.mode).toBe(expected);
    expect(storage.data.get(MODE_STORAGE_KEY)).toBe(expected);
    expect(store.getSettings().breadcrumbMode).toBe(expected);
  });
});

describe("bus subscriptions", () => {
  it("hears link and direct-open events only between initialize and cleanup", async () => {
    const bus = new EventBus();
    const store = makeStore({ bus });
    store.initializeSubscriptions();
    store.initializeSubscriptions();
    await bus.emit("navigation:file-opened-direct", {
      noteId: "a",
      title: "A",
      source: "file-tree",
    });
    await bus.emit("navigation:link-followed", {
      sourceId: "a",
      sourceTitle: "A",
      targetId: "b",
      targetTitle: "B",
      direction: "backlink",
    });
    expect(store.getActiveSessionTrail()).toMatchObject([
      { noteId: "a", title: "A", direction: "root" },
      { noteId: "b", title: "B", direction: "backlink" },
    ]);
    store.cleanupSubscriptions();
    await bus.emit("navigation:file-opened-direct", {
      noteId: "c",
      title: "C",
      source: "file-tree",
    });
    expect(store.trail).toHaveLength(2);
  });
});

describe("opening another vault", () => {
  it("clears the trail when the vault's folder changes, not when the same one reopens", () => {
    const [path, setPath] = createSignal<string | null>(null);
    const store = makeStore({ vaultPath: path });
    setPath("/v/one");
    follow(store, "a", ["b"]);
    setPath("/v/one/");
    expect(store.trail).toHaveLength(2);
    setPath("/v/two");
    expect([store.trail.length, store.activeSessionId]).toEqual([0, null]);
  });
});
