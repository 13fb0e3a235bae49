#include "graph/engine.hpp"

#include <algorithm>
#include <random>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "db/schema.hpp"
#include "models/json.hpp"

namespace tessary::graph {
namespace {

using Graph = GraphEngine::Graph;

// Above this many ordered pairs of distinct notes, bridge scores are sampled.
constexpr std::size_t kExactPairLimit = 201;
constexpr std::size_t kSamplesWanted = 100;
constexpr std::size_t kMaxAttempts = 300;
constexpr std::size_t kTopEntries = 5;

// Calls visit(neighbour) in walk order: targets of outgoing edges, then sources of incoming
// edges, each list newest edge first. This order decides which of several equally short
// paths a search finds.
template <typename Visit>
void for_each_neighbor(const Graph& graph, Index node, Visit&& visit) {
  for (Index edge : graph.outgoing(node)) {
    visit(graph.target(edge));
  }
  for (Index edge : graph.incoming(node)) {
    visit(graph.source(edge));
  }
}

// Fewest-edge path searches ignoring edge direction. Each thread keeps one search whose
// buffers outlive the searches, so a search costs only the nodes it reaches: the marks of
// earlier searches (of any graph) are told apart by a round number that only grows.
//
// The path wanted is the one a breadth-first walk from the start finds: each node's parent is
// the first node of the previous level, in queue order, that reaches it. That path is also the
// first shortest path in walk order: from the start, take the first neighbour in walk order
// that lies on some shortest path to the end, and repeat. So the search grows a breadth-first
// level at a time from both ends (the smaller frontier first) until they meet, which gives the
// distance, marks the nodes of the start's side that lie on a shortest path, and then walks
// that greedy path. It visits far fewer nodes than a walk from the start alone.
class PathSearch {
 public:
  // The calling thread's search, made ready for `graph`, which must not change while the
  // search is in use.
  static PathSearch& for_graph(const Graph& graph) {
    thread_local PathSearch search;
    search.prepare(graph);
    return search;
  }

  // Fills `path` with the node indices from start to end; false when no path joins them.
  // REQUIRES: both nodes exist.
  bool run(Index start, Index end, std::vector<Index>& path) {
    path.clear();
    if (++round_ == 0) {
      from_start_.reset_stamps();
      from_end_.reset_stamps();
      std::fill(on_path_.begin(), on_path_.end(), 0);
      round_ = 1;
    }
    if (start == end) {
      path.push_back(start);
      return true;
    }
    from_start_.begin(start, round_);
    from_end_.begin(end, round_);
    bool met = false;
    while (!met) {
      Side& grow =
          from_start_.frontier_size() <= from_end_.frontier_size() ? from_start_ : from_end_;
      const Side& other = &grow == &from_start_ ? from_end_ : from_start_;
      if (grow.frontier_size() == 0) {
        return false;  // that side's component is exhausted without meeting the other
      }
      grow.expand_level(*graph_, round_,
                        [&](Index node) { met = met || other.reached(node, round_); });
    }
    // Every meeting node lies at the current depth of both sides, so this is the distance.
    const std::uint32_t distance = from_start_.depth + from_end_.depth;
    mark_start_side(from_start_.depth);
    walk(start, distance, path);
    return true;
  }

 private:
  // One side's breadth-first search: distances, the nodes in visiting order, and where each
  // level begins in that order.
  struct Side {
    void grow(std::size_t nodes) {
      if (stamp.size() < nodes) {
        distance.resize(nodes, 0);
        stamp.resize(nodes, 0);
      }
    }

    void reset_stamps() { std::fill(stamp.begin(), stamp.end(), 0); }
    void begin(Index root, std::uint32_t round) {
      order.assign(1, root);
      level_begin.assign(1, 0);
      depth = 0;
      stamp[root] = round;
      distance[root] = 0;
    }
    bool reached(Index node, std::uint32_t round) const { return stamp[node] == round; }
    std::size_t frontier_size() const { return order.size() - level_begin.back(); }
    std::uint32_t distance_of(Index node, std::uint32_t round) const {
      return reached(node, round) ? distance[node] : kNoIndex;
    }

