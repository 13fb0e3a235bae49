/**
 * The navigation trail: the notes reached by following links, grouped into trail sessions, each
 * started by opening a note directly from the file tree. Also the breadcrumb bar's mode
 * ("filepath" or "navigation"), kept under "breadcrumb:mode"; the trail lives in memory only.
 *
 * Within one session a note occurs once; following a link back to an earlier note of the
 * session cuts the session back to it. Whole sessions are dropped only by `clearTrail`, by
 * opening another vault, and beyond the last MAX_SESSIONS sessions (the oldest go first).
 * Page thread only; every operation is synchronous.
 */
import { batch, createEffect, createRoot, on } from "solid-js";
import { createStore } from "solid-js/store";
import type { BusEvents, EventBus } from "../core/eventBus";
import { useAppServices } from "../core/serviceContext";

export type BreadcrumbMode = "filepath" | "navigation";
export type LinkDirection = "backlink" | "outlink";
export type TrailDirection = "root" | LinkDirection;

export interface TrailItem {
  noteId: string;
  title: string;
  direction: TrailDirection;
  /** Milliseconds since the epoch when the item was added. */
  timestamp: number;
  sessionId: string;
}

export interface TrailState {
  mode: BreadcrumbMode;
  trail: TrailItem[];
  currentIndex: number;
  activeSessionId: string | null;
}

export interface TrailSettings {
  breadcrumbMode: BreadcrumbMode;
  maxBreadcrumbs: number;
}

export const DEFAULT_SETTINGS: Readonly<TrailSettings> = Object.freeze({
  breadcrumbMode: "filepath",
  maxBreadcrumbs: 10,
});

export const MODE_STORAGE_KEY = "breadcrumb:mode";
export const MIN_BREADCRUMBS = 3;
export const MAX_BREADCRUMBS = 20;
/** Sessions kept: a long day of direct opens must not grow the trail without end. */
export const MAX_SESSIONS = 50;

export const isBreadcrumbMode = (value: unknown): value is BreadcrumbMode =>
  value === "filepath" || value === "navigation";

/** `maxBreadcrumbs` as an integer from 3 to 20, or null for a value that is no number. */
export function clampMaxBreadcrumbs(value: unknown): number | null {
  if (typeof value === "string" && value.trim() === "") return null;
  if (typeof value !== "number" && typeof value !== "string") return null;
  const number = Number(value);
  if (!Number.isFinite(number)) return null;
  return Math.min(MAX_BREADCRUMBS, Math.max(MIN_BREADCRUMBS, Math.round(number)));
}

interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

type BusLike = Pick<EventBus, "on">;

export interface TrailStoreDeps {
  storage?: StorageLike | null;
  bus: BusLike;
  now?: () => number;
  random?: () => number;
  /** The open vault's folder; the trail is cleared when another vault opens. */
  vaultPath?: () => string | null;
}

