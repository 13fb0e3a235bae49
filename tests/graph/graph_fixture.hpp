// Small builders for graph tests: notes and edges with readable ids, an engine built from a
// list of links written "A>B" (links_to) or "A=B" (alias_of), and a load from a note database
// that holds given lists.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tl/expected.hpp>
#include <vector>

#include "db/schema.hpp"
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

// What a note database holds for a load: its notes, most recently updated first (each id
// once), and its edges in the order they were stored; either read may be made to fail.
struct FakeSource {
  std::vector<models::Note> notes;
  std::vector<models::Edge> edges;
  bool notes_fail = false;
  bool edges_fail = false;
};

// Loads the engine through `GraphEngine::load_from_db` from a note database in a temporary
// folder that holds the source. An edge whose notes are not both stored is written all the
// same (with the foreign-key check off), and one that repeats an earlier edge's source, target
// and relation is left out, as the table's unique index has it. A failing read fails with
// "notes unreadable" or "edges unreadable"; the error is the database error's message.
inline tl::expected<void, std::string> load(GraphEngine& engine, const FakeSource& source) {
  std::string folder = (std::filesystem::temp_directory_path() / "tessary-graph-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    return tl::unexpected(std::string("no temporary folder"));
  }
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_folder{folder};

  auto reads_fail = std::make_shared<bool>(false);
  auto fail_reads = [reads_fail, &source](std::string_view sql) -> std::optional<db::DbError> {
    if (*reads_fail && source.notes_fail && sql.find("FROM notes") != std::string_view::npos) {
      return db::DbError::sqlite(1, "notes unreadable");
    }
    if (*reads_fail && source.edges_fail && sql.find("FROM edges") != std::string_view::npos) {
      return db::DbError::sqlite(1, "edges unreadable");
    }
    return std::nullopt;
  };
  auto database = db::Database::open(std::filesystem::path(folder) / "vault.db", fail_reads);
  if (!database) {
    return tl::unexpected(database.error().message());
  }
  const auto count = static_cast<std::int64_t>(source.notes.size());
  for (std::int64_t i = 0; i < count; ++i) {
    models::Note note = source.notes[static_cast<std::size_t>(i)];
    note.file_path = note.id + ".md";
    note.updated_at = count - i;
    if (auto stored = database->insert_note(note); !stored) {
      return tl::unexpected(stored.error().message());
    }
  }
  if (auto off = database->execute("PRAGMA foreign_keys = OFF"); !off) {
    return tl::unexpected(off.error().message());
  }
  for (const models::Edge& edge : source.edges) {
    auto stored = database->execute(
        "INSERT OR IGNORE INTO edges (id, source_id, target_id, relation, context, line_number, "
        "created_by, confidence, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        {edge.id, edge.source_id, edge.target_id, models::to_string(edge.relation), edge.context,
         edge.line_number, models::to_string(edge.created_by), edge.confidence, edge.created_at});
    if (!stored) {
      return tl::unexpected(stored.error().message());
    }
  }
  *reads_fail = true;
  return engine.load_from_db(*database).map_error(
      [](const db::DbError& error) { return error.message(); });
}

}  // namespace tessary::graph::testing
