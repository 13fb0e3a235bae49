// Database: one open connection to a vault's note database `vault.db`.
//
// It sets the file up on opening (tables, indexes, the frontmatter column added to files
// that predate it) and offers one operation per way the rest of the system reads or writes
// notes, links, unresolved links, properties and aliases. Rows are read by column position
// and mapped into the shared records; SQLite's errors are returned unchanged.
//
// Ownership: the `Database` owns its connection exclusively and closes it when dropped; it
// can be moved, not copied. Each statement text is prepared once per connection and reused.
// Thread-safety: none. REQUIRES: one thread at a time uses a `Database` (the vault manager's
// under the vault lock, the indexing thread's only on that thread); the operations are const
// for their callers but touch the connection's statement cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <unordered_map>
#include <vector>

#include "db/error.hpp"
#include "db/property_columns.hpp"
#include "db/sqlite.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"
#include "models/property.hpp"

namespace tessary::db {

class BackgroundCheckpointer;

template <typename T>
using DbResult = tl::expected<T, DbError>;

// What a note contributes to the vault manager's title and path indexes.
struct NoteTitleKeys {
  std::string id;
  std::string title;
  std::vector<std::string> aliases;
  std::string file_path;
};

// Where a note stands in the list of `Database::get_all_notes`: most recently updated first,
// and of notes updated at the same second the one with the larger row id in the table first
// (the list walks idx_notes_updated backwards, whose entries end with the row id).
struct NoteListPlace {
  std::int64_t updated_at = 0;
  std::int64_t row_id = 0;

  // True when a note at this place comes before one at `other` in the list.
  bool precedes(const NoteListPlace& other) const {
    return updated_at != other.updated_at ? updated_at > other.updated_at : row_id > other.row_id;
  }
};

// What a note's frontmatter puts in its row and its property rows: the `frontmatter_json`
// text (none without frontmatter) and each property's column values, in the order of the
// frontmatter's properties.
struct FrontmatterColumns {
  std::optional<std::string> json;
  std::vector<PropertyColumns> properties;
};

// Stored notes by path, each as `Database::get_note_by_path` reads it but without its content
// and frontmatter: a row that does not convert keeps its error, for its path alone.
using NotesByPath = std::unordered_map<std::string, DbResult<models::Note>>;

class Database {
 public:
  // Opens (creating when missing) the database file and sets it up. On any failure the
  // connection is closed and SQLite's error is returned. `hook`, when given, is asked about every
  // statement of the connection, those of the set-up included (tests make steps fail with it).
  static DbResult<Database> open(const std::filesystem::path& path, StatementHook hook = {});

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  ~Database();

  // The set-up statements, in order; the first error ends the set-up (the statement that
  // adds `frontmatter_json` to older files never fails it). Called by `open`.
  DbResult<void> initialize() const;

  // From now on the write-ahead log is copied back into the file by a thread of its own, not
  // inside the commit that fills it (see `BackgroundCheckpointer`); for the connection that
  // writes. Without a second connection to the file the commits go on doing it themselves.
  void checkpoint_in_background();

  // The indexes that no constraint needs (every "idx_" one), dropped and made again with the
  // set-up's own statements, so the file's schema reads exactly as before. Between the two, in
  // one transaction, a fill of empty tables writes its rows without inserting each into every
  // index at a random place; each index is then built once from the sorted rows. Queries
  // meanwhile give the same answers, more slowly. Each stops at its first error.
  DbResult<void> drop_secondary_indexes() const;
  DbResult<void> create_secondary_indexes() const;

  // A statement of the caller's own (no result rows) with ?1, ?2, ... bound in order,
  // prepared through the same statement cache as the operations below.
  DbResult<void> execute(std::string_view sql, std::initializer_list<SqlValue> params = {}) const;
  // `insert_or_replace` ("INSERT OR REPLACE ...") with the same parameters, with the effect
  // and error it has, but first tried as `insert`, the same statement as a plain INSERT of one
  // row. A REPLACE keeps a copy of every page it changes (the statement journal) in case it
  // fails after removing the rows it replaces; the plain INSERT needs none, and when it meets
  // a conflict it fails before writing anything, and the REPLACE runs.
  DbResult<void> insert_else_replace(std::string_view insert, std::string_view insert_or_replace,
                                     std::initializer_list<SqlValue> params) const;
  // The cached prepared statement for a text, for callers that need to read rows themselves.
  DbResult<Statement> prepare(std::string_view sql) const;

  // ---- Writes. The first error ends a write; what earlier statements wrote stays. ----

