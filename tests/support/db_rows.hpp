// Rows written and read for tests the way no application path needs them: one edge stored on
// its own, and every note without its texts collected into a list.
//
// Thread-safety: that of the `Database` passed in.
#pragma once

#include <string_view>
#include <vector>

#include "db/schema.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"

namespace tessary::testing {

// Stores the edge, replacing one with the same source, target and relation; fails with
// SQLite's foreign-key error when either end names no stored note.
inline db::DbResult<void> insert_edge(const db::Database& db, const models::Edge& edge) {
  constexpr std::string_view kInsertEdge =
      "INSERT OR REPLACE INTO edges (id, source_id, target_id, relation, context, line_number, "
      "created_by, confidence, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
  return db.execute(
      kInsertEdge,
      {edge.id, edge.source_id, edge.target_id, models::to_string(edge.relation), edge.context,
       edge.line_number, models::to_string(edge.created_by), edge.confidence, edge.created_at});
}

// The notes `Database::for_each_note_without_texts` visits, as one list; on an error, the
// error alone.
inline db::DbResult<std::vector<models::Note>> notes_without_texts(const db::Database& db) {
  std::vector<models::Note> notes;
  auto read =
      db.for_each_note_without_texts([&notes](const models::Note& note) { notes.push_back(note); });
  if (!read) {
    return tl::unexpected(read.error());
  }
  return notes;
}

}  // namespace tessary::testing
