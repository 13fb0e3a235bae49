// GraphRecords: the whole graph as node and edge records that refer into the engine's own
// texts instead of owning copies of them. At 100,000 notes an owning answer made over a million
// id strings (each too long to fit inside its string) and wrote the engine's ids out again at
// every edge; these records are two arrays of views, filled in one pass each.
//
// The views stay valid only while the engine they came from is unchanged: hold the graph's read
// lock for as long as the records are used, or take owned() before letting the lock go.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/edge.hpp"

namespace tessary::graph {

struct NodeRecord {
  std::string_view id;
  std::string_view label;
  std::string_view note_type;
  std::int32_t link_count = 0;
  std::span<const std::string> domains;

  models::GraphNode owned() const;
  friend bool operator==(const NodeRecord& a, const NodeRecord& b);
  friend bool operator==(const NodeRecord& record, const models::GraphNode& node);
};

struct EdgeRecord {
  std::string_view source;
  std::string_view target;
  models::EdgeRelation relation = models::EdgeRelation::LinksTo;

  models::GraphEdge owned() const;
  friend bool operator==(const EdgeRecord&, const EdgeRecord&) = default;
  friend bool operator==(const EdgeRecord& record, const models::GraphEdge& edge);
};

struct GraphRecords {
  std::vector<NodeRecord> nodes;
  std::vector<EdgeRecord> edges;

  // A copy that owns its texts, and so outlives the engine's next change.
  models::GraphData owned() const;
  friend bool operator==(const GraphRecords&, const GraphRecords&) = default;
  friend bool operator==(const GraphRecords& records, const models::GraphData& data);
};

}  // namespace tessary::graph
