/*
 * Reads the link rows of one note or of a set of notes, then rewrites them so the tables end up as
 * if those rows were deleted and the new links stored one by one. `read_of_note` and
 * `read_of_notes` fill a StoredLinks with each own row's rowid and indexed columns, plus the
 * largest rowid held by any other note. `replace` works out the rowid each new row would land on
 * after that rowid, keeps old rows already sitting there with the same indexed columns, deletes
 * the rest, then updates or inserts. Every query runs through `each_row`, which prepares, binds
 * and steps a statement and stops at the first error. The rowids in StoredLinks hold only while
 * the tables are unchanged, so reading and `replace` belong in one transaction.
 */
#include "db/link_rows.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace tessary::db::link_rows {

namespace {

// Lists the note's edges with a 0/1 flag that says whether a note with the target id is stored;
// only this single-note read fills `target_exists`.
constexpr std::string_view kSelectNoteEdges =
    "SELECT rowid, target_id, relation, EXISTS (SELECT 1 FROM notes WHERE id = edges.target_id) "
    "FROM edges WHERE source_id = ?1";
constexpr std::string_view kSelectNoteUnresolved =
    "SELECT rowid FROM unresolved_links WHERE source_id = ?1";
// Walks the table from its last rowid down to the first row of another note: only the note's
// own rows when they are the newest.
constexpr std::string_view kLastOtherEdge =
    "SELECT rowid FROM edges WHERE source_id <> ?1 ORDER BY rowid DESC LIMIT 1";
constexpr std::string_view kLastOtherUnresolved =
    "SELECT rowid FROM unresolved_links WHERE source_id <> ?1 ORDER BY rowid DESC LIMIT 1";
// Has no WHERE: each table is read whole, once, and `read_rows_of` sorts the rows by source.
constexpr std::string_view kSelectAllEdges =
    "SELECT rowid, source_id, target_id, relation FROM edges";
constexpr std::string_view kSelectAllUnresolved = "SELECT rowid, source_id FROM unresolved_links";

constexpr std::string_view kDeleteEdge = "DELETE FROM edges WHERE rowid = ?1";
// Sets only columns outside the unique index on source, target and relation, for an old row whose
// indexed columns already match the new edge.
constexpr std::string_view kUpdateEdge =
    "UPDATE edges SET id = ?2, context = ?3, line_number = ?4, created_by = ?5, confidence = ?6, "
    "created_at = ?7 WHERE rowid = ?1";
constexpr std::string_view kInsertEdge =
    "INSERT OR REPLACE INTO edges (rowid, id, source_id, target_id, relation, context, "
    "line_number, created_by, confidence, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
    "?10)";
// kInsertEdge as a plain INSERT, tried first (see Database::insert_else_replace).
constexpr std::string_view kInsertNewEdge =
    "INSERT INTO edges (rowid, id, source_id, target_id, relation, context, line_number, "
    "created_by, confidence, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr std::string_view kDeleteUnresolved = "DELETE FROM unresolved_links WHERE rowid = ?1";
// Leaves `source_id`, the one indexed column besides the id, as it is.
constexpr std::string_view kUpdateUnresolved =
    "UPDATE unresolved_links SET id = ?2, target_title = ?3, context = ?4, line_number = ?5, "
    "created_at = ?6 WHERE rowid = ?1";
constexpr std::string_view kInsertUnresolved =
    "INSERT INTO unresolved_links (rowid, id, source_id, target_title, context, line_number, "
    "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// Runs a query and hands each row to `row`; stops at the first error.
template <typename Row>
DbResult<void> each_row(const Database& db, std::string_view sql,
                        std::initializer_list<SqlValue> params, Row row) {
  auto statement = db.prepare(sql);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  if (auto bound = statement->bind(params); !bound) {
    return bound;
  }
  // Each step yields true while a row is present, and false ends the loop with success, so an
  // empty result calls `row` zero times.
  for (;;) {
    auto stepped = statement->step();
    if (!stepped) {
      return tl::unexpected(stepped.error());
    }
    if (!*stepped) {
      return {};
    }
    if (auto taken = row(*statement); !taken) {
      return taken;
    }
  }
}

// Returns the rowid of the last row the query yields, and 0 when it yields none; both queries used
// here have LIMIT 1, so that is their single row or 0.
DbResult<std::int64_t> last_rowid(const Database& db, std::string_view sql,
                                  std::string_view source_id) {
  std::int64_t last = 0;
  auto read = each_row(db, sql, {source_id}, [&](const Statement& row) -> DbResult<void> {
    auto rowid = row.int64(0);
    if (!rowid) {
      return tl::unexpected(rowid.error());
    }
    last = *rowid;
    return {};
  });
  if (!read) {
    return tl::unexpected(read.error());
  }
  return last;
}

// Reads every row of a link table whose first two columns are the rowid and the source id:
// a row of one of the notes read goes to `take` with its rowid and the caller's view of its
// source id (`own_source`, null for another note's row); any other row only raises
// `last_other` to its rowid.
template <typename OwnSource, typename Take>
DbResult<void> read_rows_of(const Database& db, std::string_view sql, const OwnSource& own_source,
                            std::int64_t& last_other, Take take) {
  return each_row(db, sql, {}, [&](const Statement& row) -> DbResult<void> {
    auto rowid = row.int64(0);
    auto source = row.text_view(1);
    if (!rowid || !source) {
      return tl::unexpected(!rowid ? rowid.error() : source.error());
    }
    // The row keeps the returned pointer, not `source`, so stored source ids view the caller's
    // strings rather than the statement's current row.
    const std::string_view* own = own_source(*source);
    if (own == nullptr) {
      // Takes the maximum because a full-table SELECT without ORDER BY does not promise rowid
      // order.
      last_other = std::max(last_other, *rowid);
      return {};
    }
    return take(row, *rowid, *own);
  });
}

// What the unique index of `edges` compares, as views into an edge.
struct UniqueKey {
  std::string_view source_id;
  std::string_view target_id;
  models::EdgeRelation relation;
  bool operator==(const UniqueKey&) const = default;
};

struct UniqueKeyHash {
  std::size_t operator()(const UniqueKey& key) const noexcept {
    const std::size_t source = std::hash<std::string_view>{}(key.source_id);
    const std::size_t target = std::hash<std::string_view>{}(key.target_id);
    // Multiplying the target's hash keeps an edge and its reverse, with source and target swapped,
    // from hashing alike, which a plain XOR of the two would cause.
    return source ^ (target * 0x9e3779b97f4a7c15ULL) ^ static_cast<std::size_t>(key.relation);
  }
};

// Where each new edge lands: what the one-by-one writes would give it. Every write takes the
// rowid after the largest one present, so the rows follow `last_other` one apart; an edge that
// a later one with the same source, target and relation replaces is left out (null), its
// rowid unused.
std::vector<std::pair<std::int64_t, const models::Edge*>> landing_rowids(
    const std::vector<models::Edge>& edges, std::int64_t last_other) {
  std::vector<std::pair<std::int64_t, const models::Edge*>> placed;
  placed.reserve(edges.size());
  std::unordered_map<UniqueKey, std::size_t, UniqueKeyHash> slot_of;
  slot_of.reserve(edges.size());
  std::int64_t next = last_other;
  for (const models::Edge& edge : edges) {
    const UniqueKey key{edge.source_id, edge.target_id, edge.relation};
    // Example: last_other 10 and edges A, B, A2, where A2 has A's key. A takes slot 0 at 11 and B
    // slot 1 at 12. A2 finds slot 0, nulls it and takes slot 2 at 13, so rowid 11 goes unused.
    auto [slot, fresh] = slot_of.try_emplace(key, placed.size());
    if (!fresh) {
      placed[slot->second].second = nullptr;
      slot->second = placed.size();
    }
    // Every edge uses up one rowid, even one replaced later, because its own one-by-one write
    // would have taken one.
    placed.emplace_back(++next, &edge);
  }
  return placed;
}

}  // namespace

