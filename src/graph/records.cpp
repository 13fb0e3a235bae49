#include "graph/records.hpp"

#include <algorithm>

namespace tessary::graph {
namespace {

template <typename Records, typename Values>
bool all_equal(const Records& records, const Values& values) {
  return std::equal(records.begin(), records.end(), values.begin(), values.end());
}

}  // namespace

models::GraphNode NodeRecord::owned() const {
  return models::GraphNode{std::string(id), std::string(label), std::string(note_type), link_count,
                           std::vector<std::string>(domains.begin(), domains.end())};
}

bool operator==(const NodeRecord& a, const NodeRecord& b) {
  return a.id == b.id && a.label == b.label && a.note_type == b.note_type &&
         a.link_count == b.link_count && all_equal(a.domains, b.domains);
}

bool operator==(const NodeRecord& record, const models::GraphNode& node) {
  return record.id == node.id && record.label == node.label && record.note_type == node.note_type &&
         record.link_count == node.link_count && all_equal(record.domains, node.domains);
}

models::GraphEdge EdgeRecord::owned() const {
  return models::GraphEdge{std::string(source), std::string(target), relation};
}

bool operator==(const EdgeRecord& record, const models::GraphEdge& edge) {
  return record.source == edge.source && record.target == edge.target &&
         record.relation == edge.relation;
}

models::GraphData GraphRecords::owned() const {
  models::GraphData data;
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

bool operator==(const GraphRecords& records, const models::GraphData& data) {
  return all_equal(records.nodes, data.nodes) && all_equal(records.edges, data.edges);
}

}  // namespace tessary::graph
