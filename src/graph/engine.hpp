// GraphEngine: the in-memory link graph of the open vault, one node per note and one directed
// edge per resolved wiki link (from the note holding the link to the note it names).
//
// The engine reads the note database only while loading and writes nothing. It is owned by
// the application state, which keeps it behind a reader-writer lock: the const queries may run
// concurrently with each other (the statistics draw from a generator of the calling thread);
// loading and every change need exclusive access. The engine has no lock of its own.
//
// Invariants kept by every change: each note id in the map names exactly one node, at its
// current index; at most one edge per (source, target, relation); both ends of every edge
// are nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "db/error.hpp"
#include "graph/multigraph.hpp"
#include "graph/node_data.hpp"
#include "graph/records.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"

namespace tessary::db {
class Database;
}  // namespace tessary::db

namespace tessary::graph {

class GraphEngine {
 public:
  using Graph = Multigraph<NodeData, EdgeData>;

  // An empty graph.
  GraphEngine() = default;
  static GraphEngine create() { return GraphEngine(); }

  // Rebuilds the graph from the database: every note (most recently updated first, so node 0
  // is the newest note), then every edge. On a failed read the error is returned unchanged;
  // a failed note read leaves the graph empty, a failed edge read leaves every node and no edge.
  tl::expected<void, db::DbError> load_from_db(const db::Database& database);

  // Adds a node for the note, or refreshes the node of its id; returns the node's index.
  Index add_node(const models::Note& note);
  // Refreshes title, note type and domains of the note's node; does nothing without a node.
  void update_node(const models::Note& note);
  // Adds the edge when both its notes have nodes and no edge joins them with its relation yet.
  void add_edge(const models::Edge& edge);
  // Removes the note's node and every edge at it; does nothing without a node.
  void remove_node(std::string_view note_id);
  // Removes every outgoing edge of the note's node (self-loops included); incoming ones stay.
  void remove_edges_by_source(std::string_view note_id);
  // The same as remove_edges_by_source followed by add_edge of each edge in order, in one pass:
  // the duplicate test looks the new edges up instead of walking the list for each of them.
  void replace_outgoing_edges(std::string_view note_id, const std::vector<models::Edge>& edges);

  // Every node in index order, then every edge in index order, as views into this engine:
  // valid until its next change.
  GraphRecords get_graph_data() const;
  // Appends the JSON text of get_graph_data() without making the records first.
  void write_graph_data_json(std::string& out) const;
  // Every note within `depth` hops of the centre in either direction and every edge between
  // two of them; empty when the centre has no node. Node order is not part of the contract.
  models::GraphData get_subgraph(std::string_view center_id, std::size_t depth) const;
  // Every note joined to the note by an edge in either direction, once each.
  std::vector<std::string> get_neighbors(std::string_view note_id) const;
  // Incoming plus outgoing edges (a self-loop counts twice); 0 without a node.
  std::uint32_t get_link_count(std::string_view note_id) const;
  // The ids along a fewest-edge path ignoring direction, start and end included; none when
  // either note has no node or no path joins them. Among equally short paths, the one found
  // by walking outgoing targets, then incoming sources, newest edge first.
  std::optional<std::vector<std::string>> shortest_path(std::string_view start_id,
                                                        std::string_view end_id) const;
  // Counts, average degree, the five hubs and the five bridges. Bridge scores are exact up to
  // 14 nodes and sampled from random shortest paths above (they vary from run to run).
  models::GraphStatistics get_statistics() const;

  std::size_t node_count() const { return graph_.node_count(); }
  std::size_t edge_count() const { return graph_.edge_count(); }
  // Read-only view of the container, for inspection.
  const Graph& graph() const { return graph_; }
  // The node index of a note id, if it has a node.
  std::optional<Index> index_of(std::string_view note_id) const;

 private:
  // The node of every note id: open addressing over the nodes' own ids, so that no id is kept
  // twice and a lookup reads one small slot before it compares the one id the slot names.
  // Every operation is given the graph whose node ids it indexes.
  class NodeIndex {
   public:
    std::optional<Index> find(const Graph& graph, std::string_view id) const;
    // REQUIRES: the id has no node yet; node `node` of the graph carries it.
    void insert(const Graph& graph, std::string_view id, Index node);
    // Forgets the id; true when it was there.
    bool erase(const Graph& graph, std::string_view id);
    // Points a present id at the index its node moved to.
    void move(const Graph& graph, std::string_view id, Index node);
    void reserve(std::size_t nodes);
    void clear();

   private:
    struct Slot {
      std::uint32_t hash = 0;  // the id's hash, low bits: also where its probe begins
      Index node = kNoIndex;   // kNoIndex: empty
    };
    static std::uint32_t hash_of(std::string_view id);
    std::size_t mask() const { return slots_.size() - 1; }
    // The slot holding the id, or the empty slot where its probe ends.
    std::size_t probe(const Graph& graph, std::string_view id, std::uint32_t hash) const;
    void rehash(std::size_t capacity);

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
  };

  void clear();
  std::uint32_t link_count(Index node) const;
  models::GraphNode graph_node(Index node) const;
  models::GraphEdge graph_edge(Index edge) const;

  Graph graph_;
  NodeIndex node_map_;
};

}  // namespace tessary::graph
