// A long random run of changes and loads, checked after every step against a plain model:
// a map of notes and a map of (source, target, relation) to the edge id kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graph/engine.hpp"
#include "graph_fixture.hpp"

namespace tessary::graph {
namespace {

using models::EdgeRelation;
using testing::FakeSource;
using testing::load;
using testing::make_edge;
using testing::make_note;

using Triple = std::tuple<std::string, std::string, EdgeRelation>;

// Plain model of what the engine should hold. Edges are keyed by (source, target, relation), so
// two edges with the same three can never both be kept, and the id stored is the one the engine
// must report.
struct Model {
  std::map<std::string, std::string> titles;  // id -> title
  std::map<Triple, std::string> edges;        // (source, target, relation) -> edge id

  // Adding an id that is already present just overwrites its title, so a repeated add acts like an
  // update here.
  void add_node(const models::Note& note) { titles[note.id] = note.title; }
  // Unknown ids are ignored rather than added.
  void update_node(const models::Note& note) {
    if (titles.contains(note.id)) {
      titles[note.id] = note.title;
    }
  }
  // An edge is kept only when both ends are present, and try_emplace keeps the first id for a
  // repeated triple: adding e5 and then e9, both n1>n2 links_to, leaves e5.
  void add_edge(const models::Edge& edge) {
    if (titles.contains(edge.source_id) && titles.contains(edge.target_id)) {
      edges.try_emplace({edge.source_id, edge.target_id, edge.relation}, edge.id);
    }
  }
  // Every edge that touches the id is dropped, whether it leaves, enters or loops on it.
  void remove_node(const std::string& id) {
    titles.erase(id);
    std::erase_if(edges, [&](const auto& entry) {
      return std::get<0>(entry.first) == id || std::get<1>(entry.first) == id;
    });
  }
  // Only edges leaving the id go; the note and the edges that enter it stay.
  void remove_edges_by_source(const std::string& id) {
    std::erase_if(edges, [&](const auto& entry) { return std::get<0>(entry.first) == id; });
  }
  // Both ends are counted, so a self-loop n1>n1 adds 1 + 1 = 2 to the degree of n1.
  std::uint32_t degree(const std::string& id) const {
    std::uint32_t count = 0;
    for (const auto& [triple, edge_id] : edges) {
      count += (std::get<0>(triple) == id) + (std::get<1>(triple) == id);
    }
    return count;
  }
  // Direction is ignored, and a self-loop puts the id into its own set.
  std::set<std::string> neighbors(const std::string& id) const {
    std::set<std::string> found;
    for (const auto& [triple, edge_id] : edges) {
      if (std::get<0>(triple) == id) {
        found.insert(std::get<1>(triple));
      }
      if (std::get<1>(triple) == id) {
        found.insert(std::get<0>(triple));
      }
    }
    return found;
  }
  // Fewest edges from start to end ignoring direction, or -1.
  int distance(const std::string& start, const std::string& end) const {
    // Breadth-first search, so the first time a node is seen its distance is final. When start
    // equals end the loop returns 0 at once, even with no self-loop.
    std::map<std::string, int> seen{{start, 0}};
    std::deque<std::string> queue{start};
    while (!queue.empty()) {
      const std::string current = queue.front();
      queue.pop_front();
      if (current == end) {
        return seen[current];
      }
      for (const auto& next : neighbors(current)) {
        if (seen.emplace(next, seen[current] + 1).second) {
          queue.push_back(next);
        }
      }
    }
    return -1;
  }
};

// Checks the engine against the model: node count, the id-to-index map, titles, the exact edge set
// with ids, then degree and neighbours for each pool id, one random subgraph and three random
// shortest paths. It draws from the same generator as the run, so the whole run stays fixed by its
// seed.
void expect_matches(const GraphEngine& engine, const Model& model, std::mt19937& random,
                    const std::vector<std::string>& pool) {
  const auto& graph = engine.graph();
  ASSERT_EQ(engine.node_count(), model.titles.size());
  // Every node's id maps back to that node, so with equal counts the map is a bijection.
  for (Index node = 0; node < graph.node_count(); ++node) {
    const auto& data = graph.node(node);
    ASSERT_EQ(engine.index_of(data.id), node) << data.id;
    ASSERT_TRUE(model.titles.contains(data.id)) << data.id;
    ASSERT_EQ(data.title, model.titles.at(data.id));
  }
  // Pool ids that are absent must have no index, which catches entries left behind by a removal.
  for (const std::string& id : pool) {
    ASSERT_EQ(engine.index_of(id).has_value(), model.titles.contains(id)) << id;
  }
  // Rebuilt from the engine's own edges. A second edge with the same triple fails the emplace, and
  // the map comparison also checks that the engine kept the earlier edge id.
  std::map<Triple, std::string> edges;
  for (Index edge = 0; edge < graph.edge_count(); ++edge) {
    ASSERT_LT(graph.source(edge), graph.node_count());
    ASSERT_LT(graph.target(edge), graph.node_count());
    const Triple triple{graph.node(graph.source(edge)).id, graph.node(graph.target(edge)).id,
                        graph.edge(edge).relation};
    ASSERT_TRUE(edges.emplace(triple, graph.edge(edge).id.text()).second) << "duplicate edge";
  }
  ASSERT_EQ(edges, model.edges);

  // The set comparison checks which neighbours are listed and the size check forbids any neighbour
  // being listed twice.
  for (const auto& id : pool) {
    ASSERT_EQ(engine.get_link_count(id), model.degree(id)) << id;
    const auto neighbors = engine.get_neighbors(id);
    ASSERT_EQ(std::set<std::string>(neighbors.begin(), neighbors.end()), model.neighbors(id));
    ASSERT_EQ(neighbors.size(), model.neighbors(id).size()) << "repeated neighbour of " << id;
  }
  // Both picks run over 0..13; depth is taken modulo 4, giving 0 to 3.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  const std::string& centre = pool[pick(random)];
  const std::size_t depth = pick(random) % 4;
  std::set<std::string> within;
  // A centre that is not present leaves the expected set empty.
  if (model.titles.contains(centre)) {
    for (const auto& [id, title] : model.titles) {
      const int distance = model.distance(centre, id);
      if (distance >= 0 && static_cast<std::size_t>(distance) <= depth) {
        within.insert(id);
      }
    }
  }
  const auto around = engine.get_subgraph(centre, depth);
  std::set<std::string> around_ids;
  for (const auto& node : around.nodes) {
    ASSERT_TRUE(around_ids.insert(node.id).second) << "node listed twice";
  }
  ASSERT_EQ(around_ids, within) << centre << " at depth " << depth;
  // Expected edges are the engine's full edge list filtered to those with both ends in the set,
  // compared in order, so the subgraph must keep that list's order.
  std::vector<models::GraphEdge> inner;
  for (const auto& edge : engine.get_graph_data().owned().edges) {
    if (within.contains(edge.source) && within.contains(edge.target)) {
      inner.push_back(edge);
    }
  }
  ASSERT_EQ(around.edges, inner) << centre << " at depth " << depth;

  for (int i = 0; i < 3; ++i) {
    const std::string& start = pool[pick(random)];
    const std::string& end = pool[pick(random)];
    const auto path = engine.shortest_path(start, end);
    // No path is expected when either end is absent or unreachable. Otherwise the path holds
    // distance + 1 ids: for start equal to end it is the single id.
    const int distance = model.titles.contains(start) && model.titles.contains(end)
                             ? model.distance(start, end)
                             : -1;
    if (distance < 0) {
      ASSERT_FALSE(path) << start << " to " << end;
      continue;
    }
    ASSERT_TRUE(path) << start << " to " << end;
    ASSERT_EQ(path->size(), static_cast<std::size_t>(distance) + 1);
    ASSERT_EQ(path->front(), start);
    ASSERT_EQ(path->back(), end);
    // Each consecutive pair must be joined by an edge in either direction; with the length check
    // this makes it a shortest path.
    for (std::size_t step = 1; step < path->size(); ++step) {
      ASSERT_TRUE(model.neighbors((*path)[step - 1]).contains((*path)[step]));
    }
  }
}

// Operation odds out of 100: add note 20, update 10, add edge 40, remove note 12, remove edges by
// source 15, reload 3, and one reload in those three has its edge read fail.
TEST(GraphInvariants, RandomChangesMatchPlainModel) {
  std::mt19937 random(2024);
  // A small pool of ids (a few never added) makes repeats, self-loops and misses common.
  std::vector<std::string> pool;
  for (int i = 0; i < 14; ++i) {
    pool.push_back("n" + std::to_string(i));
  }
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> coin(0, 1);
  const auto random_note = [&] {
    return make_note(pool[pick(random)], "t" + std::to_string(random() % 1000));
  };
  // Edge ids come from the step number, so each id added between reloads is distinct. Reload edges
  // use step * 100 + i.
  const auto random_edge = [&](int serial) {
    return make_edge(pool[pick(random)], pool[pick(random)],
                     coin(random) ? EdgeRelation::LinksTo : EdgeRelation::AliasOf,
                     "e" + std::to_string(serial));
  };

  GraphEngine engine = GraphEngine::create();
  Model model;
  for (int step = 0; step < 3000; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 99)(random);
    if (op < 20) {
      const auto note = random_note();
      engine.add_node(note);
      model.add_node(note);
    } else if (op < 30) {
      const auto note = random_note();
      engine.update_node(note);
      model.update_node(note);
    } else if (op < 70) {
      const auto edge = random_edge(step);
      engine.add_edge(edge);
      model.add_edge(edge);
    } else if (op < 82) {
      const auto& id = pool[pick(random)];
      engine.remove_node(id);
      model.remove_node(id);
    } else if (op < 97) {
      const auto& id = pool[pick(random)];
      engine.remove_edges_by_source(id);
      model.remove_edges_by_source(id);
    } else {
      // A reload replaces the whole graph, so the model is rebuilt from the source rather than
      // changed.
      FakeSource source;
      // A database holds each note id once.
      std::vector<std::string> ids = pool;
      std::shuffle(ids.begin(), ids.end(), random);
      // The first 8 of the shuffled pool, so the notes are distinct and the other 6 ids are absent
      // after the load.
      for (std::size_t i = 0; i < 8; ++i) {
        source.notes.push_back(make_note(ids[i], "t" + std::to_string(random() % 1000)));
      }
      for (int i = 0; i < 20; ++i) {
        source.edges.push_back(random_edge(step * 100 + i));
      }
      // Only op 99 makes the edge read fail, and then the load must report an error.
      source.edges_fail = op == 99;
      const bool loaded = load(engine, source).has_value();
      ASSERT_EQ(loaded, !source.edges_fail);
      model = Model{};
      for (const auto& note : source.notes) {
        model.add_node(note);
      }
      // After a failed edge read the notes stay and no edge does. Edges whose ends are not both
      // among the 8 notes are stored by the fixture all the same, but the model drops them, so the
      // engine must skip them as well.
      if (loaded) {
        for (const auto& edge : source.edges) {
          model.add_edge(edge);
        }
      }
    }
    // Checked after every step, failed loads included.
    ASSERT_NO_FATAL_FAILURE(expect_matches(engine, model, random, pool)) << "after step " << step;
  }
}

}  // namespace
}  // namespace tessary::graph
