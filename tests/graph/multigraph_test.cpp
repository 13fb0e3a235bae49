/*
 * Tests an index-based multigraph with int payloads, in which every node keeps an outgoing list
 * and an incoming list of edge indices, newest first. Removing an edge or a node moves the highest
 * index into the hole, so the tests check which entries are renamed and that moved entries keep
 * their places in the lists. A reference graph built from plain vectors repeats the same rules,
 * and a seeded run of 4000 random changes compares the two after every step.
 */
#include "graph/multigraph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tessary::graph {
namespace {

using Graph = Multigraph<int, int>;

// Copies a range into a vector so that the order can be compared.
std::vector<Index> listed(const Graph::EdgeRange& range) {
  return std::vector<Index>(range.begin(), range.end());
}

// Indices are handed out from 0 in insertion order. The self-loop 2 appears in both lists of a, at
// the front of each.
TEST(GraphMultigraph, ListsRunNewestFirstWithParallelEdgesAndSelfLoops) {
  Graph graph;
  const Index a = graph.add_node(10);
  const Index b = graph.add_node(11);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(graph.add_edge(a, b, 100), 0u);
  EXPECT_EQ(graph.add_edge(a, b, 101), 1u);  // parallel edge
  EXPECT_EQ(graph.add_edge(a, a, 102), 2u);  // self-loop
  EXPECT_EQ(graph.add_edge(b, a, 103), 3u);

  EXPECT_EQ(listed(graph.outgoing(a)), (std::vector<Index>{2, 1, 0}));
  EXPECT_EQ(listed(graph.incoming(a)), (std::vector<Index>{3, 2}));
  EXPECT_EQ(listed(graph.outgoing(b)), (std::vector<Index>{3}));
  EXPECT_EQ(listed(graph.incoming(b)), (std::vector<Index>{1, 0}));
  EXPECT_EQ(graph.source(2), a);
  EXPECT_EQ(graph.target(2), a);
  EXPECT_EQ(graph.edge(1), 101);
}

// Removing 1 moves edge 3 into slot 1. It takes the place in each list where 3 stood (the front),
// not where 1 stood, giving 1, 2, 0.
TEST(GraphMultigraph, RemovedEdgeIndexTakenByHighestKeepingListPlaces) {
  Graph graph;
  const Index a = graph.add_node(0);
  const Index b = graph.add_node(1);
  graph.add_edge(a, b, 100);  // 0
  graph.add_edge(a, b, 101);  // 1
  graph.add_edge(a, b, 102);  // 2
  graph.add_edge(a, b, 103);  // 3
  graph.remove_edge(1);
  // Edge 3 moved into index 1 and stays at the front of both lists.
  ASSERT_EQ(graph.edge_count(), 3u);
  EXPECT_EQ(graph.edge(1), 103);
  EXPECT_EQ(graph.source(1), a);
  EXPECT_EQ(graph.target(1), b);
  EXPECT_EQ(listed(graph.outgoing(a)), (std::vector<Index>{1, 2, 0}));
  EXPECT_EQ(listed(graph.incoming(b)), (std::vector<Index>{1, 2, 0}));
  graph.remove_edge(2);  // the last: nothing moves
  EXPECT_EQ(listed(graph.outgoing(a)), (std::vector<Index>{1, 0}));
}

// Removing node 1 drops edges 100 and 101. Node 3 moves into index 1, so edges 102, 103 and 104
// are renamed. Its self-loop counts once in each list: outgoing holds 102 and 104, incoming holds
// 103 and 104.
TEST(GraphMultigraph, RemovedNodeTakesItsEdgesAndHighestNodeMovesIn) {
  Graph graph;
  for (int i = 0; i < 4; ++i) {
    graph.add_node(i);
  }
  graph.add_edge(1, 1, 100);  // self-loop of the removed node
  graph.add_edge(0, 1, 101);
  graph.add_edge(3, 0, 102);
  graph.add_edge(2, 3, 103);
  graph.add_edge(3, 3, 104);  // self-loop of the node that moves
  graph.remove_node(1);

  ASSERT_EQ(graph.node_count(), 3u);
  ASSERT_EQ(graph.edge_count(), 3u);
  EXPECT_EQ(graph.node(1), 3);
  // Every edge of the moved node now names index 1; payloads and ends are otherwise kept.
  std::vector<std::tuple<int, int, int>> edges;
  for (Index e = 0; e < graph.edge_count(); ++e) {
    edges.emplace_back(graph.node(graph.source(e)), graph.node(graph.target(e)), graph.edge(e));
  }
  std::sort(edges.begin(), edges.end());
  EXPECT_EQ(edges, (std::vector<std::tuple<int, int, int>>{{2, 3, 103}, {3, 0, 102}, {3, 3, 104}}));
  EXPECT_EQ(listed(graph.outgoing(1)).size(), 2u);
  EXPECT_EQ(listed(graph.incoming(1)).size(), 2u);

  graph.clear();
  EXPECT_EQ(graph.node_count(), 0u);
  EXPECT_EQ(graph.edge_count(), 0u);
}

// The same semantics kept with plain vectors, to check the linked lists against.
struct ReferenceGraph {
  struct EdgeRecord {
    Index source;
    Index target;
    int data;
  };
  // out[n] and in[n] hold edge indices, newest first.
  std::vector<int> nodes;
  std::vector<EdgeRecord> edges;
  std::vector<std::vector<Index>> out;
  std::vector<std::vector<Index>> in;

