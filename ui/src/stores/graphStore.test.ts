import { createRoot } from "solid-js";
import { describe, expect, it, vi } from "vitest";
import { EventBus } from "../core/eventBus";
import type { GraphData } from "../core/types";
import { createGraphStore } from "./graphStore";

// A client whose answers the test releases one by one, in any order.
function deferredClient() {
  const pending: {
    resolve: (data: GraphData) => void;
    reject: (error: string) => void;
    call: string;
  }[] = [];
  const paths: {
    resolve: (path: string[] | null) => void;
    reject: (error: string) => void;
    call: string;
  }[] = [];
  const make = (call: string) =>
    new Promise<GraphData>((resolve, reject) => pending.push({ resolve, reject, call }));
  return {
    pending,
    paths,
    client: {
      getGraphData: () => make("full"),
      getSubgraph: (centerId: string, depth?: number) => make(`local ${centerId} ${depth}`),
      findShortestPath: (fromId: string, toId: string) =>
        new Promise<string[] | null>((resolve, reject) =>
          paths.push({ resolve, reject, call: `${fromId}->${toId}` }),
        ),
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

  it("follows the vault store's announcements on the bus", async () => {
    const { pending, client } = deferredClient();
    const bus = new EventBus();
    const store = createRoot(() => createGraphStore(client, bus));
    void store.loadFullGraph();
    pending[0].resolve(graph("old"));
    await flush();
    bus.emitSync("vault:opening");
    expect(store.state.data).toBeNull();
    expect(store.state.awaitingIndex).toBe(true);
    const token = store.reloadToken();
    bus.emitSync("vault:graph-loaded");
    expect(store.state.awaitingIndex).toBe(false);
    expect(store.reloadToken()).toBe(token + 1);
  });

  it("loads what the chosen mode and depth show around the active note", async () => {
    const { pending, client } = deferredClient();
    const store = createRoot(() => createGraphStore(client));
    store.loadForView(null, false);
    pending[0].resolve(graph("all"));
    await flush();
    // The whole graph is held: only a forced load asks again.
    store.loadForView("a", false);
    store.loadForView("a", true);
    store.setMode("local");
    store.loadForView(null, false);
    store.setDepth(3);
    store.loadForView("a", false);
    store.setMode("full");
    store.loadForView("a", false);
    expect(pending.map((p) => p.call)).toEqual(["full", "full", "local a 3", "full"]);
    store.setMode("local");
    store.resetView();
    expect([store.state.mode, store.state.depth]).toEqual(["full", 2]);
  });

  it("finds a path between two chosen notes and drops what no longer applies", async () => {
    const { pending, paths, client } = deferredClient();
    const store = createRoot(() => createGraphStore(client));
    const ends = () => [store.state.pathStart?.label, store.state.pathEnd?.label];
    expect(store.choosePathNode("a", "A")).toBe(false);

    store.togglePathMode();
    expect(store.choosePathNode("a", "A")).toBe(true);
    expect(store.choosePathNode("a", "A")).toBe(true);
    expect(paths.length).toBe(0);
    store.choosePathNode("c", "C");
    // A click while the answer is awaited changes nothing.
    store.choosePathNode("d", "D");
    expect([store.state.findingPath, ...ends()]).toEqual([true, "A", "C"]);
    paths[0].resolve(["a", "b", "c"]);
    await flush();
    expect([store.state.pathMode, store.state.path, store.state.findingPath]).toEqual([
      "showing",
      ["a", "b", "c"],
      false,
    ]);

    // A failed request clears the path and stays in selection.
    store.togglePathMode();
    store.togglePathMode();
    store.choosePathNode("a", "A");
    store.choosePathNode("b", "B");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    paths[1].reject("no graph");
    await flush();
    expect(error).toHaveBeenCalledWith("Failed to find path:", "no graph");
    error.mockRestore();
    expect([store.state.pathMode, store.state.path, store.state.findingPath]).toEqual([
      "selecting",
      [],
      false,
    ]);

    // An answer that arrives after new data belongs to the old data: the path is gone.
    store.togglePathMode();
    store.togglePathMode();
    store.choosePathNode("a", "A");
    store.choosePathNode("b", "B");
    void store.loadFullGraph();
    pending[0].resolve(graph("new"));
    await flush();
    paths[2].resolve(["a", "b"]);
    await flush();
    expect([store.state.pathMode, store.state.path, ...ends()]).toEqual([
      "off",
      [],
      undefined,
      undefined,
    ]);
  });
});