// Reads in order: own edges, own unresolved links, then the largest rowid of other notes in each
// table. A failing query ends the read with its error and no partial result.
DbResult<StoredLinks> read_of_note(const Database& db, std::string_view source_id) {
  StoredLinks stored;
  auto edges =
      each_row(db, kSelectNoteEdges, {source_id}, [&](const Statement& row) -> DbResult<void> {
        auto rowid = row.int64(0);
        auto target = row.text(1);
        auto relation = row.text(2);
        auto exists = row.int64(3);
        if (!rowid || !target || !relation || !exists) {
          return tl::unexpected(!rowid      ? rowid.error()
                                : !target   ? target.error()
                                : !relation ? relation.error()
                                            : exists.error());
        }
        // `source_id` is the caller's view, stored as is, so the caller's string must outlive the
        // result.
        stored.edges.push_back(
            {*rowid, source_id, std::move(*target), std::move(*relation), *exists != 0});
        return {};
      });
  if (!edges) {
    return tl::unexpected(edges.error());
  }
  auto unresolved =
      each_row(db, kSelectNoteUnresolved, {source_id}, [&](const Statement& row) -> DbResult<void> {
        auto rowid = row.int64(0);
        if (!rowid) {
          return tl::unexpected(rowid.error());
        }
        stored.unresolved.push_back({*rowid, source_id});
        return {};
      });
  if (!unresolved) {
    return tl::unexpected(unresolved.error());
  }
  auto last_edge = last_rowid(db, kLastOtherEdge, source_id);
  if (!last_edge) {
    return tl::unexpected(last_edge.error());
  }
  auto last_unresolved = last_rowid(db, kLastOtherUnresolved, source_id);
  if (!last_unresolved) {
    return tl::unexpected(last_unresolved.error());
  }
  stored.last_other_edge = *last_edge;
  stored.last_other_unresolved = *last_unresolved;
  return stored;
}