  // The note row, then its aliases, then (only when it has frontmatter) its properties.
  DbResult<void> insert_note(const models::Note& note) const;
  // Every column but `created_at`, then the aliases, then the properties from the frontmatter
  // or, when the note has none, the removal of all its properties.
  DbResult<void> update_note(const models::Note& note) const;
  // The text of the `frontmatter_json` column for a note's frontmatter; none without one.
  static std::optional<std::string> frontmatter_json(
      const std::optional<models::FrontmatterData>& frontmatter);
  // That text and the property rows' values of a note's frontmatter. They touch no
  // connection, so any thread may make them ahead of the write.
  static FrontmatterColumns frontmatter_columns(
      const std::optional<models::FrontmatterData>& frontmatter);
  // insert_note and update_note with those values made beforehand.
  // REQUIRES: `frontmatter` is frontmatter_columns(note.frontmatter).
  DbResult<void> insert_note(const models::Note& note, const FrontmatterColumns& frontmatter) const;
  DbResult<void> update_note(const models::Note& note, const FrontmatterColumns& frontmatter) const;
  // Replaces the note's alias rows: each alias trimmed, empty ones skipped, and a later one
  // equal to an earlier one apart from ASCII case ignored.
  DbResult<void> sync_note_aliases(std::string_view note_id,
                                   const std::vector<std::string>& aliases) const;
  // Replaces the note's property rows with the frontmatter's properties.
  DbResult<void> sync_note_properties(std::string_view note_id,
                                      const models::FrontmatterData& frontmatter) const;
  // The note row; its links, unresolved links, properties and aliases go with it, and so do
  // the edges into it.
  DbResult<void> delete_note(std::string_view id) const;
  // The note row at the exact path, and what goes with it as with `delete_note`.
  DbResult<void> delete_note_at_path(std::string_view path) const;
  // Gives the note at `old_path` and every note under it as a folder the path with
  // `new_path` in place of `old_path`, then reads the moved notes back in the order of their
  // paths (paths compared byte by byte).
  DbResult<std::vector<models::Note>> relocate_notes(std::string_view old_path,
                                                     std::string_view new_path) const;
  // Runs `body`, a sequence of writes, so that it commits once and leaves what its statements
  // would have left run one by one: what was written before a failing statement stays. The
  // body may run a second time from the start (when SQLite rolled the transaction back), so it
  // must not depend on having run before.
  DbResult<void> write_batch(const std::function<DbResult<void>()>& body) const;

  // ---- Single lookups: the first matching row, or none. ----

  DbResult<std::optional<models::Note>> get_note(std::string_view id) const;
  // Exact, case-sensitive path.
  DbResult<std::optional<models::Note>> get_note_by_path(std::string_view path) const;
  // Title compared by the full Unicode lower-case mapping on both sides, as links match.
  DbResult<std::optional<models::Note>> get_note_by_title(std::string_view title) const;
  // Alias compared by the full Unicode lower-case mapping, as links match.
  DbResult<std::optional<models::Note>> get_note_by_alias(std::string_view alias) const;
  // Whether a note row has the id.
  DbResult<bool> note_exists(std::string_view id) const;
  DbResult<std::optional<models::NoteProperty>> get_note_property(std::string_view note_id,
                                                                  std::string_view key) const;
  DbResult<std::int32_t> get_note_count() const;
  DbResult<std::int32_t> get_edge_count() const;
  // The version of the note parser's rules the stored notes were read by: the file's user
  // version, 0 for a file no scan has marked.
  DbResult<std::int32_t> parse_rules_version() const;
  DbResult<void> set_parse_rules_version(std::int32_t version) const;

  // ---- Lists: collected whole; a row that does not convert fails the whole list. ----

