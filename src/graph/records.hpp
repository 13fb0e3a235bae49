// GraphRecords: the whole graph as node and edge records that refer into the engine's nodes
// instead of owning copies of their texts. An owning answer at 100,000 notes made over a
// million id strings (each too long to fit inside its string object) and wrote every node's id
// out again at each of its edges. A record here is made of pointers into the engine (and a
// node's link count): it reads its texts when asked, so making the records reads little more
// than the graph's structure.
//
// The records stay valid only while the engine they came from is unchanged: hold the graph's
// read lock for as long as they are used, or take owned() before letting the lock go.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph/node_data.hpp"
#include "models/edge.hpp"

namespace tessary::graph {

class NodeRecord {
 public:
  NodeRecord(const NodeData& node, std::int32_t link_count)
      : node_(&node), link_count_(link_count) {}

  std::string_view id() const { return node_->id; }
  std::string_view label() const { return node_->title; }
  std::string_view note_type() const { return node_->note_type; }
  std::int32_t link_count() const { return link_count_; }
  std::span<const std::string> domains() const { return node_->domains; }

  models::GraphNode owned() const;
  friend bool operator==(const NodeRecord& a, const NodeRecord& b);
  friend bool operator==(const NodeRecord& record, const models::GraphNode& node);

 private:
  const NodeData* node_;
  std::int32_t link_count_;
};

class EdgeRecord {
 public:
  EdgeRecord(const NodeData& source, const NodeData& target, const EdgeData& edge)
      : source_(&source), target_(&target), edge_(&edge) {}

  std::string_view source() const { return source_->id; }
  std::string_view target() const { return target_->id; }
  models::EdgeRelation relation() const { return edge_->relation; }

  models::GraphEdge owned() const;
  friend bool operator==(const EdgeRecord& a, const EdgeRecord& b);
  friend bool operator==(const EdgeRecord& record, const models::GraphEdge& edge);

 private:
  const NodeData* source_;
  const NodeData* target_;
  const EdgeData* edge_;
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
