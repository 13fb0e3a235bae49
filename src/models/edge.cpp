/*
 * Maps the edge enums to and from their text, creates new edges and unresolved links with fresh
 * ids and times, and writes link and graph records as JSON. Enum text comes from tables indexed by
 * the enumerator's value, so each table's order must match its enum. GraphData has two writers:
 * to_json builds a JSON tree, and write_json appends the same text directly.
 */
#include "models/edge.hpp"

#include <array>

#include "models/ids.hpp"
#include "models/json.hpp"

namespace tessary::models {

namespace {

// Index i holds the text for enumerator value i: LinksTo is 0 and maps to "links_to", AliasOf is 1
// and maps to "alias_of". A new enumerator needs its text at the position equal to its value.
constexpr std::array<std::string_view, 2> kRelationTexts = {"links_to", "alias_of"};
constexpr std::array<std::string_view, 3> kCreatorTexts = {"extracted", "user", "ai_suggested"};

}  // namespace

std::string_view to_string(EdgeRelation relation) {
  return kRelationTexts[static_cast<std::size_t>(relation)];
}

std::string_view to_string(EdgeCreatedBy created_by) {
  return kCreatorTexts[static_cast<std::size_t>(created_by)];
}

// The scan is exact and case-sensitive, so "Links_To" fails. A match returns its index cast back
// to the enum, so "alias_of", found at index 1, gives AliasOf.
tl::expected<EdgeRelation, std::string> edge_relation_from_str(std::string_view text) {
  for (std::size_t i = 0; i < kRelationTexts.size(); ++i) {
    if (text == kRelationTexts[i])
      return static_cast<EdgeRelation>(i);
  }
  return tl::unexpected("Unknown edge relation: " + std::string(text));
}

tl::expected<EdgeCreatedBy, std::string> edge_created_by_from_str(std::string_view text) {
  for (std::size_t i = 0; i < kCreatorTexts.size(); ++i) {
    if (text == kCreatorTexts[i])
      return static_cast<EdgeCreatedBy>(i);
  }
  return tl::unexpected("Unknown edge creator: " + std::string(text));
}

// Fields not set here keep their defaults: created_by Extracted, confidence 1.0, and empty context
// and line number.
Edge Edge::create(std::string source_id, std::string target_id, EdgeRelation relation) {
  Edge edge;
  edge.id = new_uuid();
  edge.source_id = std::move(source_id);
  edge.target_id = std::move(target_id);
  edge.relation = relation;
  edge.created_at = now_seconds();
  return edge;
}

// The context and line number stay empty.
UnresolvedLink UnresolvedLink::create(std::string source_id, std::string target_title) {
  UnresolvedLink link;
  link.id = new_uuid();
  link.source_id = std::move(source_id);
  link.target_title = std::move(target_title);
  link.created_at = now_seconds();
  return link;
}

Json to_json(EdgeRelation relation) {
  return std::string(to_string(relation));
}
Json to_json(EdgeCreatedBy created_by) {
  return std::string(to_string(created_by));
}

Json to_json(const UnresolvedLink& link) {
  Json json = Json::object();
  json["id"] = link.id;
  json["sourceId"] = link.source_id;
  json["targetTitle"] = link.target_title;
  // optional_json writes null for an empty optional, so these keys are present even when there is
  // no value.
  json["context"] = optional_json(link.context);
  json["lineNumber"] = optional_json(link.line_number);
  json["createdAt"] = link.created_at;
  return json;
}

Json to_json(const GraphNode& node) {
  Json json = Json::object();
  json["id"] = node.id;
  json["label"] = node.label;
  json["noteType"] = node.note_type;
  json["linkCount"] = node.link_count;
  json["domains"] = node.domains;
  return json;
}

Json to_json(const GraphEdge& edge) {
  Json json = Json::object();
  json["source"] = edge.source;
  json["target"] = edge.target;
  // The relation goes out as its text, such as "links_to", not as its number.
  json["relation"] = to_json(edge.relation);
  return json;
}

Json to_json(const NodeCentrality& centrality) {
  Json json = Json::object();
  json["id"] = centrality.id;
  json["label"] = centrality.label;
  json["score"] = centrality.score;
  return json;
}

Json to_json(const GraphData& data) {
  Json json = Json::object();
  json["nodes"] = json_array(data.nodes);
  json["edges"] = json_array(data.edges);
  return json;
}

// Keys and their order must match to_json for GraphNode and GraphEdge. Each item after the first
// gets a comma before its opening brace. An empty GraphData gives {"nodes":[],"edges":[]}.
void write_json(std::string& out, const GraphData& data) {
  out += "{\"nodes\":[";
  for (std::size_t i = 0; i < data.nodes.size(); ++i) {
    const GraphNode& node = data.nodes[i];
    out += i > 0 ? ",{\"id\":" : "{\"id\":";
    append_json_string(out, node.id);
    out += ",\"label\":";
    append_json_string(out, node.label);
    out += ",\"noteType\":";
    append_json_string(out, node.note_type);
    out += ",\"linkCount\":";
    // The int32 link count is widened to int64 for append_json_int.
    append_json_int(out, node.link_count);
    out += ",\"domains\":";
    append_json_strings(out, node.domains);
    out += '}';
  }
  out += "],\"edges\":[";
  for (std::size_t i = 0; i < data.edges.size(); ++i) {
    const GraphEdge& edge = data.edges[i];
    out += i > 0 ? ",{\"source\":" : "{\"source\":";
    append_json_string(out, edge.source);
    out += ",\"target\":";
    append_json_string(out, edge.target);
    out += ",\"relation\":";
    // The relation's text goes through append_json_string, so it is quoted exactly as to_json's
    // string would be.
    append_json_string(out, to_string(edge.relation));
    out += '}';
  }
  out += "]}";
}

Json to_json(const GraphStatistics& statistics) {
  Json json = Json::object();
  json["nodeCount"] = statistics.node_count;
  json["edgeCount"] = statistics.edge_count;
  json["orphanCount"] = statistics.orphan_count;
  json["averageDegree"] = statistics.average_degree;
  json["hubNodes"] = json_array(statistics.hub_nodes);
  json["bridgeNodes"] = json_array(statistics.bridge_nodes);
  return json;
}

}  // namespace tessary::models
