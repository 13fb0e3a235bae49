// GraphStore: the graph records the graph view draws, loaded from the backend, and the view's
// choices that decide what is loaded: the mode, the depth and the path between two notes.
//
// Every load carries a sequence number and only the latest one applies its answer, so a slow
// answer never replaces a newer one, and `loading` lasts until the latest load settles. When
// another vault is opened the data is dropped at once and loads wait until that vault's
// indexing has completed (before that the backend still answers from the previous graph);
// `reloadToken` then changes so that a mounted view loads again. A path belongs to the data it
// was found on: new data clears it, and an answer that arrives after a change is dropped.
import { batch, createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import type { CommandClient } from "../core/commandClient";
import type { EventBus } from "../core/eventBus";
import { useAppServices } from "../core/serviceContext";
import type { GraphData } from "../core/types";
import { errorText } from "../core/errorText";

export type GraphViewMode = "full" | "local";

/** Finding a path: off, choosing its two ends, or showing the path found. */
export type PathMode = "off" | "selecting" | "showing";

export interface PathEnd {
  id: string;
  label: string;
}

export interface GraphState {
  data: GraphData | null;
  loading: boolean;
  error: string | null;
  viewMode: GraphViewMode;
  localCenterId: string | null;
  localDepth: number;
  // A vault was opened and its graph is not loaded in the backend yet.
  awaitingIndex: boolean;
  // What the user chose to see; viewMode and localDepth above say what data holds.
  mode: GraphViewMode;
  depth: number;
  pathMode: PathMode;
  pathStart: PathEnd | null;
  pathEnd: PathEnd | null;
  // The note ids of the path shown, start and end included.
  path: readonly string[];
  findingPath: boolean;
}

type GraphCommands = Pick<CommandClient, "getGraphData" | "getSubgraph" | "findShortestPath">;

const DEFAULT_DEPTH = 2;

/** `bus`, when given, is followed for the vault store's "vault:opening" and "vault:graph-loaded". */
export function createGraphStore(commands: GraphCommands, bus?: Pick<EventBus, "on">) {
  // The graph records stay plain objects in a signal: a store would wrap every node and edge
  // in a tracking proxy, which costs seconds on a large vault.
  const [data, setData] = createSignal<GraphData | null>(null, { equals: false });
  const [fields, setFields] = createStore<Omit<GraphState, "data">>({
    loading: false,
    error: null,
    viewMode: "full",
    localCenterId: null,
    localDepth: DEFAULT_DEPTH,
    awaitingIndex: false,
    mode: "full",
    depth: DEFAULT_DEPTH,
    pathMode: "off",
    pathStart: null,
    pathEnd: null,
    path: [],
    findingPath: false,
  });
  const state: Readonly<GraphState> = {
    get data() {
      return data();
    },
    get loading() {
      return fields.loading;
    },
    get error() {
      return fields.error;
    },
    get viewMode() {
      return fields.viewMode;
    },
    get localCenterId() {
      return fields.localCenterId;
    },
    get localDepth() {
      return fields.localDepth;
    },
    get awaitingIndex() {
      return fields.awaitingIndex;
    },
    get mode() {
      return fields.mode;
    },
    get depth() {
      return fields.depth;
    },
    get pathMode() {
      return fields.pathMode;
    },
    get pathStart() {
      return fields.pathStart;
    },
    get pathEnd() {
      return fields.pathEnd;
    },
    get path() {
      return fields.path;
    },
    get findingPath() {
      return fields.findingPath;
    },
  };
  const [reloadToken, setReloadToken] = createSignal(0);
  let sequence = 0;
  let pathRequest = 0;

  function clearPath(): void {
    pathRequest++;
    setFields({ pathMode: "off", pathStart: null, pathEnd: null, path: [], findingPath: false });
  }

  function replaceData(next: GraphData | null): void {
    setData(next);
    clearPath();
  }

  async function load(request: () => Promise<GraphData>): Promise<void> {
    const mine = ++sequence;
    setFields({ loading: true, error: null });
    try {
      const answer = await request();
      if (mine !== sequence) return;
      batch(() => {
        replaceData(answer);
        setFields("loading", false);
      });
    } catch (error) {
      if (mine !== sequence) return;
      setFields({ loading: false, error: errorText(error) });
    }
  }

  function loadFullGraph(): Promise<void> {
    if (fields.awaitingIndex) return Promise.resolve();
    setFields("viewMode", "full");
    return load(() => commands.getGraphData());
  }

  function loadLocalGraph(centerId: string, depth?: number): Promise<void> {
    if (fields.awaitingIndex) return Promise.resolve();
    const chosen = depth ?? fields.localDepth;
    setFields({ viewMode: "local", localCenterId: centerId, localDepth: chosen });
    return load(() => commands.getSubgraph(centerId, chosen));
  }

  async function requestPath(start: PathEnd, end: PathEnd): Promise<void> {
    const mine = ++pathRequest;
    setFields("findingPath", true);
    try {
      const answer = await commands.findShortestPath(start.id, end.id);
      if (mine !== pathRequest) return;
      setFields({ path: answer ?? [], pathMode: "showing", findingPath: false });
    } catch (error) {
      if (mine !== pathRequest) return;
      console.error("Failed to find path:", error);
      setFields({ path: [], findingPath: false });
    }
  }

  const store = {
    state,
    reloadToken,
    loadFullGraph,
    loadLocalGraph,

    // What the view shows for its mode and depth around the active note: in local mode the
    // active note's neighbourhood (nothing new without one); in full mode the whole graph when
    // `force` is set or the data held is not it.
    loadForView(activeNoteId: string | null, force: boolean): void {
      if (fields.mode === "local") {
        if (activeNoteId !== null) void loadLocalGraph(activeNoteId, fields.depth);
        return;
      }
      if (force || fields.viewMode === "local" || data() === null) void loadFullGraph();
    },

    setMode(mode: GraphViewMode): void {
      setFields("mode", mode);
    },

    setDepth(depth: number): void {
      setFields("depth", depth);
    },

    // A view that opens starts from the whole graph at the default depth, with no path.
    resetView(): void {
      batch(() => {
        setFields({ mode: "full", depth: DEFAULT_DEPTH });
        clearPath();
      });
    },

    clearPath,

    togglePathMode(): void {
      const entering = fields.pathMode === "off";
      batch(() => {
        clearPath();
        if (entering) setFields("pathMode", "selecting");
      });
    },

    // A click on a note while choosing a path's ends: the first sets the start, a click on
    // another note sets the end and asks for the path. Answers whether the click was taken.
    choosePathNode(id: string, label: string): boolean {
      if (fields.pathMode !== "selecting") return false;
      const start = fields.pathStart;
      if (start === null) {
        setFields("pathStart", { id, label });
      } else if (id !== start.id && !fields.findingPath) {
        const end = { id, label };
        setFields("pathEnd", end);
        void requestPath(start, end);
      }
      return true;
    },

    // Another vault is being opened: nothing of the previous one may be drawn again.
    vaultOpening(): void {
      sequence++;
      batch(() => {
        replaceData(null);
        setFields({ loading: false, error: null, awaitingIndex: true });
      });
    },

    // The opened vault's graph is loaded in the backend: views may load again.
    indexingCompleted(): void {
      if (!fields.awaitingIndex) return;
      setFields("awaitingIndex", false);
      setReloadToken((token) => token + 1);
    },
  };
  // The store lives for the page, so these subscriptions do too.
  bus?.on("vault:opening", () => store.vaultOpening());
  bus?.on("vault:graph-loaded", () => store.indexingCompleted());
  return store;
}

export type GraphStore = ReturnType<typeof createGraphStore>;

export const useGraphStore = (): GraphStore => useAppServices().graphStore;
