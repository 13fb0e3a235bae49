// GraphStore: the graph records the graph view draws, loaded from the backend.
//
// Every load carries a sequence number and only the latest one applies its answer, so a slow
// answer never replaces a newer one, and `loading` lasts until the latest load settles. When
// another vault is opened the data is dropped at once and loads wait until that vault's
// indexing has completed (before that the backend still answers from the previous graph);
// `reloadToken` then changes so that a mounted view loads again.
import { batch, createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import type { CommandClient } from "../core/commandClient";
import { serviceContext } from "../core/serviceContext";
import type { GraphData } from "../core/types";
import { errorText } from "../core/errorText";

export type GraphViewMode = "full" | "local";

export interface GraphState {
  data: GraphData | null;
  loading: boolean;
  error: string | null;
  viewMode: GraphViewMode;
  localCenterId: string | null;
  localDepth: number;
  // A vault was opened and its graph is not loaded in the backend yet.
  awaitingIndex: boolean;
}

type GraphCommands = Pick<CommandClient, "getGraphData" | "getSubgraph">;

export function createGraphStore(commands: GraphCommands) {
  // The graph records stay plain objects in a signal: a store would wrap every node and edge
  // in a tracking proxy, which costs seconds on a large vault.
  const [data, setData] = createSignal<GraphData | null>(null, { equals: false });
  const [fields, setFields] = createStore<Omit<GraphState, "data">>({
    loading: false,
    error: null,
    viewMode: "full",
    localCenterId: null,
    localDepth: 2,
    awaitingIndex: false,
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
  };
  const [reloadToken, setReloadToken] = createSignal(0);
  let sequence = 0;

  async function load(request: () => Promise<GraphData>): Promise<void> {
    const mine = ++sequence;
    setFields({ loading: true, error: null });
    try {
      const answer = await request();
      if (mine !== sequence) return;
      batch(() => {
        setData(answer);
        setFields("loading", false);
      });
    } catch (error) {
      if (mine !== sequence) return;
      setFields({ loading: false, error: errorText(error) });
    }
  }

  return {
    state,
    reloadToken,

    loadFullGraph(): Promise<void> {
      if (fields.awaitingIndex) return Promise.resolve();
      setFields("viewMode", "full");
      return load(() => commands.getGraphData());
    },

    loadLocalGraph(centerId: string, depth?: number): Promise<void> {
      if (fields.awaitingIndex) return Promise.resolve();
      const chosen = depth ?? fields.localDepth;
      setFields({ viewMode: "local", localCenterId: centerId, localDepth: chosen });
      return load(() => commands.getSubgraph(centerId, chosen));
    },

    // Another vault is being opened: nothing of the previous one may be drawn again.
    vaultOpening(): void {
      sequence++;
      batch(() => {
        setData(null);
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
}

export type GraphStore = ReturnType<typeof createGraphStore>;

export const GraphStoreContext = serviceContext<GraphStore>("GraphStore");
export const useGraphStore = GraphStoreContext.use;