DbResult<StoredLinks> read_of_notes(const Database& db,
                                    const std::unordered_set<std::string_view>& sources) {
  StoredLinks stored;
  // A note's rows mostly follow one another, so the last source's lookup usually answers.
  std::optional<std::string> last_source;
  auto last_own = sources.end();
  const auto own_source = [&](std::string_view source) -> const std::string_view* {
    if (!last_source || source != *last_source) {
      last_source = source;
      last_own = sources.find(source);
    }
    // The pointer is into `sources`, whose elements do not move, so it stays valid across rows and
    // steps.
    return last_own == sources.end() ? nullptr : &*last_own;
  };
  auto edges = read_rows_of(
      db, kSelectAllEdges, own_source, stored.last_other_edge,
      [&](const Statement& row, std::int64_t rowid, std::string_view source) -> DbResult<void> {
        auto target = row.text(2);
        auto relation = row.text(3);
        if (!target || !relation) {
          return tl::unexpected(!target ? target.error() : relation.error());
        }
        // A full-table read leaves `target_exists` false.
        stored.edges.push_back({rowid, source, std::move(*target), std::move(*relation), false});
        return {};
      });
  if (!edges) {
    return tl::unexpected(edges.error());
  }
  auto unresolved = read_rows_of(
      db, kSelectAllUnresolved, own_source, stored.last_other_unresolved,
      [&](const Statement&, std::int64_t rowid, std::string_view source) -> DbResult<void> {
        stored.unresolved.push_back({rowid, source});
        return {};
      });
  if (!unresolved) {
    return tl::unexpected(unresolved.error());
  }
  return stored;
}