  void add_node(int data) {
    nodes.push_back(data);
    out.emplace_back();
    in.emplace_back();
  }
  // Inserting at the front keeps each list newest first.
  void add_edge(Index s, Index t, int data) {
    const auto index = static_cast<Index>(edges.size());
    edges.push_back({s, t, data});
    out[s].insert(out[s].begin(), index);
    in[t].insert(in[t].begin(), index);
  }
  // Renames in place so that the entry keeps its position; the old index must be present.
  static void replace(std::vector<Index>& list, Index from, Index to) {
    *std::find(list.begin(), list.end(), from) = to;
  }
  // e is erased from its lists first, so that when e and the last edge share a list, renaming the
  // last to e leaves one entry at the last edge's place. When e is the last edge, only the pop is
  // needed.
  void remove_edge(Index e) {
    std::erase(out[edges[e].source], e);
    std::erase(in[edges[e].target], e);
    const auto last = static_cast<Index>(edges.size() - 1);
    if (e != last) {
      edges[e] = edges[last];
      replace(out[edges[e].source], last, e);
      replace(in[edges[e].target], last, e);
    }
    edges.pop_back();
  }
  // The front is read again after every removal because a removal can rename the remaining
  // entries. A self-loop leaves both lists with the outgoing pass, so the incoming pass never
  // meets it.
  void remove_node(Index n) {
    while (!out[n].empty()) {
      remove_edge(out[n].front());
    }
    while (!in[n].empty()) {
      remove_edge(in[n].front());
    }
    // The last node's payload and lists move into n, and each of its edges is renamed; a self-loop
    // is in both lists, so both its ends become n.
    const auto last = static_cast<Index>(nodes.size() - 1);
    if (n != last) {
      nodes[n] = nodes[last];
      out[n] = out[last];
      in[n] = in[last];
      for (Index e : out[n]) {
        edges[e].source = n;
      }
      for (Index e : in[n]) {
        edges[e].target = n;
      }
    }
    nodes.pop_back();
    out.pop_back();
    in.pop_back();
  }
};

// Compares payloads, the order of both lists, degrees, and each edge's ends and payload.
void expect_same(const Graph& graph, const ReferenceGraph& reference) {
  ASSERT_EQ(graph.node_count(), reference.nodes.size());
  ASSERT_EQ(graph.edge_count(), reference.edges.size());
  for (Index n = 0; n < graph.node_count(); ++n) {
    ASSERT_EQ(graph.node(n), reference.nodes[n]);
    ASSERT_EQ(listed(graph.outgoing(n)), reference.out[n]) << "outgoing of " << n;
    ASSERT_EQ(listed(graph.incoming(n)), reference.in[n]) << "incoming of " << n;
    ASSERT_EQ(graph.degree(n, Direction::Outgoing), reference.out[n].size());
    ASSERT_EQ(graph.degree(n, Direction::Incoming), reference.in[n].size());
  }
  for (Index e = 0; e < graph.edge_count(); ++e) {
    ASSERT_EQ(graph.source(e), reference.edges[e].source);
    ASSERT_EQ(graph.target(e), reference.edges[e].target);
    ASSERT_EQ(graph.edge(e), reference.edges[e].data);
  }
}

// With op from 0 to 9: 0 and 1 add a node, as does any op while the graph has no nodes; 2 to 6 add
// an edge; 7 and 8 remove an edge, or a node when no edge exists; 9 removes a node.
TEST(GraphMultigraph, RandomChangesMatchReferenceLists) {
  std::mt19937 random(12345);
  Graph graph;
  ReferenceGraph reference;
  int payload = 0;
  for (int step = 0; step < 4000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(random);
    const std::size_t nodes = graph.node_count();
    const std::size_t edges = graph.edge_count();
    if (op < 2 || nodes == 0) {
      graph.add_node(payload);
      reference.add_node(payload);
    } else if (op < 7) {
      std::uniform_int_distribution<Index> pick(0, static_cast<Index>(nodes - 1));
      // Few nodes, so parallel edges and self-loops come up often.
      const Index s = pick(random);
      const Index t = pick(random);
      graph.add_edge(s, t, payload);
      reference.add_edge(s, t, payload);
    } else if (op < 9 && edges > 0) {
      const Index e =
          std::uniform_int_distribution<Index>(0, static_cast<Index>(edges - 1))(random);
      graph.remove_edge(e);
      reference.remove_edge(e);
    } else if (nodes > 0) {
      const Index n =
          std::uniform_int_distribution<Index>(0, static_cast<Index>(nodes - 1))(random);
      graph.remove_node(n);
      reference.remove_node(n);
    }
    // Incremented every step, so each payload differs from all earlier ones and a misplaced
    // payload shows up.
    ++payload;
    ASSERT_NO_FATAL_FAILURE(expect_same(graph, reference)) << "after step " << step;
  }
}

}  // namespace
}  // namespace tessary::graph