    // Visits the next level, calling on_new(node) for each node reached for the first time.
    template <typename OnNew>
    void expand_level(const Graph& graph, std::uint32_t round, OnNew&& on_new) {
      const std::size_t first = level_begin.back();
      const std::size_t last = order.size();
      level_begin.push_back(last);
      ++depth;
      for (std::size_t i = first; i < last; ++i) {
        for_each_neighbor(graph, order[i], [&](Index neighbor) {
          if (stamp[neighbor] != round) {
            stamp[neighbor] = round;
            distance[neighbor] = depth;
            order.push_back(neighbor);
            on_new(neighbor);
          }
        });
      }
    }

    std::vector<std::uint32_t> distance;
    std::vector<std::uint32_t> stamp;
    std::vector<Index> order;
    std::vector<std::size_t> level_begin;
    std::uint32_t depth = 0;
  };

  // Marks the start side's nodes below `top` that lie on a shortest path: those of level `top`
  // that the end's side reached at its own depth, then, level by level towards the start, each
  // node with a marked neighbour one level further out.
  void mark_start_side(std::uint32_t top) {
    const auto level = [&](std::uint32_t l) {
      const std::size_t first = from_start_.level_begin[l];
      const std::size_t last = l + 1 < from_start_.level_begin.size()
                                   ? from_start_.level_begin[l + 1]
                                   : from_start_.order.size();
      return std::pair{first, last};
    };
    auto [first, last] = level(top);
    for (std::size_t i = first; i < last; ++i) {
      const Index node = from_start_.order[i];
      if (from_end_.distance_of(node, round_) == from_end_.depth) {
        on_path_[node] = round_;
      }
    }
    for (std::uint32_t l = top; l-- > 1;) {
      std::tie(first, last) = level(l);
      for (std::size_t i = first; i < last; ++i) {
        const Index node = from_start_.order[i];
        for_each_neighbor(*graph_, node, [&](Index neighbor) {
          if (on_path_[neighbor] == round_ && from_start_.distance_of(neighbor, round_) == l + 1) {
            on_path_[node] = round_;
          }
        });
      }
    }
  }

  // From the start, steps to the first neighbour in walk order that lies on a shortest path.
  void walk(Index start, std::uint32_t distance, std::vector<Index>& path) {
    const std::uint32_t marked_below = from_start_.depth;
    path.push_back(start);
    for (std::uint32_t step = 1; step <= distance; ++step) {
      const auto on_shortest_path = [&](Index node) {
        if (step < marked_below) {
          return on_path_[node] == round_ && from_start_.distance_of(node, round_) == step;
        }
        return from_end_.distance_of(node, round_) == distance - step;
      };
      Index next = kNoIndex;
      for_each_neighbor(*graph_, path.back(), [&](Index neighbor) {
        if (next == kNoIndex && on_shortest_path(neighbor)) {
          next = neighbor;
        }
      });
      path.push_back(next);
    }
  }

  PathSearch() = default;

  void prepare(const Graph& graph) {
    graph_ = &graph;
    from_start_.grow(graph.node_count());
    from_end_.grow(graph.node_count());
    if (on_path_.size() < graph.node_count()) {
      on_path_.resize(graph.node_count(), 0);
    }
  }

