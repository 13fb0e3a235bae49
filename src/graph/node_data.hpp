// NodeData and EdgeData: what the graph engine keeps of each note and each stored link.
//
// Plain values; copies are deep.
#pragma once

#include <string>
#include <vector>

#include "graph/compact_id.hpp"
#include "models/edge.hpp"

namespace tessary::graph {

// What a node keeps of its note; refreshed whenever the note is added or updated.
struct NodeData {
  std::string id;
  std::string title;
  std::string note_type;
  std::vector<std::string> domains;
};

// What an edge keeps of its stored link.
struct EdgeData {
  CompactId id;
  models::EdgeRelation relation = models::EdgeRelation::LinksTo;
};

}  // namespace tessary::graph
