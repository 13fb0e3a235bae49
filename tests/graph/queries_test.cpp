/*
 * Tests the graph engine's read queries: whole-graph data, subgraphs around a note, neighbours,
 * link counts and shortest paths. Most tests build an engine with the fixture's make_engine from
 * link texts in the form edge_texts writes, then compare answers through node_ids and edge_texts.
 * Shortest paths are checked two ways: against hand traces of the walk order, and against
 * plain_walk_path on seeded random graphs. plain_walk_path is a separate breadth-first walk over
 * the engine's own adjacency lists. A last test runs four reader threads over one const engine and
 * expects the answers a single-threaded pass gave.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graph/engine.hpp"
#include "graph_fixture.hpp"

namespace tessary::graph {
namespace {

using models::EdgeRelation;
using testing::make_edge;
using testing::make_engine;
using testing::make_note;
using Ids = std::vector<std::string>;

// Sorting a copy lets node lists be compared without depending on the order the engine returns
// nodes in.
Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Node ids are sorted, while edge_texts keeps the engine's order, so edge order is part of what
// the tests check.
Ids node_ids(const models::GraphData& data) {
  Ids ids;
  for (const auto& node : data.nodes) {
    ids.push_back(node.id);
  }
  return sorted(ids);
}

std::vector<std::string> edge_texts(const models::GraphData& data) {
  std::vector<std::string> texts;
  for (const auto& edge : data.edges) {
    // Any relation other than LinksTo is written with "=", so a links-to edge from b to a reads
    // "b>a" and an alias edge from a to b reads "a=b".
    texts.push_back(edge.source + (edge.relation == EdgeRelation::LinksTo ? ">" : "=") +
                    edge.target);
  }
  return texts;
}

TEST(GraphQueries, EmptyGraphAnswersEmpty) {
  // With no notes, every query on an unknown id answers empty, zero or nullopt rather than
  // failing. Even a path from "a" to itself is nullopt, because "a" is not a node.
  const GraphEngine engine = GraphEngine::create();
  EXPECT_EQ(engine.get_graph_data(), models::GraphData{});
  EXPECT_EQ(engine.get_subgraph("a", 3), models::GraphData{});
  EXPECT_TRUE(engine.get_neighbors("a").empty());
  EXPECT_EQ(engine.get_link_count("a"), 0u);
  EXPECT_EQ(engine.shortest_path("a", "a"), std::nullopt);
}

TEST(GraphQueries, GraphDataListsNodesAndEdgesInIndexOrder) {
  GraphEngine engine = GraphEngine::create();
  engine.add_node(make_note("a", "Alpha", models::NoteType::Project, {"work"}));
  engine.add_node(make_note("b", "Beta"));
  engine.add_edge(make_edge("b", "a"));
  engine.add_edge(make_edge("a", "b", EdgeRelation::AliasOf));
  const auto data = engine.get_graph_data().owned();
  ASSERT_EQ(data.nodes.size(), 2u);
  // Each link count is 2 because edges in both directions count: a is the target of b>a and the
  // source of a=b. The note type is written as lowercase text, and make_note defaults to "note"
  // with no domains.
  EXPECT_EQ(data.nodes[0], (models::GraphNode{"a", "Alpha", "project", 2, {"work"}}));
  EXPECT_EQ(data.nodes[1], (models::GraphNode{"b", "Beta", "note", 2, {}}));
  // Edges come back in the order they were added, not sorted by source.
  EXPECT_EQ(edge_texts(data), (Ids{"b>a", "a=b"}));
}

TEST(GraphQueries, SelfLoopCountsTwiceAndIsItsOwnNeighbour) {
  const GraphEngine engine = make_engine({"a", "other"}, {"a>a"});
  // A self-loop is both an outgoing and an incoming edge of a, so it adds 2 to the count.
  EXPECT_EQ(engine.get_link_count("a"), 2u);
  EXPECT_EQ(engine.get_neighbors("a"), Ids{"a"});
  // Depth 0 keeps only the start, yet its self-loop joins two inner nodes and so is listed.
  const auto around = engine.get_subgraph("a", 0);
  EXPECT_EQ(node_ids(around), Ids{"a"});
  EXPECT_EQ(edge_texts(around), Ids{"a>a"});
}

TEST(GraphQueries, NeighbourJoinedBothWaysIsListedOnce) {
  const GraphEngine engine = make_engine({"a", "b"}, {"a>b", "b>a", "a=b"});
  // Three edges touch a and each adds 1, but b appears only once among the neighbours.
  EXPECT_EQ(engine.get_link_count("a"), 3u);
  EXPECT_EQ(engine.get_neighbors("a"), Ids{"b"});
  EXPECT_TRUE(engine.get_neighbors("missing").empty());
}

TEST(GraphQueries, SubgraphReachesEitherDirectionAndListsEveryInnerEdge) {
  struct Case {
    Ids links;
    std::size_t depth;
    Ids nodes;
    Ids edges;
  };
  // The fourth case stops at depth 2 before reaching d. The last case reaches d from a only by
  // following incoming edges three times. Edges keep insertion order in every expected list.
  const std::vector<Case> cases = {
      // C is reached through its edge into A.
      {{"a>b", "b>c", "c>a"}, 1, {"a", "b", "c"}, {"a>b", "b>c", "c>a"}},
      // b>c joins two outer nodes: listed although the walk did not follow it.
      {{"a>b", "a>c", "b>c", "c>d"}, 1, {"a", "b", "c"}, {"a>b", "a>c", "b>c"}},
      {{"a>b", "b>c", "c>d"}, 0, {"a"}, {}},
      {{"a>b", "b>c", "c>d"}, 2, {"a", "b", "c"}, {"a>b", "b>c"}},
      {{"d>c", "c>b", "b>a"}, 100, {"a", "b", "c", "d"}, {"d>c", "c>b", "b>a"}},
  };
  for (const auto& c : cases) {
    const GraphEngine engine = make_engine({"a", "b", "c", "d"}, c.links);
    const auto around = engine.get_subgraph("a", c.depth);
    EXPECT_EQ(node_ids(around), c.nodes) << "depth " << c.depth;
    EXPECT_EQ(edge_texts(around), c.edges) << "depth " << c.depth;
  }
  // A start id that is not a node gives empty data, not an error.
  EXPECT_EQ(make_engine({"a"}, {}).get_subgraph("missing", 2), models::GraphData{});
}

TEST(GraphQueries, SubgraphNodesCarryWholeGraphLinkCounts) {
  const GraphEngine engine = make_engine({"a", "b", "c", "d"}, {"a>b", "b>c", "b>d", "d>b"});
  const auto around = engine.get_subgraph("a", 1);
  ASSERT_EQ(node_ids(around), (Ids{"a", "b"}));
  for (const auto& node : around.nodes) {
    // Link counts are whole-graph counts. b touches a>b, b>c, b>d and d>b, so it scores 4,
    // although only a>b lies inside the depth-1 subgraph.
    EXPECT_EQ(node.link_count, node.id == "b" ? 4 : 1);
  }
}

TEST(GraphQueries, ShortestPathIgnoresDirectionAndStaysInItsComponent) {
  const GraphEngine engine = make_engine({"a", "b", "c", "x", "y"}, {"a>b", "c>b", "x>y"});
  // a>b is followed forward and c>b backward, so a and c connect through b.
  EXPECT_EQ(engine.shortest_path("a", "c"), (Ids{"a", "b", "c"}));
  EXPECT_EQ(engine.shortest_path("c", "a"), (Ids{"c", "b", "a"}));
  EXPECT_EQ(engine.shortest_path("b", "b"), Ids{"b"});
  // x and y form their own component, so no path exists; an unknown id at either end also gives
  // nullopt.
  EXPECT_EQ(engine.shortest_path("a", "x"), std::nullopt);
  EXPECT_EQ(engine.shortest_path("a", "missing"), std::nullopt);
  EXPECT_EQ(engine.shortest_path("missing", "a"), std::nullopt);
}

// Among equally short paths the walk order decides: outgoing targets before incoming
// sources, and within each list the most recently added edge first.
TEST(GraphQueries, WalkOrderDecidesWhichShortestPathIsFound) {
  struct Case {
    const char* why;
    Ids links;
    std::string from;
    std::string to;
    Ids path;
  };
  // Trace of "outgoing before incoming": from a, the outgoing target c is queued before the
  // incoming source b, so c expands first and reaches d, giving a, c, d. In "end reached by its
  // newest incoming edge", d has no outgoing edges and c>d is newer than b>d. So c is queued first
  // and reaches a through a>c.
  const std::vector<Case> cases = {
      {"newest outgoing first", {"a>b", "a>c", "b>d", "c>d"}, "a", "d", {"a", "c", "d"}},
      {"newest outgoing first, swapped", {"a>c", "a>b", "b>d", "c>d"}, "a", "d", {"a", "b", "d"}},
      {"outgoing before incoming", {"b>a", "a>c", "b>d", "c>d"}, "a", "d", {"a", "c", "d"}},
      {"incoming, newest first", {"b>a", "c>a", "b>d", "c>d"}, "a", "d", {"a", "c", "d"}},
      {"incoming, newest first, swapped", {"c>a", "b>a", "b>d", "c>d"}, "a", "d", {"a", "b", "d"}},
      {"end reached by its newest incoming edge",
       {"a>b", "a>c", "b>d", "c>d"},
       "d",
       "a",
       {"d", "c", "a"}},
      {"second hop follows the first hop's order",
       {"a>b", "a>c", "c>d", "b>d"},
       "a",
       "d",
       {"a", "c", "d"}},
  };
  for (const auto& c : cases) {
    const GraphEngine engine = make_engine({"a", "b", "c", "d"}, c.links);
    EXPECT_EQ(engine.shortest_path(c.from, c.to), c.path) << c.why;
  }
}

TEST(GraphQueries, WalkOrderSurvivesEdgeReordering) {
  // Removing x moves the highest edges and node d into freed indices; list order must not
  // change.
  GraphEngine engine = make_engine({"x", "a", "b", "c", "d"},
                                   {"x>a", "a>b", "x>b", "a>c", "x>c", "b>d", "c>d", "d>x"});
  // After removing x, only a>b, a>c, b>d and c>d remain; a>c is a's newest outgoing edge, so c is
  // tried first.
  engine.remove_node("x");
  EXPECT_EQ(engine.shortest_path("a", "d"), (Ids{"a", "c", "d"}));
  // Dropping c's outgoing edges removes c>d, leaving a, b, d as the only shortest path.
  engine.remove_edges_by_source("c");
  EXPECT_EQ(engine.shortest_path("a", "d"), (Ids{"a", "b", "d"}));
}

// The path a plain breadth-first walk from the start finds, stopping when the end leaves
// the queue: the path the engine must answer.
std::optional<Ids> plain_walk_path(const GraphEngine& engine, const std::string& from,
                                   const std::string& to) {
  // Reads the engine's graph and index lookup directly, so the walk follows the same adjacency
  // lists in the order the graph gives them.
  const auto& graph = engine.graph();
  const auto start = engine.index_of(from);
  const auto end = engine.index_of(to);
  if (!start || !end) {
    return std::nullopt;
  }
  // parent holds the node each reached node was first reached from, and kNoIndex marks the start.
  // Both vectors are sized by node_count, so every index the graph returns is taken to be below
  // it.
  std::vector<Index> parent(graph.node_count(), kNoIndex);
  std::vector<bool> seen(graph.node_count(), false);
  std::vector<Index> queue{*start};
  // Nodes are marked seen when queued, so the first node to reach another becomes its parent and
  // no node is queued twice.
  seen[*start] = true;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Index current = queue[head];
    // When start equals end this returns at once, with a path holding just the start.
    if (current == *end) {
      Ids path;
      // Following parents from the end gives the path backwards; inserting at the front turns it
      // round.
      for (Index node = *end; node != kNoIndex; node = parent[node]) {
        path.insert(path.begin(), graph.node(node).id);
      }
      return path;
    }
    // Outgoing targets are gathered before incoming sources, the order the engine's walk is
    // expected to use.
    std::vector<Index> next;
    for (Index edge : graph.outgoing(current)) {
      next.push_back(graph.target(edge));
    }
    for (Index edge : graph.incoming(current)) {
      next.push_back(graph.source(edge));
    }
    for (Index node : next) {
      if (!seen[node]) {
        seen[node] = true;
        parent[node] = current;
        queue.push_back(node);
      }
    }
  }
  // The queue ran out without reaching the end, so the two ends lie in different components.
  return std::nullopt;
}

TEST(GraphQueries, ShortestPathIsThePlainWalksPathOnRandomGraphs) {
  // A fixed seed makes every round's graph and queries repeat on each run.
  std::mt19937 random(99);
  for (int round = 0; round < 60; ++round) {
    const int notes = std::uniform_int_distribution<int>(2, 300)(random);
    // Up to twice as many edges as notes. Both ends are picked independently, so self-loops and
    // repeated edges occur.
    const int links = std::uniform_int_distribution<int>(0, notes * 2)(random);
    Ids ids;
    for (int i = 0; i < notes; ++i) {
      ids.push_back("n" + std::to_string(i));
    }
    GraphEngine engine = make_engine(ids, {});
    std::uniform_int_distribution<int> pick(0, notes - 1);
    for (int i = 0; i < links; ++i) {
      // Every fourth edge, where i % 4 is 0, is an alias edge; the rest are links.
      engine.add_edge(make_edge(ids[pick(random)], ids[pick(random)],
                                i % 4 ? EdgeRelation::LinksTo : EdgeRelation::AliasOf));
    }
    // Scramble the indices a little, as deletions do.
    engine.remove_node(ids[pick(random)]);
    // Queries may still name the removed note, and both answers must then agree.
    engine.remove_edges_by_source(ids[pick(random)]);
    for (int query = 0; query < 40; ++query) {
      const auto& from = ids[pick(random)];
      const auto& to = ids[pick(random)];
      // ASSERT stops at the first disagreement, and the message names the round and both ends.
      ASSERT_EQ(engine.shortest_path(from, to), plain_walk_path(engine, from, to))
          << "round " << round << ": " << from << " to " << to;
    }
  }
}

TEST(GraphQueries, ConcurrentReadersGetTheSameAnswers) {
  Ids ids;
  Ids links;
  for (int i = 0; i < 300; ++i) {
    ids.push_back("n" + std::to_string(i));
    // Each note links to two others by fixed formulas, e.g. n1 to n10 and n18, giving 600 edges
    // with no randomness.
    links.push_back(ids[i] + ">n" + std::to_string((i * 7 + 3) % 300));
    links.push_back(ids[i] + ">n" + std::to_string((i * 13 + 5) % 300));
  }
  const GraphEngine engine = make_engine(ids, links);
  std::vector<std::optional<Ids>> expected;
  // Expected answers are computed on one thread before any reader starts.
  for (int i = 0; i < 300; ++i) {
    expected.push_back(engine.shortest_path(ids[i], ids[(i * 31) % 300]));
  }
  // Each thread adds only to its own slot, so the counters need no locking.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    // Everything is captured by reference except t, which each thread takes its own copy of.
    readers.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 300; ++i) {
          // A true comparison adds 1, so each slot counts mismatches.
          mismatches[t] += engine.shortest_path(ids[i], ids[(i * 31) % 300]) != expected[i];
        }
        // get_statistics runs between rounds so that another read operation overlaps the path
        // queries of other threads; its result is not checked.
        engine.get_statistics();
      }
    });
  }
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tessary::graph