DbResult<void> replace(const Database& db, const StoredLinks& stored,
                       const std::vector<models::Edge>& edges,
                       const std::vector<models::UnresolvedLink>& unresolved) {
  // Rowids above `last_other_edge` belong to no other note, so new rows placed there can only meet
  // the notes' own old rows.
  const auto placed_edges = landing_rowids(edges, stored.last_other_edge);
  std::unordered_map<std::int64_t, const StoredEdge*> old_edges;
  old_edges.reserve(stored.edges.size());
  for (const StoredEdge& row : stored.edges) {
    old_edges.emplace(row.rowid, &row);
  }
  // Which old rows a new one is written over; the others go first, so that no new row meets a
  // unique key still held by an old one.
  std::unordered_set<std::int64_t> kept;
  for (const auto& [rowid, edge] : placed_edges) {
    if (edge == nullptr) {
      continue;
    }
    // Example: old row 11 is n1→n2 with relation links, and last_other_edge is 10. A first new
    // edge n1→n2 links lands at 11, matches and is kept. A first new edge n1→n3 would see row 11
    // deleted and a new row inserted at 11.
    auto old = old_edges.find(rowid);
    if (old != old_edges.end() && old->second->source_id == edge->source_id &&
        old->second->target_id == edge->target_id &&
        old->second->relation == models::to_string(edge->relation)) {
      kept.insert(rowid);
    }
  }
  // Deleting before any write also frees each rowid a new edge needs that an unmatched old row
  // still holds.
  for (const StoredEdge& row : stored.edges) {
    if (!kept.contains(row.rowid)) {
      if (auto deleted = db.execute(kDeleteEdge, {row.rowid}); !deleted) {
        return deleted;
      }
    }
  }
  for (const auto& [rowid, edge] : placed_edges) {
    if (edge == nullptr) {
      continue;
    }
    const auto created_by = models::to_string(edge->created_by);
    // A kept row gets only the columns outside the index; a new row is written whole, including
    // the rowid it must land on.
    auto written = kept.contains(rowid)
                       ? db.execute(kUpdateEdge, {rowid, edge->id, edge->context, edge->line_number,
                                                  created_by, edge->confidence, edge->created_at})
                       : db.insert_else_replace(
                             kInsertNewEdge, kInsertEdge,
                             {rowid, edge->id, edge->source_id, edge->target_id,
                              models::to_string(edge->relation), edge->context, edge->line_number,
                              created_by, edge->confidence, edge->created_at});
    if (!written) {
      return written;
    }
  }

  // Unresolved links: nothing replaces one, and only the source is indexed besides the id.
  std::vector<std::pair<std::int64_t, const models::UnresolvedLink*>> placed_unresolved;
  placed_unresolved.reserve(unresolved.size());
  for (std::size_t i = 0; i < unresolved.size(); ++i) {
    // Rowids run one apart after `last_other_unresolved`: with 5 and three links they are 6, 7 and
    // 8.
    placed_unresolved.emplace_back(stored.last_other_unresolved + 1 + static_cast<std::int64_t>(i),
                                   &unresolved[i]);
  }
  std::unordered_map<std::int64_t, const StoredUnresolved*> old_unresolved;
  old_unresolved.reserve(stored.unresolved.size());
  for (const StoredUnresolved& row : stored.unresolved) {
    old_unresolved.emplace(row.rowid, &row);
  }
  std::unordered_set<std::int64_t> kept_unresolved;
  for (const auto& [rowid, link] : placed_unresolved) {
    auto old = old_unresolved.find(rowid);
    // Only the source is compared; the id, the other indexed column, is rewritten by the update
    // anyway.
    if (old != old_unresolved.end() && old->second->source_id == link->source_id) {
      kept_unresolved.insert(rowid);
    }
  }
  // As for edges, unmatched old rows go before any insert, so no new row meets a rowid still
  // taken.
  for (const StoredUnresolved& row : stored.unresolved) {
    if (!kept_unresolved.contains(row.rowid)) {
      if (auto deleted = db.execute(kDeleteUnresolved, {row.rowid}); !deleted) {
        return deleted;
      }
    }
  }
  for (const auto& [rowid, link] : placed_unresolved) {
    auto written =
        kept_unresolved.contains(rowid)
            ? db.execute(kUpdateUnresolved, {rowid, link->id, link->target_title, link->context,
                                             link->line_number, link->created_at})
            : db.execute(kInsertUnresolved, {rowid, link->id, link->source_id, link->target_title,
                                             link->context, link->line_number, link->created_at});
    if (!written) {
      return written;
    }
  }
  return {};
}

}  // namespace tessary::db::link_rows
