/*
 * Copies node and edge records into owned graph models, and compares records with each other and
 * with owned models by the values they hold. Node comparisons all go through same_node, which
 * reads the record's texts through its pointers, so record-to-record and record-to-model equality
 * follow one rule. GraphRecords::owned copies every node, then every edge, into a GraphData in
 * list order. Comparing it with GraphData needs equal lengths and items that are equal pairwise in
 * order.
 */
#include "graph/records.hpp"

#include <algorithm>

namespace tessary::graph {
namespace {

// The four-iterator std::equal returns false when the lengths differ, so a shorter list never
// reads past its end. Items are matched with the operator== overloads below, for example
// NodeRecord against GraphNode.
template <typename Records, typename Values>
bool all_equal(const Records& records, const Values& values) {
  return std::equal(records.begin(), records.end(), values.begin(), values.end());
}

// Records compare by what they hold, so that those of two engines with the same graph are equal.
bool same_node(const NodeRecord& record, std::string_view id, std::string_view label,
               std::string_view note_type, std::int32_t link_count,
               std::span<const std::string> domains) {
  return record.id() == id && record.label() == label && record.note_type() == note_type &&
         record.link_count() == link_count && all_equal(record.domains(), domains);
}

}  // namespace

models::GraphNode NodeRecord::owned() const {
  // domains() is a span over the engine's vector, so copying it into a fresh vector makes the
  // result independent of the engine.
  const auto texts = domains();
  return models::GraphNode{std::string(id()), std::string(label()), std::string(note_type()),
                           link_count(), std::vector<std::string>(texts.begin(), texts.end())};
}

bool operator==(const NodeRecord& a, const NodeRecord& b) {
  // Pointers are not compared: two records that point at different NodeData objects are equal when
  // their id, label, type, link count and domains match.
  return same_node(a, b.id(), b.label(), b.note_type(), b.link_count(), b.domains());
}

bool operator==(const NodeRecord& record, const models::GraphNode& node) {
  return same_node(record, node.id, node.label, node.note_type, node.link_count, node.domains);
}

models::GraphEdge EdgeRecord::owned() const {
  return models::GraphEdge{std::string(source()), std::string(target()), relation()};
}

bool operator==(const EdgeRecord& a, const EdgeRecord& b) {
  // Only the endpoint ids and the relation are compared; the EdgeData's CompactId takes no part.
  return a.source() == b.source() && a.target() == b.target() && a.relation() == b.relation();
}

bool operator==(const EdgeRecord& record, const models::GraphEdge& edge) {
  return record.source() == edge.source && record.target() == edge.target &&
         record.relation() == edge.relation;
}

models::GraphData GraphRecords::owned() const {
  models::GraphData data;
  // Reserving up front means the loop's push_backs never reallocate.
  data.nodes.reserve(nodes.size());
  for (const NodeRecord& node : nodes) {
    data.nodes.push_back(node.owned());
  }
  data.edges.reserve(edges.size());
  for (const EdgeRecord& edge : edges) {
    data.edges.push_back(edge.owned());
  }
  return data;
}

// Nodes are checked first, and a node mismatch returns false without looking at the edges.
bool operator==(const GraphRecords& records, const models::GraphData& data) {
  return all_equal(records.nodes, data.nodes) && all_equal(records.edges, data.edges);
}

}  // namespace tessary::graph
