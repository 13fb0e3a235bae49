// Link records: Edge, EdgeRelation, EdgeCreatedBy, UnresolvedLink, and the graph records
// GraphNode, GraphEdge, NodeCentrality, GraphData, GraphStatistics.
//
// Plain values that own their contents; copies are deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "models/json.hpp"

namespace tessary::models {

enum class EdgeRelation : std::uint8_t { LinksTo = 0, AliasOf = 1 };
enum class EdgeCreatedBy : std::uint8_t { Extracted = 0, User = 1, AiSuggested = 2 };

std::string_view to_string(EdgeRelation relation);
std::string_view to_string(EdgeCreatedBy created_by);
// Exact, case-sensitive readers; they fail with "Unknown edge relation: " or
// "Unknown edge creator: " followed by the input.
tl::expected<EdgeRelation, std::string> edge_relation_from_str(std::string_view text);
tl::expected<EdgeCreatedBy, std::string> edge_created_by_from_str(std::string_view text);

struct Edge {
  std::string id;
  std::string source_id;
  std::string target_id;
  EdgeRelation relation = EdgeRelation::LinksTo;
  std::optional<std::string> context;
  std::optional<std::int32_t> line_number;
  EdgeCreatedBy created_by = EdgeCreatedBy::Extracted;
  double confidence = 1.0;
  std::int64_t created_at = 0;

  // A new extracted edge: fresh id, confidence 1.0, created now, no context or line.
  static Edge create(std::string source_id, std::string target_id, EdgeRelation relation);
  bool operator==(const Edge&) const = default;
};

struct UnresolvedLink {
  std::string id;
  std::string source_id;
  std::string target_title;
  std::optional<std::string> context;
  std::optional<std::int32_t> line_number;
  std::int64_t created_at = 0;

  static UnresolvedLink create(std::string source_id, std::string target_title);
  bool operator==(const UnresolvedLink&) const = default;
};

struct GraphNode {
  std::string id;
  std::string label;
  std::string note_type;
  std::int32_t link_count = 0;
  std::vector<std::string> domains;
  bool operator==(const GraphNode&) const = default;
};

struct GraphEdge {
  std::string source;
  std::string target;
  EdgeRelation relation = EdgeRelation::LinksTo;
  bool operator==(const GraphEdge&) const = default;
};

struct NodeCentrality {
  std::string id;
  std::string label;
  double score = 0.0;
  bool operator==(const NodeCentrality&) const = default;
};

struct GraphData {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
  bool operator==(const GraphData&) const = default;
};

struct GraphStatistics {
  std::uint64_t node_count = 0;
  std::uint64_t edge_count = 0;
  std::uint64_t orphan_count = 0;
  double average_degree = 0.0;
  std::vector<NodeCentrality> hub_nodes;
  std::vector<NodeCentrality> bridge_nodes;
  bool operator==(const GraphStatistics&) const = default;
};

Json to_json(EdgeRelation relation);
Json to_json(EdgeCreatedBy created_by);
Json to_json(const UnresolvedLink& link);
Json to_json(const GraphNode& node);
Json to_json(const GraphEdge& edge);
Json to_json(const NodeCentrality& centrality);
Json to_json(const GraphData& data);
Json to_json(const GraphStatistics& statistics);

// Appends the same text as dumping `to_json` of the value.
void write_json(std::string& out, const GraphData& data);

}  // namespace tessary::models
