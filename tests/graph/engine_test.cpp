/*
 * Tests GraphEngine, a graph of notes whose nodes are keyed by note id and whose edges are kept
 * once per (source, target, relation) triple. Engines are built from fixture helpers, where "a>b"
 * stands for a LinksTo edge from a to b and links with a missing end are dropped; sorted_edges
 * turns the graph data into sorted triples so that comparisons ignore storage order. The tests
 * cover: removing a node, after which the last node moves into the freed index; a one-pass
 * replacement of a note's outgoing edges, which must match removing them and adding each edge; the
 * JSON writer, which must equal dumping the graph data; and load from a FakeSource, which replaces
 * the state or returns the source's error.
 */
#include "graph/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "graph_fixture.hpp"
#include "models/json.hpp"

namespace tessary::graph {
namespace {

using models::EdgeRelation;
using testing::FakeSource;
using testing::load;
using testing::make_edge;
using testing::make_engine;
using testing::make_note;

using EdgeTriple = std::tuple<std::string, std::string, EdgeRelation>;

// Tuples compare by source, then target, then relation, so two engines holding the same edges in a
// different order give equal vectors.
std::vector<EdgeTriple> sorted_edges(const GraphEngine& engine) {
  std::vector<EdgeTriple> edges;
  for (const auto& edge : engine.get_graph_data().edges) {
    edges.emplace_back(edge.source(), edge.target(), edge.relation());
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

// Texts of UUID shape and near misses (wrong separator, one digit short or long, a non-hex letter,
// capitals), plain words and the empty text must all come back unchanged from text() and compare
// equal after copying.
TEST(GraphCompactId, KeepsEveryTextExactly) {
  for (const char* text :
       {"0f1e2d3c-4b5a-4697-8877-66554433ffee", "00000000-0000-0000-0000-000000000000",
        "0F1E2D3C-4B5A-4697-8877-66554433FFEE",  // capitals: kept as text
        "0f1e2d3c-4b5a-4697-8877_66554433ffee", "0f1e2d3c-4b5a-4697-8877-66554433ffe",
        "0f1e2d3c-4b5a-4697-8877-66554433ffeeX", "0f1e2d3c04b5a-4697-8877-66554433ffee", "",
        "first", "g0000000-0000-0000-0000-000000000000"}) {
    const CompactId id(text);
    EXPECT_EQ(id.text(), text);
    const CompactId copy = id;
    EXPECT_EQ(copy, id);
    EXPECT_EQ(copy, text);
  }
  EXPECT_EQ(CompactId().text(), "");
  EXPECT_FALSE(CompactId("first") == CompactId("second"));
}

// Adding an existing id returns the old index and overwrites the title, type and tags rather than
// adding a second node.
TEST(GraphEngine, AddingANoteTwiceRefreshesTheOneNode) {
  GraphEngine engine = GraphEngine::create();
  const Index first = engine.add_node(make_note("a", "Old", models::NoteType::Note, {"x"}));
  const Index second = engine.add_node(make_note("a", "New", models::NoteType::Hub, {"y", "z"}));
  EXPECT_EQ(first, second);
  ASSERT_EQ(engine.node_count(), 1u);
  const auto node = engine.get_graph_data().nodes.at(0);
  EXPECT_EQ(node, (models::GraphNode{"a", "New", "hub", 0, {"y", "z"}}));
}

// update_node with an unknown id creates nothing; index_of then gives an empty optional.
TEST(GraphEngine, UpdateNodeRefreshesOnlyExistingNodes) {
  GraphEngine engine = make_engine({"a"}, {});
  engine.update_node(make_note("missing", "Ghost"));
  EXPECT_EQ(engine.node_count(), 1u);
  EXPECT_FALSE(engine.index_of("missing"));

  engine.update_node(make_note("a", "Renamed", models::NoteType::Concept, {"t"}));
  EXPECT_EQ(engine.get_graph_data().nodes.at(0),
            (models::GraphNode{"a", "Renamed", "concept", 0, {"t"}}));
}

// Only the triple counts. "first" and "second" share a, b, LinksTo, so one is kept; AliasOf
// between the same pair is a separate triple; the self-loop is kept once; edges with a missing end
// are dropped. Four triples remain.
TEST(GraphEngine, AddEdgeIgnoresMissingEndsAndRepeats) {
  GraphEngine engine = make_engine({"a", "b"}, {});
  engine.add_edge(make_edge("a", "missing"));
  engine.add_edge(make_edge("missing", "b"));
  engine.add_edge(make_edge("a", "b", EdgeRelation::LinksTo, "first"));
  engine.add_edge(make_edge("a", "b", EdgeRelation::LinksTo, "second"));  // same triple
  engine.add_edge(make_edge("a", "b", EdgeRelation::AliasOf));
  engine.add_edge(make_edge("b", "a"));
  engine.add_edge(make_edge("a", "a"));
  engine.add_edge(make_edge("a", "a", EdgeRelation::LinksTo, "loop-again"));

  EXPECT_EQ(sorted_edges(engine), (std::vector<EdgeTriple>{{"a", "a", EdgeRelation::LinksTo},
                                                           {"a", "b", EdgeRelation::LinksTo},
                                                           {"a", "b", EdgeRelation::AliasOf},
                                                           {"b", "a", EdgeRelation::LinksTo}}));
  // The first edge of a triple is the one kept.
  const auto& graph = engine.graph();
  // The walk of a's outgoing list starts at the loop edge, the last of a's edges added, whose id
  // make_edge built as "e-a-a".
  EXPECT_EQ(graph.edge(*engine.graph().outgoing(0).begin()).id, "e-a-a");
  bool kept_first = false;
  for (Index e = 0; e < graph.edge_count(); ++e) {
    kept_first = kept_first || graph.edge(e).id == "first";
    EXPECT_NE(graph.edge(e).id, "second");
  }
  EXPECT_TRUE(kept_first);
}

// Nodes start as a=0, b=1, c=2, d=3. Removing b drops a>b and b>c and moves d into index 1.
TEST(GraphEngine, RemovingANodeKeepsEveryOtherNoteOnItsOwnNode) {
  GraphEngine engine = make_engine({"a", "b", "c", "d"}, {"a>b", "b>c", "d>a", "c>d", "d>d"});
  ASSERT_EQ(engine.index_of("d"), 3u);
  engine.remove_node("b");

  EXPECT_FALSE(engine.index_of("b"));
  EXPECT_EQ(engine.index_of("d"), 1u);  // the last node took the freed index
  for (const std::string id : {"a", "c", "d"}) {
    const auto index = engine.index_of(id);
    ASSERT_TRUE(index);
    EXPECT_EQ(engine.graph().node(*index).id, id);
    EXPECT_EQ(engine.graph().node(*index).title, "Title " + id);
  }
  EXPECT_EQ(sorted_edges(engine), (std::vector<EdgeTriple>{{"c", "d", EdgeRelation::LinksTo},
                                                           {"d", "a", EdgeRelation::LinksTo},
                                                           {"d", "d", EdgeRelation::LinksTo}}));
  EXPECT_EQ(engine.get_link_count("a"), 1u);
  EXPECT_EQ(engine.get_link_count("c"), 1u);
  // d has d>a, c>d and the loop d>d; 4 matches counting the loop once as outgoing and once as
  // incoming (1 + 1 + 2).
  EXPECT_EQ(engine.get_link_count("d"), 4u);
  EXPECT_EQ(engine.get_link_count("b"), 0u);

  // The moved node still takes changes and new edges on its own node.
  engine.update_node(make_note("d", "Dee"));
  engine.add_edge(make_edge("a", "d"));
  EXPECT_EQ(engine.graph().node(1).title, "Dee");
  // Adding a>d raises d's count from 4 to 5.
  EXPECT_EQ(engine.get_link_count("d"), 5u);

  engine.remove_node("b");  // already gone: nothing happens
  engine.remove_node("d");  // the last node: nothing moves
  EXPECT_EQ(engine.node_count(), 2u);
  EXPECT_EQ(engine.index_of("c"), 1u);
  // Every edge left after b's removal touched d, so none remains.
  EXPECT_EQ(sorted_edges(engine), std::vector<EdgeTriple>{});
}

// a's outgoing edges here are a>b, a>c, a>d, a>a, a=b and a>e. Removing e also drops d>e and e>a,
// and x>y was never added because neither end exists. What remains is b>a, b>c, c>a and f>a.
TEST(GraphEngine, RemoveEdgesBySourceAfterEdgesWereReordered) {
  GraphEngine engine = make_engine(
      {"a", "b", "c", "d", "e"},
      {"a>b", "b>a", "a>c", "x>y", "c>a", "a>d", "d>e", "e>a", "a>a", "a=b", "b>c", "a>e"});
  // Removing e reorders the edge indices; a's outgoing edges are spread over them.
  engine.add_node(make_note("f"));
  engine.add_edge(make_edge("f", "a"));
  engine.remove_node("e");
  engine.remove_edges_by_source("a");

  EXPECT_TRUE(engine.graph().outgoing(*engine.index_of("a")).empty());
  EXPECT_EQ(sorted_edges(engine), (std::vector<EdgeTriple>{{"b", "a", EdgeRelation::LinksTo},
                                                           {"b", "c", EdgeRelation::LinksTo},
                                                           {"c", "a", EdgeRelation::LinksTo},
                                                           {"f", "a", EdgeRelation::LinksTo}}));
}

// Read order fixes the indices: newest 0, middle 1, oldest 2. oldest>gone points at a missing
// note, so two edges survive a load.
FakeSource three_notes() {
  return FakeSource{
      {make_note("newest"), make_note("middle"), make_note("oldest")},
      {make_edge("newest", "oldest"), make_edge("middle", "newest"), make_edge("oldest", "gone")}};
}

// Replacing a note's outgoing edges in one pass leaves the very graph that removing them and
// adding each edge in order leaves: the same edges at the same indices, the same lists.
TEST(GraphEngine, ReplacingOutgoingEdgesEqualsRemovingThenAddingEach) {
  using models::EdgeRelation;
  const std::vector<std::string> notes = {"A", "B", "C", "D"};
  const std::vector<std::string> links = {"A>B", "A>C", "B>A", "C>A", "A=D", "D>A", "A>A"};
  // The cases are an empty list (a plain removal), a repeat with a new id, every kind of duplicate
  // together with loops and a missing target, and an edge whose source is B rather than A.
  const std::vector<std::vector<models::Edge>> cases = {
      {},
      {make_edge("A", "C"), make_edge("A", "B", EdgeRelation::LinksTo, "again")},
      {make_edge("A", "B"), make_edge("A", "B", EdgeRelation::LinksTo, "repeat"),
       make_edge("A", "B", EdgeRelation::AliasOf), make_edge("A", "A"), make_edge("A", "missing"),
       make_edge("A", "D"), make_edge("A", "A", EdgeRelation::LinksTo, "loop again")},
      {make_edge("B", "C"), make_edge("A", "C")},  // another source goes through add_edge
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    GraphEngine expected = make_engine(notes, links);
    expected.remove_edges_by_source("A");
    for (const models::Edge& edge : cases[i])
      expected.add_edge(edge);
    GraphEngine replaced = make_engine(notes, links);
    replaced.replace_outgoing_edges("A", cases[i]);
    EXPECT_EQ(replaced.get_graph_data(), expected.get_graph_data());
    // Comparing each node's edge-id order in both directions checks the adjacency lists
    // themselves, not only the set of edges.
    for (Index node = 0; node < expected.node_count(); ++node) {
      for (auto direction : {Direction::Outgoing, Direction::Incoming}) {
        const auto walk = [&](const GraphEngine& engine) {
          std::vector<std::string> ids;
          for (Index edge : engine.graph().edges(node, direction))
            ids.push_back(engine.graph().edge(edge).id.text());
          return ids;
        };
        EXPECT_EQ(walk(replaced), walk(expected));
      }
    }
  }
  // A note without a node: nothing happens.
  GraphEngine engine = make_engine(notes, links);
  // The edge's target A exists, but the source has no node, so the graph stays as it was built.
  engine.replace_outgoing_edges("nobody", {make_edge("nobody", "A")});
  EXPECT_EQ(engine.get_graph_data(), make_engine(notes, links).get_graph_data());
}

// remove_node has moved a node and edges into freed indices, and the titles, tags and an id
// contain quotes, backslashes and raw bytes; the writer's output must still equal the dump of an
// owned copy of the graph data, byte for byte.
TEST(GraphEngine, GraphDataJsonIsTheDumpOfTheGraphData) {
  GraphEngine engine = make_engine({"A", "B", "C", "D"}, {"A>B", "B>A", "A=B", "C>C", "D>A"});
  engine.add_node(
      make_note("E", "caf\xc3\xa9 \"quoted\"\n", models::NoteType::Hub, {"tag", "\xff bad", ""}));
  engine.add_edge(make_edge("E", "A"));
  // An id that needs escaping is copied into every edge at its node.
  engine.add_node(make_note("id \"\\\x01 \xe2\x80", "", models::NoteType::Concept));
  engine.add_edge(make_edge("id \"\\\x01 \xe2\x80", "C"));
  engine.add_edge(make_edge("D", "id \"\\\x01 \xe2\x80", models::EdgeRelation::AliasOf));
  engine.remove_node("B");  // moves the last node and edges into freed indices
  auto written = [](const GraphEngine& graph) {
    std::string out;
    graph.write_graph_data_json(out);
    return out;
  };
  EXPECT_EQ(written(engine), models::dump(models::to_json(engine.get_graph_data().owned())));
  // The same must hold for an engine with no nodes and no edges.
  EXPECT_EQ(written(GraphEngine()),
            models::dump(models::to_json(GraphEngine().get_graph_data().owned())));
}

// The stale node and its loop are gone after the load, and nodes take indices in read order.
TEST(GraphEngine, LoadReplacesTheGraphInReadOrder) {
  GraphEngine engine = make_engine({"stale"}, {"stale>stale"});
  FakeSource source = three_notes();
  ASSERT_TRUE(load(engine, source));
  EXPECT_FALSE(engine.index_of("stale"));
  EXPECT_EQ(engine.index_of("newest"), 0u);
  EXPECT_EQ(engine.index_of("oldest"), 2u);
  // An owned copy is kept to compare with the data after the second load; equality shows that a
  // repeated load replaces the graph instead of appending to it.
  const auto once = engine.get_graph_data().owned();
  EXPECT_EQ(once.edges.size(), 2u);  // the edge to a missing note is dropped

  ASSERT_TRUE(load(engine, source));
  EXPECT_EQ(engine.get_graph_data(), once);
}

// When reading edges fails, the source's error text is returned and the three notes already read
// stay as nodes without edges.
TEST(GraphEngine, LoadFailuresReturnTheErrorAndLeaveWhatWasRead) {
  GraphEngine engine = GraphEngine::create();
  FakeSource source = three_notes();
  source.edges_fail = true;
  auto result = load(engine, source);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "edges unreadable");
  EXPECT_EQ(engine.node_count(), 3u);
  EXPECT_EQ(engine.edge_count(), 0u);

  source.notes_fail = true;
  result = load(engine, source);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "notes unreadable");
  // When reading notes fails, the nodes from the previous load are gone too, and the engine is
  // empty.
  EXPECT_EQ(engine.node_count(), 0u);
  EXPECT_FALSE(engine.index_of("newest"));
}

// A note added after a load takes the next index, 3, and has no links.
TEST(GraphEngine, NoteCreatedAfterLoadHasANodeWithoutEdges) {
  GraphEngine engine = GraphEngine::create();
  FakeSource source = three_notes();
  ASSERT_TRUE(load(engine, source));
  engine.add_node(make_note("fresh"));
  EXPECT_EQ(engine.index_of("fresh"), 3u);
  EXPECT_EQ(engine.get_link_count("fresh"), 0u);
}

}  // namespace
}  // namespace tessary::graph
