// Small builders for graph tests: notes and edges with readable ids, and an engine built
// from a list of links written "A>B" (links_to) or "A=B" (alias_of).
#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "graph/engine.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"

namespace tessary::graph::testing {

inline models::Note make_note(std::string id, std::string title = "",
                              models::NoteType type = models::NoteType::Note,
                              std::vector<std::string> domains = {}) {
  models::Note note;
  note.title = title.empty() ? "Title " + id : std::move(title);
  note.id = std::move(id);
  note.note_type = type;
  note.domains = std::move(domains);
  return note;
}

inline models::Edge make_edge(std::string source, std::string target,
                              models::EdgeRelation relation = models::EdgeRelation::LinksTo,
                              std::string id = "") {
  models::Edge edge;
  edge.id = id.empty() ? "e-" + source + "-" + target : std::move(id);
  edge.source_id = std::move(source);
  edge.target_id = std::move(target);
  edge.relation = relation;
  return edge;
}

// Adds the notes in order, then each link: "A>B" links A to B, "A=B" is an alias_of edge.
inline GraphEngine make_engine(const std::vector<std::string>& notes,
                               const std::vector<std::string>& links) {
  GraphEngine engine = GraphEngine::create();
  for (const auto& id : notes) {
    engine.add_node(make_note(id));
  }
  for (const auto& link : links) {
    const auto split = link.find_first_of(">=");
    const auto relation =
        link[split] == '>' ? models::EdgeRelation::LinksTo : models::EdgeRelation::AliasOf;
    engine.add_edge(make_edge(link.substr(0, split), link.substr(split + 1), relation));
  }
  return engine;
}

// Stands in for the note database: hands out fixed lists or fails either read.
struct FakeSource {
  std::vector<models::Note> notes;
  std::vector<models::Edge> edges;
  bool notes_fail = false;
  bool edges_fail = false;

  tl::expected<std::vector<models::Note>, std::string> get_all_notes() const {
    if (notes_fail) {
      return tl::unexpected(std::string("notes unreadable"));
    }
    return notes;
  }
  tl::expected<std::vector<models::Edge>, std::string> get_all_edges() const {
    if (edges_fail) {
      return tl::unexpected(std::string("edges unreadable"));
    }
    return edges;
  }
};

}  // namespace tessary::graph::testing