  const Graph* graph_ = nullptr;
  Side from_start_;
  Side from_end_;
  std::vector<std::uint32_t> on_path_;
  std::uint32_t round_ = 0;
};

std::mt19937_64& thread_random() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// The first `kTopEntries` of (node, score) pairs by score, highest first and ties in the
// pairs' order, keeping only positive scores.
std::vector<std::pair<Index, double>> top_positive(std::vector<std::pair<Index, double>> scored) {
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::pair<Index, double>> top;
  for (std::size_t i = 0; i < scored.size() && i < kTopEntries; ++i) {
    if (scored[i].second > 0.0) {
      top.push_back(scored[i]);
    }
  }
  return top;
}

}  // namespace

tl::expected<void, db::DbError> GraphEngine::load_from_db(const db::Database& database) {
  // The rows go into the graph as they are read, so that no list of every note and every
  // edge is held beside it; a failed read then takes back what it added. A node keeps no
  // note text, so the notes are read without theirs. The counts only size the graph.
  clear();
  if (auto notes = database.get_note_count(); notes && *notes > 0) {
    node_map_.reserve(static_cast<std::size_t>(*notes));
    graph_.reserve(static_cast<std::size_t>(*notes), 0);
  }
  if (auto read = database.for_each_note_without_texts(
          [this](const models::Note& note) { add_node(note); });
      !read) {
    clear();
    return read;
  }
  if (auto edges = database.get_edge_count(); edges && *edges > 0) {
    graph_.reserve(graph_.node_count(), static_cast<std::size_t>(*edges));
  }
  if (auto read = database.for_each_edge([this](const models::Edge& edge) { add_edge(edge); });
      !read) {
    graph_.clear_edges();
    return read;
  }
  return {};
}

// ---- NodeIndex ----

std::uint32_t GraphEngine::NodeIndex::hash_of(std::string_view id) {
  const std::size_t hash = std::hash<std::string_view>{}(id);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::size_t GraphEngine::NodeIndex::probe(const Graph& graph, std::string_view id,
                                          std::uint32_t hash) const {
  for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
    const Slot& slot = slots_[i];
    if (slot.node == kNoIndex || (slot.hash == hash && graph.node(slot.node).id == id)) {
      return i;
    }
  }
}

std::optional<Index> GraphEngine::NodeIndex::find(const Graph& graph, std::string_view id) const {
  if (size_ == 0) {
    return std::nullopt;
  }
  const Index node = slots_[probe(graph, id, hash_of(id))].node;
  return node == kNoIndex ? std::nullopt : std::optional<Index>(node);
}

void GraphEngine::NodeIndex::insert(const Graph& graph, std::string_view id, Index node) {
  // At most half full, so that probes stay short.
  if (2 * (size_ + 1) > slots_.size()) {
    rehash(std::max<std::size_t>(16, 2 * slots_.size()));
  }
  const std::uint32_t hash = hash_of(id);
  slots_[probe(graph, id, hash)] = Slot{hash, node};
  ++size_;
}

bool GraphEngine::NodeIndex::erase(const Graph& graph, std::string_view id) {
  if (size_ == 0) {
    return false;
  }
  std::size_t hole = probe(graph, id, hash_of(id));
  if (slots_[hole].node == kNoIndex) {
    return false;
  }
  // Moves back each later slot of the run whose probe begins at or before the hole, so that
  // every id stays reachable from where its probe begins.
  for (std::size_t next = (hole + 1) & mask(); slots_[next].node != kNoIndex;
       next = (next + 1) & mask()) {
    const std::size_t home = slots_[next].hash & mask();
    const bool stays = hole < next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (!stays) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
  --size_;
  return true;
}

void GraphEngine::NodeIndex::move(const Graph& graph, std::string_view id, Index node) {
  slots_[probe(graph, id, hash_of(id))].node = node;
}

void GraphEngine::NodeIndex::reserve(std::size_t nodes) {
  std::size_t capacity = std::max<std::size_t>(16, slots_.size());
  while (capacity < 2 * nodes) {
    capacity *= 2;
  }
  if (capacity > slots_.size()) {
    rehash(capacity);
  }
}

void GraphEngine::NodeIndex::rehash(std::size_t capacity) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
  for (const Slot& slot : old) {
    if (slot.node != kNoIndex) {
      std::size_t i = slot.hash & mask();
      while (slots_[i].node != kNoIndex) {
        i = (i + 1) & mask();
      }
      slots_[i] = slot;
    }
  }
}

void GraphEngine::NodeIndex::clear() {
  slots_.clear();
  size_ = 0;
}

// ---- GraphEngine ----

void GraphEngine::clear() {
  graph_.clear();
  node_map_.clear();
}

std::optional<Index> GraphEngine::index_of(std::string_view note_id) const {
  return node_map_.find(graph_, note_id);
}

Index GraphEngine::add_node(const models::Note& note) {
  if (const auto found = index_of(note.id)) {
    NodeData& data = graph_.node(*found);
    data.title = note.title;
    data.note_type = std::string(models::to_string(note.note_type));
    data.domains = note.domains;
    return *found;
  }
  const Index index = graph_.add_node(
      NodeData{note.id, note.title, std::string(models::to_string(note.note_type)), note.domains});
  node_map_.insert(graph_, note.id, index);
  return index;
}

void GraphEngine::update_node(const models::Note& note) {
  if (index_of(note.id)) {
    add_node(note);
  }
}

void GraphEngine::add_edge(const models::Edge& edge) {
  const auto source = index_of(edge.source_id);
  const auto target = index_of(edge.target_id);
  if (!source || !target) {
    return;
  }
  for (Index existing : graph_.outgoing(*source)) {
    if (graph_.target(existing) == *target && graph_.edge(existing).relation == edge.relation) {
      return;
    }
  }
  graph_.add_edge(*source, *target, EdgeData{CompactId(edge.id), edge.relation});
}

void GraphEngine::remove_node(std::string_view note_id) {
  const auto index = index_of(note_id);
  if (!index) {
    return;
  }
  // The index changes while every node still carries its id, for the probes to compare: the
  // node that holds the highest index is about to take the freed one.
  const auto last = static_cast<Index>(graph_.node_count() - 1);
  node_map_.erase(graph_, note_id);
  if (*index != last) {
    node_map_.move(graph_, graph_.node(last).id, *index);
  }
  graph_.remove_node(*index);
}

void GraphEngine::remove_edges_by_source(std::string_view note_id) {
  const auto index = index_of(note_id);
  if (!index) {
    return;
  }
  // Each removal may move another edge into the freed index, so always take the current
  // newest outgoing edge rather than iterating over indices taken earlier.
  for (auto out = graph_.outgoing(*index); !out.empty(); out = graph_.outgoing(*index)) {
    graph_.remove_edge(*out.begin());
  }
}

void GraphEngine::replace_outgoing_edges(std::string_view note_id,
                                         const std::vector<models::Edge>& edges) {
  remove_edges_by_source(note_id);
  const auto source = index_of(note_id);
  if (!source) {
    return;
  }
  // The source has no outgoing edge left, so the edges added here are all add_edge would
  // compare against: keyed by target and relation.
  std::unordered_set<std::uint64_t> added;
  added.reserve(edges.size());
  for (const models::Edge& edge : edges) {
    if (edge.source_id != note_id) {
      add_edge(edge);  // another source: the general path
      continue;
    }
    const auto target = index_of(edge.target_id);
    if (!target) {
      continue;
    }
    const std::uint64_t key =
        (std::uint64_t{*target} << 8) | static_cast<std::uint64_t>(edge.relation);
    if (added.insert(key).second) {
      graph_.add_edge(*source, *target, EdgeData{CompactId(edge.id), edge.relation});
    }
  }
}

std::uint32_t GraphEngine::link_count(Index node) const {
  return static_cast<std::uint32_t>(graph_.degree(node, Direction::Incoming) +
                                    graph_.degree(node, Direction::Outgoing));
}

std::uint32_t GraphEngine::get_link_count(std::string_view note_id) const {
  const auto index = index_of(note_id);
  return index ? link_count(*index) : 0;
}

models::GraphNode GraphEngine::graph_node(Index node) const {
  const NodeData& data = graph_.node(node);
  return models::GraphNode{data.id, data.title, data.note_type,
                           static_cast<std::int32_t>(link_count(node)), data.domains};
}

models::GraphEdge GraphEngine::graph_edge(Index edge) const {
  return models::GraphEdge{graph_.node(graph_.source(edge)).id, graph_.node(graph_.target(edge)).id,
                           graph_.edge(edge).relation};
}

GraphRecords GraphEngine::get_graph_data() const {
  GraphRecords records;
  records.nodes.reserve(graph_.node_count());
  for (Index node = 0; node < graph_.node_count(); ++node) {
    records.nodes.emplace_back(graph_.node(node), static_cast<std::int32_t>(link_count(node)));
  }
  records.edges.reserve(graph_.edge_count());
  for (Index edge = 0; edge < graph_.edge_count(); ++edge) {
    records.edges.emplace_back(graph_.node(graph_.source(edge)), graph_.node(graph_.target(edge)),
                               graph_.edge(edge));
  }
  return records;
}

void GraphEngine::write_graph_data_json(std::string& out) const {
  const std::string_view relations[] = {models::to_string(models::EdgeRelation::LinksTo),
                                        models::to_string(models::EdgeRelation::AliasOf)};
  // The exact size first, so that the text is allocated once: each node's id is written once
  // for the node and once for every edge at it.
  std::size_t size = std::string_view("{\"nodes\":[],\"edges\":[]}").size();
  for (Index node = 0; node < graph_.node_count(); ++node) {
    const NodeData& data = graph_.node(node);
    const std::uint32_t links = link_count(node);
    size += std::string_view("{\"id\":,\"label\":,\"noteType\":,\"linkCount\":,\"domains\":[]},")
                .size() +
            models::json_string_size(data.id) * (1 + links) + models::json_string_size(data.title) +
            models::json_string_size(data.note_type) + std::to_string(links).size();
    for (const std::string& domain : data.domains) {
      size += models::json_string_size(domain) + 1;
    }
  }
  for (Index edge = 0; edge < graph_.edge_count(); ++edge) {
    size += std::string_view("{\"source\":,\"target\":,\"relation\":},").size() +
            relations[static_cast<std::size_t>(graph_.edge(edge).relation)].size() + 2;
  }
  models::reserve_text(out, size);

  // Each node's id as JSON text, packed together for the edges to copy: a walk of the edges
  // reads one small table instead of the nodes and their ids, and the escaping is decided
  // once per node.
  std::string ids;
  std::vector<std::uint32_t> id_begin(graph_.node_count() + 1);
  for (Index node = 0; node < graph_.node_count(); ++node) {
    id_begin[node] = static_cast<std::uint32_t>(ids.size());
    models::append_json_string(ids, graph_.node(node).id);
  }
  id_begin[graph_.node_count()] = static_cast<std::uint32_t>(ids.size());
  const auto id_json = [&](Index node) {
    return std::string_view(ids).substr(id_begin[node], id_begin[node + 1] - id_begin[node]);
  };

  out += "{\"nodes\":[";
  for (Index node = 0; node < graph_.node_count(); ++node) {
    const NodeData& data = graph_.node(node);
    out += node > 0 ? ",{\"id\":" : "{\"id\":";
    out += id_json(node);
    out += ",\"label\":";
    models::append_json_string(out, data.title);
    out += ",\"noteType\":";
    models::append_json_string(out, data.note_type);
    out += ",\"linkCount\":";
    models::append_json_int(out, static_cast<std::int32_t>(link_count(node)));
    out += ",\"domains\":";
    models::append_json_strings(out, data.domains);
    out += '}';
  }
  out += "],\"edges\":[";
  for (Index edge = 0; edge < graph_.edge_count(); ++edge) {
    out += edge > 0 ? ",{\"source\":" : "{\"source\":";
    out += id_json(graph_.source(edge));
    out += ",\"target\":";
    out += id_json(graph_.target(edge));
    out += ",\"relation\":\"";
    out += relations[static_cast<std::size_t>(graph_.edge(edge).relation)];
    out += "\"}";
  }
  out += "]}";
}

models::GraphData GraphEngine::get_subgraph(std::string_view center_id, std::size_t depth) const {
  models::GraphData data;
  const auto center = index_of(center_id);
  if (!center) {
    return data;
  }
  std::vector<bool> reached(graph_.node_count(), false);
  // Reached nodes in the order the walk reaches them, with their distances.
  std::vector<std::pair<Index, std::size_t>> queue{{*center, 0}};
  reached[*center] = true;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    // Plain copies: clang 14 cannot capture structured bindings in the lambda below.
    const Index node = queue[head].first;
    const std::size_t distance = queue[head].second;
    if (distance >= depth) {
      continue;
    }
    for_each_neighbor(graph_, node, [&](Index neighbor) {
      if (!reached[neighbor]) {
        reached[neighbor] = true;
        queue.emplace_back(neighbor, distance + 1);
      }
    });
  }
  data.nodes.reserve(queue.size());
  for (const auto& [node, distance] : queue) {
    data.nodes.push_back(graph_node(node));
  }
  // Every edge between two reached nodes, found once through its source's outgoing list
  // (which also holds the self-loops), then put in edge-index order.
  std::vector<Index> inner;
  for (const auto& [node, distance] : queue) {
    for (Index edge : graph_.outgoing(node)) {
      if (reached[graph_.target(edge)]) {
        inner.push_back(edge);
      }
    }
  }
  std::sort(inner.begin(), inner.end());
  data.edges.reserve(inner.size());
  for (Index edge : inner) {
    data.edges.push_back(graph_edge(edge));
  }
  return data;
}