function defaultStorage(): StorageLike | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function createTrailStore(deps: TrailStoreDeps) {
  const storage = deps.storage === undefined ? defaultStorage() : deps.storage;
  const bus = deps.bus;
  const now = deps.now ?? Date.now;
  const random = deps.random ?? Math.random;

  let storedMode: BreadcrumbMode | null = null;
  try {
    const value = storage?.getItem(MODE_STORAGE_KEY);
    if (isBreadcrumbMode(value)) storedMode = value;
  } catch (error) {
    console.warn("[TrailStore] Failed to read the trail mode:", error);
  }

  const [state, setState] = createStore<TrailState>({
    mode: storedMode ?? "filepath",
    trail: [],
    currentIndex: -1,
    activeSessionId: null,
  });

  let settings: TrailSettings = { ...DEFAULT_SETTINGS, breadcrumbMode: state.mode };
  // The user's last choice of mode is the stored one. The plugin setting `breadcrumbMode`
  // moves the mode only when that setting itself changes, or when nothing was stored: the
  // plugin hands its settings over with the default mode at start-up and with every settings
  // change, which would otherwise undo the choice made with the breadcrumb bar's button.
  let modeChosen = storedMode !== null;
  let settingsMode: BreadcrumbMode | null = null;

  const subscriptions: { unsubscribe(): void }[] = [];

  const sessionItems = (sessionId: string | null): TrailItem[] =>
    sessionId === null ? [] : state.trail.filter((item) => item.sessionId === sessionId);

  function newSessionId(): string {
    return `session-${now()}-${random().toString(36).slice(2, 11)}`;
  }

  function indexOfItem(trail: readonly TrailItem[], noteId: string, sessionId: string): number {
    return trail.findIndex((item) => item.noteId === noteId && item.sessionId === sessionId);
  }

  /** The trail without the items of the session that come after the note's item. */
  function cutAfter(trail: readonly TrailItem[], noteId: string, sessionId: string): TrailItem[] {
    const at = indexOfItem(trail, noteId, sessionId);
    if (at < 0) return [...trail];
    return trail.filter((item, i) => i <= at || item.sessionId !== sessionId);
  }

  /** The trail with only the newest `limit` items of the session. */
  function capSession(trail: readonly TrailItem[], sessionId: string, limit: number): TrailItem[] {
    let excess = trail.filter((item) => item.sessionId === sessionId).length - limit;
    if (excess <= 0) return [...trail];
    return trail.filter((item) => {
      if (item.sessionId !== sessionId || excess <= 0) return true;
      excess -= 1;
      return false;
    });
  }

  /** The trail with at most MAX_SESSIONS sessions, dropping the oldest but never `keep`. */
  function capSessions(trail: readonly TrailItem[], keep: string): TrailItem[] {
    const order = [...new Set(trail.map((item) => item.sessionId))];
    const excess = order.length - MAX_SESSIONS;
    if (excess <= 0) return [...trail];
    const dropped = new Set(order.filter((id) => id !== keep).slice(0, excess));
    return trail.filter((item) => !dropped.has(item.sessionId));
  }

  function commit(trail: TrailItem[], noteId: string, sessionId: string): void {
    batch(() => {
      setState("trail", trail);
      setState("activeSessionId", sessionId);
      setState("currentIndex", indexOfItem(trail, noteId, sessionId));
    });
  }

  /**
   * The session a followed link grows: the active one when it holds the source note (what the
   * user is looking at), else the newest session that holds it, else the active one, else new.
   */
  function sessionForLink(sourceId: string | undefined): string {
    if (sourceId !== undefined) {
      const active = state.activeSessionId;
      if (active !== null && indexOfItem(state.trail, sourceId, active) >= 0) return active;
      for (let i = state.trail.length - 1; i >= 0; i -= 1) {
        if (state.trail[i].noteId === sourceId) return state.trail[i].sessionId;
      }
    }
    return state.activeSessionId ?? newSessionId();
  }

  function pushNavigation(
    noteId: string,
    title: string,
    direction: TrailDirection,
    sourceId?: string,
  ): void {
    const sessionId = sessionForLink(sourceId);
    const items = sessionItems(sessionId);
    const at = items.findIndex((item) => item.noteId === noteId);
    let trail: TrailItem[];
    if (at >= 0) {
      trail = at === items.length - 1 ? [...state.trail] : cutAfter(state.trail, noteId, sessionId);
    } else {
      const item: TrailItem = { noteId, title, direction, timestamp: now(), sessionId };
      trail = capSessions(
        capSession([...state.trail, item], sessionId, settings.maxBreadcrumbs),
        sessionId,
      );
    }
    commit(trail, noteId, sessionId);
  }

  function startNewSession(noteId: string, title: string): string {
    const sessionId = newSessionId();
    const item: TrailItem = { noteId, title, direction: "root", timestamp: now(), sessionId };
    commit(capSessions([...state.trail, item], sessionId), noteId, sessionId);
    return sessionId;
  }

  function navigateToItem(noteId: string, sessionId: string): void {
    if (indexOfItem(state.trail, noteId, sessionId) < 0) return;
    commit(cutAfter(state.trail, noteId, sessionId), noteId, sessionId);
  }

  function setMode(mode: BreadcrumbMode): void {
    if (!isBreadcrumbMode(mode)) return;
    modeChosen = true;
    setState("mode", mode);
    try {
      storage?.setItem(MODE_STORAGE_KEY, mode);
    } catch (error) {
      console.warn("[TrailStore] Failed to store the trail mode:", error);
    }
  }

  function clearTrail(): void {
    batch(() => {
      setState("trail", []);
      setState("currentIndex", -1);
      setState("activeSessionId", null);
    });
  }

  const store = {
    state: state as Readonly<TrailState>,
    get mode(): BreadcrumbMode {
      return state.mode;
    },
    get trail(): readonly TrailItem[] {
      return state.trail;
    },
    get currentIndex(): number {
      return state.currentIndex;
    },
    get activeSessionId(): string | null {
      return state.activeSessionId;
    },

    pushNavigation,
    startNewSession,
    navigateToItem,

    /** `navigateToItem` on the item at that position of the active session. */
    navigateToIndex(index: number): void {
      const items = sessionItems(state.activeSessionId);
      if (!Number.isInteger(index) || index < 0 || index >= items.length) return;
      navigateToItem(items[index].noteId, items[index].sessionId);
    },

    setActiveSession(noteId: string): void {
      const at = state.trail.findIndex((item) => item.noteId === noteId);
      if (at < 0) return;
      batch(() => {
        setState("activeSessionId", state.trail[at].sessionId);
        setState("currentIndex", at);
      });
    },

    getSessionForNote(noteId: string): string | null {
      return state.trail.find((item) => item.noteId === noteId)?.sessionId ?? null;
    },

    getSessionTrail(sessionId: string): TrailItem[] {
      return sessionItems(sessionId);
    },

    getActiveSessionTrail(): TrailItem[] {
      return sessionItems(state.activeSessionId);
    },

    getItemsToRemoveOnNavigate(noteId: string, sessionId: string): TrailItem[] {
      const items = sessionItems(sessionId);
      const at = items.findIndex((item) => item.noteId === noteId);
      return at < 0 ? [] : items.slice(at + 1);
    },

    setMode,

    updateSettings(partial: Partial<Record<keyof TrailSettings, unknown>>): void {
      const max = clampMaxBreadcrumbs(partial.maxBreadcrumbs);
      if (max !== null) settings = { ...settings, maxBreadcrumbs: max };
      const incoming = partial.breadcrumbMode;
      if (!isBreadcrumbMode(incoming)) return;
      const changed = settingsMode === null ? !modeChosen : incoming !== settingsMode;
      settingsMode = incoming;
      if (changed) setMode(incoming);
    },

    getSettings(): TrailSettings {
      return { ...settings, breadcrumbMode: state.mode };
    },

    getCurrentItem(): TrailItem | undefined {
      return state.trail[state.currentIndex];
    },

    clearTrail,

    canGoBack(): boolean {
      return sessionItems(state.activeSessionId).length >= 2;
    },

    goBack(): TrailItem | undefined {
      const items = sessionItems(state.activeSessionId);
      if (items.length < 2) return undefined;
      const previous = items[items.length - 2];
      navigateToItem(previous.noteId, previous.sessionId);
      return previous;
    },

    /** There is no forward step: the items after a step back are dropped. */
    canGoForward(): boolean {
      return false;
    },

    goForward(): TrailItem | undefined {
      return undefined;
    },

    initializeSubscriptions(): void {
      if (subscriptions.length > 0) return;
      subscriptions.push(
        bus.on("navigation:link-followed", (payload: BusEvents["navigation:link-followed"]) => {
          if (!payload?.targetId) return;
          pushNavigation(
            payload.targetId,
            payload.targetTitle,
            payload.direction,
            payload.sourceId || undefined,
          );
        }),
        bus.on(
          "navigation:file-opened-direct",
          (payload: BusEvents["navigation:file-opened-direct"]) => {
            if (!payload?.noteId) return;
            startNewSession(payload.noteId, payload.title);
          },
        ),
      );
    },

    cleanupSubscriptions(): void {
      for (const subscription of subscriptions.splice(0)) subscription.unsubscribe();
    },
  };

  if (deps.vaultPath) {
    const vaultPath = deps.vaultPath;
    const trimmed = () => vaultPath()?.replace(/[\\/]+$/, "") ?? null;
    createRoot(() =>
      createEffect(
        on(trimmed, (path, previous) => {
          if (previous != null && path !== previous) clearTrail();
        }),
      ),
    );
  }

  return store;
}

export type TrailStore = ReturnType<typeof createTrailStore>;

export const useTrailStore = (): TrailStore => useAppServices().trailStore;
