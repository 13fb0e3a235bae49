import { createRoot } from "solid-js";
import { describe, expect, it } from "vitest";
import type { GraphData } from "../../core/types";
import { createGraphStore } from "./graphStore";

// A client whose answers the test releases one by one, in any order.
function deferredClient() {
  const pending: {
    resolve: (data: GraphData) => void;
    reject: (error: string) => void;
    call: string;
  }[] = [];
  const make = (call: string) =>
    new Promise<GraphData>((resolve, reject) => pending.push({ resolve, reject, call }));
  return {
    pending,
    client: {
      getGraphData: () => make("full"),
      getSubgraph: (centerId: string, depth?: number) => make(`local ${centerId} ${depth}`),
    },
  };
}

const graph = (id: string): GraphData => ({
  nodes: [{ id, label: id, noteType: "note", linkCount: 0, domains: [] }],
  edges: [],
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("GraphStore", () => {
  it("applies only the latest load and stays loading until it settles", async () => {
    const { pending, client } = deferredClient();
    const store = createRoot(() => createGraphStore(client));
    void store.loadFullGraph();
    void store.loadLocalGraph("n1", 3);
    expect(pending.map((p) => p.call)).toEqual(["full", "local n1 3"]);
    pending[1].resolve(graph("local"));
    await flush();
    pending[0].resolve(graph("stale"));
    await flush();
    expect(store.state.data?.nodes[0].id).toBe("local");
    expect([store.state.viewMode, store.state.localCenterId, store.state.localDepth]).toEqual([
      "local",
      "n1",
      3,
    ]);

    void store.loadFullGraph();
    void store.loadFullGraph();
    pending[2].resolve(graph("older"));
    await flush();
    expect(store.state.loading).toBe(true);
    pending[3].reject("Graph failed");
    await flush();
    expect([store.state.loading, store.state.error, store.state.data?.nodes[0].id]).toEqual([
      false,
      "Graph failed",
      "local",
    ]);
  });

  it("uses the last depth when none is given", async () => {
    const { pending, client } = deferredClient();
    const store = createRoot(() => createGraphStore(client));
    void store.loadLocalGraph("a", 1);
    void store.loadLocalGraph("b");
    expect(pending.map((p) => p.call)).toEqual(["local a 1", "local b 1"]);
  });

  it("drops the data of an earlier vault and loads again only after indexing completes", async () => {
    const { pending, client } = deferredClient();
    const store = createRoot(() => createGraphStore(client));
    void store.loadFullGraph();
    pending[0].resolve(graph("old"));
    await flush();
    void store.loadFullGraph();
    store.vaultOpening();
    pending[1].resolve(graph("old-late"));
    await flush();
    expect(store.state.data).toBeNull();
    void store.loadFullGraph();
    expect(pending.length).toBe(2);
    const token = store.reloadToken();
    store.indexingCompleted();
    expect(store.reloadToken()).toBe(token + 1);
    void store.loadFullGraph();
    pending[2].resolve(graph("new"));
    await flush();
    expect(store.state.data?.nodes[0].id).toBe("new");
  });
});