std::vector<std::string> GraphEngine::get_neighbors(std::string_view note_id) const {
  std::vector<std::string> neighbors;
  const auto index = index_of(note_id);
  if (!index) {
    return neighbors;
  }
  std::unordered_set<Index> seen;
  for_each_neighbor(graph_, *index, [&](Index neighbor) {
    if (seen.insert(neighbor).second) {
      neighbors.push_back(graph_.node(neighbor).id);
    }
  });
  return neighbors;
}

std::optional<std::vector<std::string>> GraphEngine::shortest_path(std::string_view start_id,
                                                                   std::string_view end_id) const {
  const auto start = index_of(start_id);
  const auto end = index_of(end_id);
  if (!start || !end) {
    return std::nullopt;
  }
  PathSearch& search = PathSearch::for_graph(graph_);
  std::vector<Index> path;
  if (!search.run(*start, *end, path)) {
    return std::nullopt;
  }
  std::vector<std::string> ids;
  ids.reserve(path.size());
  for (Index node : path) {
    ids.push_back(graph_.node(node).id);
  }
  return ids;
}

models::GraphStatistics GraphEngine::get_statistics() const {
  models::GraphStatistics stats;
  const std::size_t n = graph_.node_count();
  stats.node_count = n;
  stats.edge_count = graph_.edge_count();

  std::vector<std::pair<Index, double>> degrees;
  degrees.reserve(n);
  std::uint64_t degree_sum = 0;
  for (Index node = 0; node < n; ++node) {
    const std::uint32_t count = link_count(node);
    if (count == 0) {
      ++stats.orphan_count;
    }
    degree_sum += count;
    degrees.emplace_back(node, static_cast<double>(count));
  }
  stats.average_degree = n == 0 ? 0.0 : static_cast<double>(degree_sum) / static_cast<double>(n);
  for (const auto& [node, count] : top_positive(std::move(degrees))) {
    stats.hub_nodes.push_back(
        models::NodeCentrality{graph_.node(node).id, graph_.node(node).title, count});
  }

  // Bridge scores by node index; the index order serves as the order of the id list.
  std::vector<double> scores(n, 0.0);
  if (n >= 2) {
    PathSearch& search = PathSearch::for_graph(graph_);
    std::vector<Index> path;
    const auto add_inner = [&](double weight) {
      for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        scores[path[i]] += weight;
      }
    };
    const std::size_t pairs = n * (n - 1);
    if (pairs <= kExactPairLimit) {
      for (Index a = 0; a < n; ++a) {
        for (Index b = a + 1; b < n; ++b) {
          if (search.run(a, b, path)) {
            add_inner(1.0);
          }
        }
      }
    } else {
      const double weight = static_cast<double>(pairs / 2) / 100.0;
      std::uniform_int_distribution<Index> pick(0, static_cast<Index>(n - 1));
      auto& random = thread_random();
      std::size_t samples = 0;
      for (std::size_t attempt = 0; attempt < kMaxAttempts && samples < kSamplesWanted; ++attempt) {
        const Index first = pick(random);
        const Index second = pick(random);
        if (first == second || !search.run(first, second, path)) {
          continue;
        }
        ++samples;
        add_inner(weight);
      }
    }
  }
  std::vector<std::pair<Index, double>> scored;
  scored.reserve(n);
  for (Index node = 0; node < n; ++node) {
    scored.emplace_back(node, scores[node]);
  }
  for (const auto& [node, score] : top_positive(std::move(scored))) {
    stats.bridge_nodes.push_back(
        models::NodeCentrality{graph_.node(node).id, graph_.node(node).title, score});
  }
  return stats;
}

}  // namespace tessary::graph