  // Most recently updated first.
  DbResult<std::vector<models::Note>> get_all_notes() const;
  // `get_all_notes`, the same list or the same error, but with every note's tags and
  // frontmatter left empty: all the full-text index takes of a note, without parsing the JSON
  // it does not use.
  DbResult<std::vector<models::Note>> get_all_notes_for_indexing() const;
  // `get_all_notes`' notes, each with its content, content hash and frontmatter left empty, for
  // readers that need neither, and `get_all_edges`' edges, handed to `visit` one at a time in
  // the same order, without keeping the list. A row that does not convert is the same error;
  // the records before it have been visited.
  DbResult<void> for_each_note_without_texts(
      const std::function<void(const models::Note&)>& visit) const;
  DbResult<void> for_each_edge(const std::function<void(const models::Edge&)>& visit) const;
  // Every note row by its path, with its content and frontmatter left empty; a row whose
  // path is not text is left out.
  DbResult<NotesByPath> get_notes_by_path_without_texts() const;
  // The summary of every note: exactly `get_all_notes` made into summaries, the same list or
  // the same error, without reading the texts a summary does not hold.
  DbResult<std::vector<models::NoteSummary>> get_all_note_summaries() const;
  // The same summaries in the order the table stores them, each with its place in the list
  // and with its aliases left absent and given instead as the JSON text of the list (valid
  // during the call): a read of every note without a seek from the index to each row. A row
  // that does not convert is the same error as in `get_all_note_summaries`, the first failing
  // row in the list's order (found by reading the rows in that order again); some summaries
  // may have been visited before it.
  DbResult<void> for_each_note_summary_in_table_order(
      const std::function<void(const models::NoteSummary&, std::string_view aliases_json,
                               NoteListPlace place)>& visit) const;
  // Id, title and aliases of every note, in the order of `get_all_notes` (ties included),
  // without reading the notes' content.
  DbResult<std::vector<NoteTitleKeys>> get_all_title_keys() const;
  DbResult<std::vector<models::Edge>> get_all_edges() const;
  DbResult<std::vector<models::Edge>> get_outlinks(std::string_view note_id) const;
  // One summary per edge row, newest first.
  DbResult<std::vector<models::NoteSummary>> get_outlink_notes(std::string_view note_id) const;
  DbResult<std::vector<models::NoteSummary>> get_backlink_notes(std::string_view note_id) const;
  // Notes one of whose tags begins with the text, both lowered by the full Unicode mapping as
  // links are. The text goes into a LIKE pattern unchanged, so '%' and '_' in it act as
  // wildcards.
  DbResult<std::vector<models::NoteSummary>> query_notes_by_tag(std::string_view tag) const;
  DbResult<std::vector<models::NoteSummary>> query_notes_by_property_exists(
      std::string_view key) const;
  // `value_text` equal to the value.
  DbResult<std::vector<models::NoteSummary>> query_notes_by_property_equals(
      std::string_view key, std::string_view value) const;
  // `value_text` containing the value, a LIKE match ignoring ASCII case (wildcards act).
  DbResult<std::vector<models::NoteSummary>> query_notes_by_property_contains(
      std::string_view key, std::string_view value) const;
  DbResult<std::vector<models::NoteProperty>> get_note_properties(std::string_view note_id) const;
  DbResult<std::vector<models::UnresolvedLink>> get_all_unresolved_links() const;

  // ---- Row mapping of the current row of a statement, by column position. ----

  // id, title, content, file_path, content_hash, created_at, updated_at, word_count,
  // note_type, domains, aliases, frontmatter_json. An unknown `note_type` text reads as a
  // note; `domains` or `aliases` text that is no JSON array of strings as an empty list;
  // `frontmatter_json` that is NULL or does not read as frontmatter as none.
  static DbResult<models::Note> note_from_row(const Statement& row);
  // id, title, file_path, note_type, updated_at, word_count.
  static DbResult<models::NoteSummary> note_summary_from_row(const Statement& row);
  // The note columns, checked as `note_from_row` checks them, into the note's summary.
  static DbResult<models::NoteSummary> summary_from_note_row(const Statement& row);
  // The same into `summary`, every field of which it sets, reusing the storage of its texts.
  // On an error `summary` holds part of the row.
  static DbResult<void> read_summary_from_note_row(const Statement& row,
                                                   models::NoteSummary& summary);
  // The same with `summary.aliases` left absent, answering the JSON text of the aliases' list
  // instead: the stored text itself when it is already that text, else written into
  // `scratch`. The view is valid until the row's statement steps or `scratch` changes.
  static DbResult<std::string_view> read_summary_and_aliases_json(const Statement& row,
                                                                  models::NoteSummary& summary,
                                                                  std::string& scratch);
  // id, title, aliases; `aliases` read as in `note_from_row`.
  static DbResult<NoteTitleKeys> note_title_keys_from_row(const Statement& row);
  // id, source_id, target_id, relation, context, line_number, created_by, confidence,
  // created_at. Unknown relation or creator texts read as the first variant.
  static DbResult<models::Edge> edge_from_row(const Statement& row);
  // note_id, key, value_text, value_number, value_boolean, value_date, value_type.
  static DbResult<models::NoteProperty> note_property_from_row(const Statement& row);
  // id, source_id, target_title, context, line_number, created_at.
  static DbResult<models::UnresolvedLink> unresolved_link_from_row(const Statement& row);

 private:
  explicit Database(Connection connection);

  // The alias and property rows of sync_note_aliases and sync_note_properties, without
  // deleting the note's earlier ones: for a note row that has none.
  DbResult<void> insert_note_aliases(std::string_view note_id,
                                     const std::vector<std::string>& aliases) const;
  DbResult<void> insert_note_properties(std::string_view note_id,
                                        const models::FrontmatterData& frontmatter,
                                        const std::vector<PropertyColumns>& columns) const;

  // Runs a multi-statement write inside one transaction when none is open, with the same
  // outcome as running its statements one by one (see the definition).
  template <typename Body>
  DbResult<void> batched(Body&& body) const;

  // The connection is the only state; the statement cache inside it changes on reads too.
  mutable Connection connection_;
  // Declared after the connection, so that it stops before the connection closes.
  std::unique_ptr<BackgroundCheckpointer> checkpointer_;
};

}  // namespace tessary::db
