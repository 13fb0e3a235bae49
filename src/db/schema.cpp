#include "db/schema.hpp"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <exception>
#include <new>
#include <thread>

#include "db/checkpointer.hpp"
#include "db/property_columns.hpp"
#include "models/json.hpp"
#include "models/unicode.hpp"

namespace tessary::db {

namespace {

// The set-up of a file, in order. These texts define the file format: keep them unchanged.

constexpr std::array<const char*, 13> kSetupSteps = {
    "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;",
    "CREATE TABLE IF NOT EXISTS notes ( id TEXT PRIMARY KEY, title TEXT NOT NULL, content TEXT "
    "NOT NULL, file_path TEXT UNIQUE NOT NULL, content_hash TEXT NOT NULL, created_at INTEGER NOT "
    "NULL, updated_at INTEGER NOT NULL, word_count INTEGER DEFAULT 0, note_type TEXT DEFAULT "
    "'note', domains TEXT, aliases TEXT, frontmatter_json TEXT )",
    "ALTER TABLE notes ADD COLUMN frontmatter_json TEXT",
    "CREATE INDEX IF NOT EXISTS idx_notes_file_path ON notes(file_path); CREATE INDEX IF NOT "
    "EXISTS idx_notes_updated ON notes(updated_at); CREATE INDEX IF NOT EXISTS idx_notes_type ON "
    "notes(note_type);",
    "CREATE INDEX IF NOT EXISTS idx_notes_title ON notes(title COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS edges ( id TEXT PRIMARY KEY, source_id TEXT NOT NULL, target_id "
    "TEXT NOT NULL, relation TEXT NOT NULL, context TEXT, line_number INTEGER, created_by TEXT "
    "DEFAULT 'extracted', confidence REAL DEFAULT 1.0, created_at INTEGER NOT NULL, FOREIGN KEY "
    "(source_id) REFERENCES notes(id) ON DELETE CASCADE, FOREIGN KEY (target_id) REFERENCES "
    "notes(id) ON DELETE CASCADE, UNIQUE(source_id, target_id, relation) )",
    "CREATE INDEX IF NOT EXISTS idx_edges_source ON edges(source_id); CREATE INDEX IF NOT EXISTS "
    "idx_edges_target ON edges(target_id); CREATE INDEX IF NOT EXISTS idx_edges_relation ON "
    "edges(relation);",
    "CREATE TABLE IF NOT EXISTS unresolved_links ( id TEXT PRIMARY KEY, source_id TEXT NOT NULL, "
    "target_title TEXT NOT NULL, context TEXT, line_number INTEGER, created_at INTEGER NOT NULL, "
    "FOREIGN KEY (source_id) REFERENCES notes(id) ON DELETE CASCADE )",
    "CREATE INDEX IF NOT EXISTS idx_unresolved_source ON unresolved_links(source_id)",
    "CREATE TABLE IF NOT EXISTS note_properties ( note_id TEXT NOT NULL, key TEXT NOT NULL, "
    "value_text TEXT, value_number REAL, value_boolean INTEGER, value_date INTEGER, value_type "
    "TEXT NOT NULL, PRIMARY KEY (note_id, key), FOREIGN KEY (note_id) REFERENCES notes(id) ON "
    "DELETE CASCADE )",
    "CREATE INDEX IF NOT EXISTS idx_properties_key ON note_properties(key); CREATE INDEX IF NOT "
    "EXISTS idx_properties_key_value ON note_properties(key, value_text); CREATE INDEX IF NOT "
    "EXISTS idx_properties_key_number ON note_properties(key, value_number); CREATE INDEX IF NOT "
    "EXISTS idx_properties_key_date ON note_properties(key, value_date);",
    "CREATE TABLE IF NOT EXISTS note_aliases ( note_id TEXT NOT NULL, alias TEXT NOT NULL COLLATE "
    "NOCASE, PRIMARY KEY (note_id, alias), FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE "
    "CASCADE )",
    "CREATE INDEX IF NOT EXISTS idx_aliases_alias ON note_aliases(alias COLLATE NOCASE)",
};

// The steps that create the "idx_" indexes, and those indexes' names.
constexpr std::array<std::size_t, 6> kSecondaryIndexSteps = {3, 4, 6, 8, 10, 12};
constexpr std::array<const char*, 13> kSecondaryIndexes = {
    "idx_notes_file_path",      "idx_notes_updated",         "idx_notes_type",
    "idx_notes_title",          "idx_edges_source",          "idx_edges_target",
    "idx_edges_relation",       "idx_unresolved_source",     "idx_properties_key",
    "idx_properties_key_value", "idx_properties_key_number", "idx_properties_key_date",
    "idx_aliases_alias",
};

// The step that adds `frontmatter_json` to files made before the column existed.
constexpr std::size_t kFrontmatterColumnStep = 2;

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;
constexpr std::chrono::milliseconds kBusyTimeout{kBusyTimeoutMs};
// The step that sets the journal mode.
constexpr std::size_t kJournalStep = 0;

constexpr std::string_view kSelectNote =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json FROM notes WHERE id = ?1";
constexpr std::string_view kSelectNoteByPath =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json FROM notes WHERE file_path = ?1";
constexpr std::string_view kSelectNoteByTitle =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json FROM notes WHERE tessary_lower(title) = "
    "tessary_lower(?1)";
constexpr std::string_view kSelectNoteByAlias =
    "SELECT n.id, n.title, n.content, n.file_path, n.content_hash, n.created_at, n.updated_at, "
    "n.word_count, n.note_type, n.domains, n.aliases, n.frontmatter_json FROM notes n INNER JOIN "
    "note_aliases a ON n.id = a.note_id WHERE tessary_lower(a.alias) = tessary_lower(?1)";
constexpr std::string_view kSelectAllNotes =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json FROM notes ORDER BY updated_at DESC";
// kSelectAllNotes in the table's order, with each row's id in the table.
constexpr std::string_view kSelectAllNotesInTableOrder =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, domains, aliases, frontmatter_json, rowid FROM notes";
constexpr int kRowIdColumn = 12;
// kSelectAllNotes with the content, its hash and the frontmatter replaced by the empty text
// when they are texts. typeof() reads a column's type, and a value of another kind is passed
// through, so a row fails to convert exactly as it does in kSelectAllNotes.
constexpr std::string_view kSelectAllNotesWithoutTexts =
    "SELECT id, title, CASE typeof(content) WHEN 'text' THEN '' ELSE content END AS content, "
    "file_path, CASE typeof(content_hash) WHEN 'text' THEN '' ELSE content_hash END AS "
    "content_hash, created_at, updated_at, word_count, note_type, domains, aliases, CASE "
    "typeof(frontmatter_json) WHEN 'text' THEN '' ELSE frontmatter_json END AS frontmatter_json "
    "FROM notes ORDER BY updated_at DESC";
// kSelectAllNotes with the tags and the frontmatter replaced as in kSelectAllNotesWithoutTexts.
constexpr std::string_view kSelectAllNotesForIndexing =
    "SELECT id, title, content, file_path, content_hash, created_at, updated_at, word_count, "
    "note_type, CASE typeof(domains) WHEN 'text' THEN '' ELSE domains END AS domains, aliases, "
    "CASE typeof(frontmatter_json) WHEN 'text' THEN '' ELSE frontmatter_json END AS "
    "frontmatter_json FROM notes ORDER BY updated_at DESC";
// The same order as kSelectAllNotes: both walk idx_notes_updated backwards.
constexpr std::string_view kSelectAllTitleKeys =
    "SELECT id, title, aliases, file_path FROM notes ORDER BY updated_at DESC";

constexpr std::string_view kSelectAllEdges =
    "SELECT id, source_id, target_id, relation, context, line_number, created_by, confidence, "
    "created_at FROM edges";
constexpr std::string_view kSelectOutlinks =
    "SELECT id, source_id, target_id, relation, context, line_number, created_by, confidence, "
    "created_at FROM edges WHERE source_id = ?1";

constexpr std::string_view kSelectOutlinkNotes =
    "SELECT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM notes n "
    "INNER JOIN edges e ON e.target_id = n.id WHERE e.source_id = ?1 ORDER BY n.updated_at DESC";
constexpr std::string_view kSelectBacklinkNotes =
    "SELECT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM notes n "
    "INNER JOIN edges e ON e.source_id = n.id WHERE e.target_id = ?1 ORDER BY n.updated_at DESC";
constexpr std::string_view kSelectNotesByTag =
    "SELECT DISTINCT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM "
    "notes n WHERE tessary_lower(n.domains) LIKE tessary_lower(?1) ORDER BY n.updated_at DESC";
constexpr std::string_view kSelectNotesByPropertyExists =
    "SELECT DISTINCT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM "
    "notes n INNER JOIN note_properties p ON n.id = p.note_id WHERE p.key = ?1 ORDER BY "
    "n.updated_at DESC";
constexpr std::string_view kSelectNotesByPropertyEquals =
    "SELECT DISTINCT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM "
    "notes n INNER JOIN note_properties p ON n.id = p.note_id WHERE p.key = ?1 AND p.value_text = "
    "?2 ORDER BY n.updated_at DESC";
constexpr std::string_view kSelectNotesByPropertyContains =
    "SELECT DISTINCT n.id, n.title, n.file_path, n.note_type, n.updated_at, n.word_count FROM "
    "notes n INNER JOIN note_properties p ON n.id = p.note_id WHERE p.key = ?1 AND p.value_text "
    "LIKE ?2 ORDER BY n.updated_at DESC";

constexpr std::string_view kSelectProperty =
    "SELECT note_id, key, value_text, value_number, value_boolean, value_date, value_type FROM "
    "note_properties WHERE note_id = ?1 AND key = ?2";
constexpr std::string_view kSelectProperties =
    "SELECT note_id, key, value_text, value_number, value_boolean, value_date, value_type FROM "
    "note_properties WHERE note_id = ?1";
constexpr std::string_view kSelectUnresolvedLinks =
    "SELECT id, source_id, target_title, context, line_number, created_at FROM unresolved_links";

constexpr std::string_view kCountNotes = "SELECT COUNT(*) FROM notes";
constexpr std::string_view kCountEdges = "SELECT COUNT(*) FROM edges";

constexpr std::string_view kInsertNote =
    "INSERT INTO notes (id, title, content, file_path, content_hash, created_at, updated_at, "
    "word_count, note_type, domains, aliases, frontmatter_json) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
    "?7, ?8, ?9, ?10, ?11, ?12)";
constexpr std::string_view kUpdateNote =
    "UPDATE notes SET title = ?2, content = ?3, file_path = ?4, content_hash = ?5, updated_at = "
    "?6, word_count = ?7, note_type = ?8, domains = ?9, aliases = ?10, frontmatter_json = ?11 "
    "WHERE id = ?1";
constexpr std::string_view kDeleteAliases = "DELETE FROM note_aliases WHERE note_id = ?1";
constexpr std::string_view kInsertAlias =
    "INSERT OR IGNORE INTO note_aliases (note_id, alias) VALUES (?1, ?2)";
constexpr std::string_view kDeleteProperties = "DELETE FROM note_properties WHERE note_id = ?1";
constexpr std::string_view kInsertProperty =
    "INSERT OR REPLACE INTO note_properties (note_id, key, value_text, value_number, "
    "value_boolean, value_date, value_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// kInsertProperty as a plain INSERT, tried first (see insert_else_replace).
constexpr std::string_view kInsertNewProperty =
    "INSERT INTO note_properties (note_id, key, value_text, value_number, value_boolean, "
    "value_date, value_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// JSON writers are our own, but nlohmann may still throw from inside them; a failed write is
// stored as the empty text.
template <typename MakeJson>
std::string json_text(MakeJson make) {
  try {
    return models::dump(make());
  } catch (const std::exception&) {
    return std::string();
  }
}

// The lists' texts as `models::dump` writes them, without building the JSON tree.
struct EncodedLists {
  std::string domains;
  std::string aliases;
};

EncodedLists encode_lists(const models::Note& note) {
  EncodedLists encoded;
  models::append_json_strings(encoded.domains, note.domains);
  models::append_json_strings(encoded.aliases, note.aliases);
  return encoded;
}

// Each property's column values, in the order of the frontmatter's properties.
std::vector<PropertyColumns> property_columns_of(const models::FrontmatterData& frontmatter) {
  std::vector<PropertyColumns> columns;
  columns.reserve(frontmatter.properties.size());
  for (const auto& property : frontmatter.properties) {
    columns.push_back(property_columns(property.second));
  }
  return columns;
}

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = models::unicode::next_code_point(text, pos);
    if (!models::unicode::is_white_space(c)) {
      begin = std::min(begin, start);
      end = pos;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// The statement from the cache with its parameters bound.
DbResult<Statement> prepare_bound(Connection& connection, std::string_view sql,
                                  std::initializer_list<SqlValue> params) {
  auto statement = connection.prepare(sql);
  if (!statement) {
    return statement;
  }
  if (auto bound = statement->bind(params); !bound) {
    return tl::unexpected(bound.error());
  }
  return statement;
}

// The first row mapped, or none.
template <typename Map>
auto query_one(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> params,
               Map map)
    -> DbResult<std::optional<typename std::invoke_result_t<Map, const Statement&>::value_type>> {
  using Record = typename std::invoke_result_t<Map, const Statement&>::value_type;
  auto statement = prepare_bound(connection, sql, params);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  auto row = statement->step();
  if (!row) {
    return tl::unexpected(row.error());
  }
  if (!*row) {
    return std::optional<Record>();
  }
  return map(*statement).map([](Record record) {
    return std::optional<Record>(std::move(record));
  });
}

// Every row mapped; the first row that does not map fails the whole list.
template <typename Map>
auto query_all(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> params,
               Map map)
    -> DbResult<std::vector<typename std::invoke_result_t<Map, const Statement&>::value_type>> {
  using Record = typename std::invoke_result_t<Map, const Statement&>::value_type;
  auto statement = prepare_bound(connection, sql, params);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  std::vector<Record> records;
  for (;;) {
    auto row = statement->step();
    if (!row) {
      return tl::unexpected(row.error());
    }
    if (!*row) {
      return records;
    }
    auto record = map(*statement);
    if (!record) {
      return tl::unexpected(record.error());
    }
    records.push_back(std::move(*record));
  }
}

// Every row mapped and handed to `visit` in turn; the first error ends the walk.
template <typename Map, typename Visit>
DbResult<void> for_each_row(Connection& connection, std::string_view sql, Map map, Visit& visit) {
  auto statement = prepare_bound(connection, sql, {});
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  for (;;) {
    auto row = statement->step();
    if (!row) {
      return tl::unexpected(row.error());
    }
    if (!*row) {
      return {};
    }
    auto record = map(*statement);
    if (!record) {
      return tl::unexpected(record.error());
    }
    visit(*record);
  }
}

DbResult<std::int32_t> count(Connection& connection, std::string_view sql) {
  auto value = query_one(connection, sql, {}, [](const Statement& row) { return row.int32(0); });
  if (!value) {
    return tl::unexpected(value.error());
  }
  return value->value_or(0);
}

}  // namespace

// ---- Opening and set-up ----

Database::Database(Connection connection) : connection_(std::move(connection)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    checkpointer_.reset();  // it still uses the connection that is about to close
    connection_ = std::move(other.connection_);
    checkpointer_ = std::move(other.checkpointer_);
  }
  return *this;
}
Database::~Database() = default;

void Database::checkpoint_in_background() {
  if (!checkpointer_) {
    checkpointer_ = BackgroundCheckpointer::attach(connection_.handle());
  }
}

DbResult<void> Database::drop_secondary_indexes() const {
  for (const char* name : kSecondaryIndexes) {
    if (auto dropped = connection_.exec(std::string("DROP INDEX IF EXISTS ") + name); !dropped) {
      return dropped;
    }
  }
  return {};
}

DbResult<void> Database::create_secondary_indexes() const {
  for (std::size_t step : kSecondaryIndexSteps) {
    if (auto created = connection_.exec(kSetupSteps[step]); !created) {
      return created;
    }
  }
  return {};
}

namespace {

// tessary_lower(text): the full Unicode lower-case mapping that wiki links resolve by, so that
// the lookups by title, alias and tag fold case as the links do (SQLite's LOWER, NOCASE and
// LIKE fold ASCII letters only). NULL stays NULL; another value is lowered as its text.
void unicode_lower(sqlite3_context* context, int, sqlite3_value** arguments) {
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  if (text == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  try {
    const std::string lowered = models::unicode::to_lower(
        std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text64(context, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  }
}

DbResult<void> register_functions(const Connection& connection) {
  const int rc = sqlite3_create_function_v2(connection.handle(), "tessary_lower", 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                            nullptr, unicode_lower, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    return tl::unexpected(DbError::sqlite(rc, sqlite3_errstr(rc)));
  }
  return {};
}

}  // namespace

DbResult<Database> Database::open(const std::filesystem::path& path, StatementHook hook) {
  std::string filename = path.string();
  // URI names are accepted, but a plain relative path that happens to begin with "file:" is
  // still a path.
  if (path.is_relative() && filename.starts_with("file:")) {
    filename = "./" + filename;
  }
  auto connection = Connection::open(filename, kOpenFlags);
  if (!connection) {
    return tl::unexpected(connection.error());
  }
  connection->enable_extended_result_codes();
  connection->set_busy_timeout(kBusyTimeoutMs);
  if (auto registered = register_functions(*connection); !registered) {
    return tl::unexpected(registered.error());
  }
  connection->set_statement_hook(std::move(hook));
  Database database(std::move(*connection));
  if (auto setup = database.initialize(); !setup) {
    return tl::unexpected(setup.error());  // the connection closes with `database`
  }
  return database;
}

DbResult<void> Database::initialize() const {
  for (std::size_t step = 0; step < kSetupSteps.size(); ++step) {
    auto result = connection_.exec(kSetupSteps[step]);
    // Switching a new file to WAL needs an exclusive lock, and SQLite answers SQLITE_BUSY
    // there without calling the busy handler; when another connection opens the same new
    // file at that moment (an overlapping opening, the indexing thread), wait as the busy
    // timeout would.
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    while (!result && step == kJournalStep && (result.error().code() & 0xFF) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      result = connection_.exec(kSetupSteps[step]);
    }
    // A file made by the CREATE TABLE above already has the column, so this fails there;
    // on an older file it adds the column. Either way the set-up goes on.
    if (!result && step != kFrontmatterColumnStep) {
      return result;
    }
  }
  return {};
}

DbResult<void> Database::execute(std::string_view sql,
                                 std::initializer_list<SqlValue> params) const {
  auto statement = connection_.prepare(sql);
  if (!statement) {
    return tl::unexpected(statement.error());
  }
  // The texts outlive the statement's run: it is reset when `statement` goes, in this call.
  // Not copying them spares a write the allocations of its largest values (the content).
  if (auto bound = statement->bind_borrowed(params); !bound) {
    return bound;
  }
  return statement->run();
}

DbResult<void> Database::insert_else_replace(std::string_view insert,
                                             std::string_view insert_or_replace,
                                             std::initializer_list<SqlValue> params) const {
  auto inserted = execute(insert, params);
  if (inserted || (inserted.error().code() & 0xFF) != SQLITE_CONSTRAINT) {
    return inserted;
  }
  return execute(insert_or_replace, params);
}

DbResult<Statement> Database::prepare(std::string_view sql) const {
  return connection_.prepare(sql);
}

// ---- Writes ----

// Committing a note's statements one by one costs a commit each, so a multi-statement write
// runs inside one transaction when the caller has none open. It must leave exactly what the
// separate statements would have left:
// - a statement that fails inside the transaction undoes only itself, so what the earlier
//   ones wrote is committed and the error returned, as without the transaction;
// - when SQLite instead rolls the whole transaction back (a full disk, an I/O error), or the
//   transaction cannot begin or commit, nothing of it stays, and the statements run again one
//   by one from the same starting point.
template <typename Body>
DbResult<void> Database::batched(Body&& body) const {
  if (connection_.in_transaction()) {
    return body();
  }
  if (!connection_.exec("BEGIN IMMEDIATE")) {
    return body();
  }
  DbResult<void> result = body();
  if (!connection_.in_transaction()) {
    return body();
  }
  if (!connection_.exec("COMMIT")) {
    (void)connection_.exec("ROLLBACK");
    return body();
  }
  return result;
}

DbResult<void> Database::write_batch(const std::function<DbResult<void>()>& body) const {
  return batched(body);
}

std::optional<std::string> Database::frontmatter_json(
    const std::optional<models::FrontmatterData>& frontmatter) {
  if (!frontmatter) {
    return std::nullopt;
  }
  return json_text([&] { return models::to_json(*frontmatter); });
}

FrontmatterColumns Database::frontmatter_columns(
    const std::optional<models::FrontmatterData>& frontmatter) {
  FrontmatterColumns columns;
  columns.json = frontmatter_json(frontmatter);
  if (frontmatter) {
    columns.properties = property_columns_of(*frontmatter);
  }
  return columns;
}

DbResult<void> Database::insert_note(const models::Note& note) const {
  return insert_note(note, frontmatter_columns(note.frontmatter));
}

DbResult<void> Database::update_note(const models::Note& note) const {
  return update_note(note, frontmatter_columns(note.frontmatter));
}

DbResult<void> Database::insert_note(const models::Note& note,
                                     const FrontmatterColumns& frontmatter) const {
  const EncodedLists encoded = encode_lists(note);
  return batched([&]() -> DbResult<void> {
    auto inserted = execute(kInsertNote, {note.id, note.title, note.content, note.file_path,
                                          note.content_hash, note.created_at, note.updated_at,
                                          note.word_count, models::to_string(note.note_type),
                                          encoded.domains, encoded.aliases, frontmatter.json});
    if (!inserted) {
      return inserted;
    }
    // The row is new, and foreign keys are on: no alias or property row names its id yet, so
    // there is nothing to delete before writing them.
    if (auto aliases = insert_note_aliases(note.id, note.aliases); !aliases) {
      return aliases;
    }
    if (note.frontmatter) {
      return insert_note_properties(note.id, *note.frontmatter, frontmatter.properties);
    }
    return {};
  });
}

DbResult<void> Database::update_note(const models::Note& note,
                                     const FrontmatterColumns& frontmatter) const {
  const EncodedLists encoded = encode_lists(note);
  return batched([&]() -> DbResult<void> {
    auto updated =
        execute(kUpdateNote, {note.id, note.title, note.content, note.file_path, note.content_hash,
                              note.updated_at, note.word_count, models::to_string(note.note_type),
                              encoded.domains, encoded.aliases, frontmatter.json});
    if (!updated) {
      return updated;
    }
    if (auto aliases = sync_note_aliases(note.id, note.aliases); !aliases) {
      return aliases;
    }
    // The note's property rows are replaced by the frontmatter's, or all go without one.
    if (auto deleted = execute(kDeleteProperties, {note.id}); !deleted || !note.frontmatter) {
      return deleted;
    }
    return insert_note_properties(note.id, *note.frontmatter, frontmatter.properties);
  });
}

DbResult<void> Database::sync_note_aliases(std::string_view note_id,
                                           const std::vector<std::string>& aliases) const {
  return batched([&]() -> DbResult<void> {
    if (auto deleted = execute(kDeleteAliases, {note_id}); !deleted) {
      return deleted;
    }
    return insert_note_aliases(note_id, aliases);
  });
}

DbResult<void> Database::insert_note_aliases(std::string_view note_id,
                                             const std::vector<std::string>& aliases) const {
  for (const std::string& alias : aliases) {
    std::string_view trimmed = trim_white_space(alias);
    if (trimmed.empty()) {
      continue;
    }
    if (auto inserted = execute(kInsertAlias, {note_id, trimmed}); !inserted) {
      return inserted;
    }
  }
  return {};
}

DbResult<void> Database::sync_note_properties(std::string_view note_id,
                                              const models::FrontmatterData& frontmatter) const {
  return batched([&]() -> DbResult<void> {
    if (auto deleted = execute(kDeleteProperties, {note_id}); !deleted) {
      return deleted;
    }
    return insert_note_properties(note_id, frontmatter, property_columns_of(frontmatter));
  });
}

DbResult<void> Database::insert_note_properties(std::string_view note_id,
                                                const models::FrontmatterData& frontmatter,
                                                const std::vector<PropertyColumns>& columns) const {
  std::size_t index = 0;
  for (const auto& property : frontmatter.properties) {
    const PropertyColumns& values = columns[index++];
    auto inserted =
        insert_else_replace(kInsertNewProperty, kInsertProperty,
                            {note_id, property.first, values.value_text, values.value_number,
                             values.value_boolean, values.value_date, values.value_type});
    if (!inserted) {
      return inserted;
    }
  }
  return {};
}

// ---- Single lookups ----

DbResult<std::optional<models::Note>> Database::get_note(std::string_view id) const {
  return query_one(connection_, kSelectNote, {id}, note_from_row);
}

DbResult<std::optional<models::Note>> Database::get_note_by_path(std::string_view path) const {
  return query_one(connection_, kSelectNoteByPath, {path}, note_from_row);
}

DbResult<std::optional<models::Note>> Database::get_note_by_title(std::string_view title) const {
  return query_one(connection_, kSelectNoteByTitle, {title}, note_from_row);
}

DbResult<std::optional<models::Note>> Database::get_note_by_alias(std::string_view alias) const {
  return query_one(connection_, kSelectNoteByAlias, {alias}, note_from_row);
}

DbResult<std::optional<models::NoteProperty>> Database::get_note_property(
    std::string_view note_id, std::string_view key) const {
  return query_one(connection_, kSelectProperty, {note_id, key}, note_property_from_row);
}

DbResult<std::int32_t> Database::get_note_count() const {
  return count(connection_, kCountNotes);
}

DbResult<std::int32_t> Database::get_edge_count() const {
  return count(connection_, kCountEdges);
}

DbResult<std::int32_t> Database::parse_rules_version() const {
  return count(connection_, "PRAGMA user_version");
}

DbResult<void> Database::set_parse_rules_version(std::int32_t version) const {
  // A pragma takes no parameters; the number is the program's own.
  return connection_.exec("PRAGMA user_version = " + std::to_string(version));
}

// ---- Lists ----

DbResult<std::vector<models::Note>> Database::get_all_notes() const {
  return query_all(connection_, kSelectAllNotes, {}, note_from_row);
}

DbResult<std::vector<models::Note>> Database::get_all_notes_for_indexing() const {
  return query_all(connection_, kSelectAllNotesForIndexing, {}, note_from_row);
}

// The summaries read the rows of kSelectAllNotes itself: the texts a summary does not hold are
// only checked for their kind, which reads no value. Replacing them in the query (CASE
// typeof(...)) would cost more than it saves: SQLite copies a text out of its page to evaluate
// any expression of it, for every row.
DbResult<std::vector<models::NoteSummary>> Database::get_all_note_summaries() const {
  return query_all(connection_, kSelectAllNotes, {}, summary_from_note_row);
}

DbResult<void> Database::for_each_note_summary_in_table_order(
    const std::function<void(const models::NoteSummary&, std::string_view aliases_json,
                             NoteListPlace place)>& visit) const {
  std::optional<DbError> row_error;
  {  // the statement is done with before the rows are read again
    auto statement = prepare_bound(connection_, kSelectAllNotesInTableOrder, {});
    if (!statement) {
      return tl::unexpected(statement.error());
    }
    models::NoteSummary summary;
    std::string aliases_scratch;
    for (;;) {
      auto row = statement->step();
      if (!row) {
        return tl::unexpected(row.error());
      }
      if (!*row) {
        return {};
      }
      auto aliases_json = read_summary_and_aliases_json(*statement, summary, aliases_scratch);
      if (!aliases_json) {
        row_error = std::move(aliases_json.error());
        break;
      }
      auto row_id = statement->int64(kRowIdColumn);
      if (!row_id) {
        row_error = std::move(row_id.error());
        break;
      }
      visit(summary, *aliases_json, NoteListPlace{summary.updated_at, *row_id});
    }
  }
  // The list in its own order meets its first failing row, which may be another one. Should
  // it meet none (the rows changed in between, from outside), this read's error stands.
  if (auto listed = get_all_note_summaries(); !listed) {
    return tl::unexpected(std::move(listed.error()));
  }
  return tl::unexpected(std::move(*row_error));
}

DbResult<void> Database::for_each_note_without_texts(
    const std::function<void(const models::Note&)>& visit) const {
  return for_each_row(connection_, kSelectAllNotesWithoutTexts, note_from_row, visit);
}

DbResult<void> Database::for_each_edge(
    const std::function<void(const models::Edge&)>& visit) const {
  return for_each_row(connection_, kSelectAllEdges, edge_from_row, visit);
}

DbResult<std::vector<NoteTitleKeys>> Database::get_all_title_keys() const {
  return query_all(connection_, kSelectAllTitleKeys, {}, note_title_keys_from_row);
}

DbResult<std::vector<models::Edge>> Database::get_all_edges() const {
  return query_all(connection_, kSelectAllEdges, {}, edge_from_row);
}

DbResult<std::vector<models::Edge>> Database::get_outlinks(std::string_view note_id) const {
  return query_all(connection_, kSelectOutlinks, {note_id}, edge_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::get_outlink_notes(
    std::string_view note_id) const {
  return query_all(connection_, kSelectOutlinkNotes, {note_id}, note_summary_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::get_backlink_notes(
    std::string_view note_id) const {
  return query_all(connection_, kSelectBacklinkNotes, {note_id}, note_summary_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::query_notes_by_tag(
    std::string_view tag) const {
  const std::string pattern = "%\"" + std::string(tag) + "%";
  return query_all(connection_, kSelectNotesByTag, {pattern}, note_summary_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::query_notes_by_property_exists(
    std::string_view key) const {
  return query_all(connection_, kSelectNotesByPropertyExists, {key}, note_summary_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::query_notes_by_property_equals(
    std::string_view key, std::string_view value) const {
  return query_all(connection_, kSelectNotesByPropertyEquals, {key, value}, note_summary_from_row);
}

DbResult<std::vector<models::NoteSummary>> Database::query_notes_by_property_contains(
    std::string_view key, std::string_view value) const {
  const std::string pattern = "%" + std::string(value) + "%";
  return query_all(connection_, kSelectNotesByPropertyContains, {key, pattern},
                   note_summary_from_row);
}

DbResult<std::vector<models::NoteProperty>> Database::get_note_properties(
    std::string_view note_id) const {
  return query_all(connection_, kSelectProperties, {note_id}, note_property_from_row);
}

DbResult<std::vector<models::UnresolvedLink>> Database::get_all_unresolved_links() const {
  return query_all(connection_, kSelectUnresolvedLinks, {}, unresolved_link_from_row);
}

}  // namespace tessary::db
