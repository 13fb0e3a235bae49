// Rewriting the stored links of notes: the `edges` and `unresolved_links` rows whose source is
// one of a set of notes are replaced by new ones.
//
// The result is exactly what deleting those rows and then storing the new ones one by one
// leaves ("INSERT OR REPLACE" for an edge, so a later link to the same note replaces an earlier
// one): the same rows, down to their rowids, so every later read lists them in the same order.
// The work is less: a new row that lands on the rowid of an old row with the same indexed
// columns (an edge's source, target and relation; an unresolved link's source) is written over
// it in place, which leaves every index but the one on the id alone. Saving a note whose links
// did not move, or rescanning an unchanged vault, is then one such write per link.
//
// Thread-safety: none; REQUIRES the caller's exclusive use of the connection, inside one
// transaction from `read_*` to `replace`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/schema.hpp"
#include "models/edge.hpp"

namespace tessary::db::link_rows {

// A row's source id is a view of the caller's id of that note, which must outlive it.
struct StoredEdge {
  std::int64_t rowid = 0;
  std::string_view source_id;
  std::string target_id;
  std::string relation;        // the column's text, as the unique index compares it
  bool target_exists = false;  // known to name a stored note (filled by `read_of_note` only)
};

struct StoredUnresolved {
  std::int64_t rowid = 0;
  std::string_view source_id;
};

// The link rows of some notes, and the largest rowid of every other note's rows: the rowid
// after which new rows are stored once the notes' own rows are gone (0: none).
struct StoredLinks {
  std::vector<StoredEdge> edges;
  std::vector<StoredUnresolved> unresolved;
  std::int64_t last_other_edge = 0;
  std::int64_t last_other_unresolved = 0;
};

// The link rows of one note.
DbResult<StoredLinks> read_of_note(const Database& db, std::string_view source_id);
// The link rows of every note in `sources`, read in one pass over each table.
DbResult<StoredLinks> read_of_notes(const Database& db,
                                    const std::unordered_set<std::string_view>& sources);

// Replaces the rows in `stored` by `edges` and `unresolved`, each stored in list order.
// REQUIRES: `stored` was read in the current transaction; every edge's target is a stored
// note and its source is one of the notes read.
DbResult<void> replace(const Database& db, const StoredLinks& stored,
                       const std::vector<models::Edge>& edges,
                       const std::vector<models::UnresolvedLink>& unresolved);

}  // namespace tessary::db::link_rows
