#include "search/service.hpp"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "db/sqlite.hpp"
#include "search/lock_file.hpp"
#include "search/query.hpp"
#include "search/ranking.hpp"
#include "search/snippet.hpp"
#include "search/sqlite_handle.hpp"
#include "search/tokenizer.hpp"

namespace tessary::search {

namespace {

namespace fs = std::filesystem;

// On-disk layout of an index folder.
constexpr const char* kIndexFile = "index.sqlite3";
constexpr const char* kLockFile = "writer.lock";
// Bumped whenever the tables or the analyzer change in a way old indexes cannot follow. An
// index of an earlier version is emptied and rebuilt by the next indexing of the vault:
// version 1 lacked the digests and numbered documents in the order they were added, and
// version 2 kept Han, kana and Hangul runs as whole words and Thai and Lao words cut at marks.
constexpr int kFormatVersion = 3;
constexpr int kOldestRebuiltFormatVersion = 1;

// The writer's page cache, in KiB (SQLite's unit for a negative cache_size).
constexpr long kMemoryBudgetBytes = 50'000'000;
constexpr int kBusyTimeoutMs = 5000;

constexpr std::size_t kCommitEvery = 100;
constexpr std::size_t kBulkCommitEvery = 5000;
constexpr std::chrono::seconds kCommitAfter{5};
constexpr std::chrono::milliseconds kTimerTick{100};

// The exact fields live in a plain table keyed by the FTS5 rowid; only the id needs an index
// (nothing looks a note up by its path). Beside them each document keeps the digest of what it
// was made from, so that indexing a note that is already indexed as it stands is a lookup.
constexpr const char* kDocsTable = "docs";
constexpr const char* kFtsTable = "fts";
constexpr const char* kDigestColumn = "digest";

// A document's rowid is derived from its note id, not from the order of additions: the engine
// yields matches in rowid order, which decides the order of equal scores, and an index kept
// across openings must order them as one built afresh from the same notes does. 48 bits keep
// collisions (settled by probing the next rowid) rare in any vault, while the engine stores the
// gaps between rowids in fewer bytes.
constexpr std::uint64_t kRowidMask = (std::uint64_t{1} << 48) - 1;

std::int64_t preferred_rowid(std::string_view id) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : id) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return static_cast<std::int64_t>(hash & kRowidMask);
}

std::int64_t next_rowid(std::int64_t rowid) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(rowid) + 1) & kRowidMask);
}

// SHA-256 of the title, content and path, each preceded by its length, in hexadecimal.
std::string document_digest(const models::Note& note) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  for (std::string_view part : {std::string_view(note.title), std::string_view(note.content),
                                std::string_view(note.file_path)}) {
    const std::uint64_t size = part.size();
    ok = ok && EVP_DigestUpdate(context.get(), &size, sizeof size) == 1 &&
         EVP_DigestUpdate(context.get(), part.data(), part.size()) == 1;
  }
  ok = ok && EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1;
  if (!ok)
    return {};  // never equal to a stored digest, so the note is indexed in full
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

// A query's matches go to the collector bound as ?2 (none leaves the statement); the best of
// them are then read one by one, so that only returned documents have their texts copied.
constexpr std::string_view kMatchesSql =
    "SELECT rowid FROM fts WHERE fts MATCH ?1 AND tessary_collect(fts, ?2)";
constexpr std::string_view kSearchRowSql =
    "SELECT d.id, f.title, f.content FROM docs AS d, fts AS f WHERE d.rowid = ?1 AND f.rowid = ?1";
constexpr std::string_view kQuickRowSql =
    "SELECT d.id, f.title, d.file_path FROM docs AS d, fts AS f "
    "WHERE d.rowid = ?1 AND f.rowid = ?1";

SearchError engine(std::string message) {
  return SearchError::engine(std::move(message));
}

// The columns of the full-text table: the schema's text fields.
int text_column_count() {
  static const int count = static_cast<int>(std::ranges::count(
      SearchService::build_schema().fields, FieldKind::Text, &SchemaField::kind));
  return count;
}

std::string create_tables_sql(const Schema& schema) {
  std::string docs = std::string("CREATE TABLE ") + kDocsTable + "(rowid INTEGER PRIMARY KEY";
  std::string fts = std::string("CREATE VIRTUAL TABLE ") + kFtsTable + " USING fts5(";
  bool first_exact = true;
  for (const auto& field : schema.fields) {
    if (field.kind == FieldKind::Exact) {
      docs += ", " + field.name + " TEXT NOT NULL";
      if (first_exact)
        docs += " UNIQUE";
      first_exact = false;
    } else {
      fts += field.name + ", ";
    }
  }
  docs += std::string(", ") + kDigestColumn + " TEXT NOT NULL";
  fts += std::string("tokenize='") + kTokenizerName + "')";
  return docs + ");\n" + fts + ";\nPRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
}

// Settings every connection to the index needs: the tokenizer and a busy timeout.
tl::expected<SqliteDb, std::string> open_connection(const fs::path& file, int flags) {
  auto db = SqliteDb::open(file.string(), flags | SQLITE_OPEN_NOMUTEX);
  if (!db)
    return db;
  sqlite3_busy_timeout(db->handle(), kBusyTimeoutMs);
  if (auto registered = register_tokenizer(db->handle()); !registered) {
    return tl::make_unexpected(registered.error());
  }
  return db;
}

// One reader connection with its prepared statements. A search runs them in one read
// transaction of its own, which sees the last commit.
struct Reader {
  SqliteDb db;
  SqliteStatement matches;
  SqliteStatement search_row;
  SqliteStatement quick_row;
  RankingFunction* ranking = nullptr;  // owned by `db`
  MatchCollector collector;
};

tl::expected<std::unique_ptr<Reader>, std::string> open_reader(const fs::path& file) {
  auto db = open_connection(file, SQLITE_OPEN_READWRITE);
  if (!db)
    return tl::make_unexpected(db.error());
  if (auto ok = db->exec("PRAGMA query_only = ON"); !ok)
    return tl::make_unexpected(ok.error());
  auto ranking = register_ranking(db->handle(), kFtsTable);
  if (!ranking)
    return tl::make_unexpected(ranking.error());
  auto matches = db->prepare(kMatchesSql);
  if (!matches)
    return tl::make_unexpected(matches.error());
  auto search_row = db->prepare(kSearchRowSql);
  if (!search_row)
    return tl::make_unexpected(search_row.error());
  auto quick_row = db->prepare(kQuickRowSql);
  if (!quick_row)
    return tl::make_unexpected(quick_row.error());
  return std::make_unique<Reader>(Reader{std::move(*db),
                                         std::move(*matches),
                                         std::move(*search_row),
                                         std::move(*quick_row),
                                         *ranking,
                                         {}});
}

// Opens the index file (creating its tables when `create`), sets the connection up and checks
// that the index is one this version reads, its statements included.
tl::expected<SqliteDb, std::string> open_index(const fs::path& index_file, const Schema& schema,
                                               bool create) {
  auto db = open_connection(index_file, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
  if (!db)
    return db;
  const std::string setup =
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
      "PRAGMA cache_size = -" +
      std::to_string(kMemoryBudgetBytes / 1024) + ";";
  if (auto ok = db->exec(setup); !ok)
    return tl::make_unexpected(ok.error());

  if (create) {
    if (auto ok = db->exec("BEGIN IMMEDIATE; " + create_tables_sql(schema) + " COMMIT;"); !ok) {
      return tl::make_unexpected(ok.error());
    }
  } else {
    // The statement is finished before the tables may be dropped.
    auto found = [&]() -> tl::expected<std::int64_t, std::string> {
      auto version = db->prepare("PRAGMA user_version");
      auto row = version ? version->step() : tl::make_unexpected(version.error());
      if (!row)
        return tl::make_unexpected(row.error());
      return *row ? version->int64(0) : -1;
    }();
    if (!found)
      return tl::make_unexpected(found.error());
    if (*found >= kOldestRebuiltFormatVersion && *found < kFormatVersion) {
      // Empty it, and the opening's rebuild fills it again.
      if (auto ok = db->exec("BEGIN IMMEDIATE; DROP TABLE IF EXISTS " + std::string(kFtsTable) +
                             "; DROP TABLE IF EXISTS " + kDocsTable + "; " +
                             create_tables_sql(schema) + " COMMIT;");
          !ok) {
        (void)db->exec("ROLLBACK");
        return tl::make_unexpected(ok.error());
      }
    } else if (*found != kFormatVersion) {
      return tl::make_unexpected("the index in " + index_file.parent_path().string() +
                                 " has a format this version cannot read");
    }
  }

  // FTS5 merges segments once 8 of a level exist rather than 4: each merge pass rewrites the
  // whole index, and with a commit every 100 notes the passes were most of the cost of
  // indexing a large vault; queries read a few more segments. Kept in the index's own
  // configuration, so older indexes take it at their next opening.
  if (auto ok = db->exec("INSERT INTO fts(fts, rank) VALUES('automerge', 8)"); !ok)
    return tl::make_unexpected(ok.error());
  // Pending terms are written out as a segment at each commit, or before when they outgrow
  // this (1 MiB by default). The opening's indexing commits every 5,000 notes: with 1 MiB it
  // still wrote a small segment every few hundred notes, and merging those grew faster than
  // the vault (1.5x the notes from 10,000 to 50,000). Kept in the index's configuration.
  if (auto ok = db->exec("INSERT INTO fts(fts, rank) VALUES('hashsize', 16777216)"); !ok)
    return tl::make_unexpected(ok.error());
  return db;
}

// The index file and its journal files, renamed with the time so that nothing is lost and
// a later damage does not overwrite an earlier one. Answers the new name of the index file.
tl::expected<fs::path, std::string> move_aside(const fs::path& index_file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = index_file.string();
  const fs::path aside = base + ".damaged-" + stamp;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code error;
    const fs::path from = base + suffix;
    if (!fs::exists(from, error))
      continue;
    fs::rename(from, aside.string() + suffix, error);
    if (error)
      return tl::make_unexpected(from.string() + ": " + error.message());
  }
  return aside;
}

}  // namespace

std::optional<std::size_t> Schema::field(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name)
      return i;
  }
  return std::nullopt;
}

Schema SearchService::build_schema() {
  return Schema{{
      {"id", FieldKind::Exact},
      {"title", FieldKind::Text},
      {"content", FieldKind::Text},
      {"file_path", FieldKind::Exact},
  }};
}

struct SearchService::State {
  fs::path index_file;
  Clock clock;
  LockFile lock;

  // Guards the writer connection and its statements. Taken before `last_commit_mutex`.
  std::mutex writer_mutex;
  SqliteDb writer;
  SqliteStatement find_rowid;
  SqliteStatement find_document;
  SqliteStatement rowid_taken;
  SqliteStatement delete_doc;
  SqliteStatement delete_fts;
  SqliteStatement insert_doc;
  SqliteStatement insert_fts;

  std::atomic<std::size_t> pending{0};
  std::mutex last_commit_mutex;
  std::chrono::steady_clock::time_point last_commit;

  // Idle reader connections, reused so that a search does not pay for opening one. Declared
  // last so that they close first; every statement goes before its connection.
  mutable std::mutex readers_mutex;
  mutable std::vector<std::unique_ptr<Reader>> readers;

  // The commit timer. `commit_due` is the time, by `clock`, by which the oldest uncommitted
  // addition is to be committed; none while nothing waits. Taken after `writer_mutex` and
  // `last_commit_mutex`, never while either is being taken.
  std::mutex timer_mutex;
  std::condition_variable timer_wake;
  std::optional<std::chrono::steady_clock::time_point> commit_due;
  bool warm_up_asked = false;
  bool stopping = false;
  bool timer_failure_reported = false;  // guarded by writer_mutex
  std::thread timer;

  State(fs::path file, Clock clock_in, LockFile lock_in, SqliteDb db)
      : index_file(std::move(file)),
        clock(std::move(clock_in)),
        lock(std::move(lock_in)),
        writer(std::move(db)) {}

  ~State() {
    if (!timer.joinable())
      return;
    {
      std::lock_guard guard(timer_mutex);
      stopping = true;
    }
    timer_wake.notify_all();
    timer.join();
  }

  // From the first addition after a commit on, the timer counts down. REQUIRES: writer_mutex
  // held.
  void arm_timer() {
    std::lock_guard guard(timer_mutex);
    if (commit_due)
      return;
    commit_due = clock() + kCommitAfter;
    timer_wake.notify_all();
  }

  // The timer reads `clock` again at least every kTimerTick, so that a clock which is not the
  // system's (a test's) is followed as closely as the real one.
  void run_timer() {
    std::unique_lock guard(timer_mutex);
    while (!stopping) {
      if (warm_up_asked) {
        warm_up_asked = false;
        guard.unlock();
        warm_up_reader();
        guard.lock();
        continue;
      }
      if (!commit_due) {
        timer_wake.wait(guard);
        continue;
      }
      const auto remaining = *commit_due - clock();
      if (remaining > std::chrono::steady_clock::duration::zero()) {
        timer_wake.wait_for(guard,
                            std::min<std::chrono::steady_clock::duration>(remaining, kTimerTick));
        continue;  // woken or a tick gone: look again at what is due
      }
      guard.unlock();
      commit_from_timer();
      guard.lock();
    }
  }

  // One idle reader with what a first search would otherwise read on first use: the
  // connection and its statements, the table of row lengths and the collector's buffers. A failure
  // leaves that work to the first search, as without this.
  void warm_up_reader() {
    auto reader = take_reader();
    if (!reader)
      return;
    Reader& r = **reader;
    if (r.db.exec("BEGIN")) {
      if (const auto rows = load_row_lengths(*r.ranking, text_column_count()))
        r.collector.prepare(*rows, static_cast<std::size_t>(text_column_count()));
      (void)r.db.exec("COMMIT");
    }
    if (!r.db.autocommit())
      (void)r.db.exec("ROLLBACK");
    // A reader stuck in a transaction would go on seeing an old commit.
    if (r.db.autocommit())
      give_back(std::move(*reader));
  }

  // A failed commit is reported once until one succeeds, and tried again after the same wait.
  void commit_from_timer() {
    std::lock_guard writer_guard(writer_mutex);
    if (pending.load() == 0) {
      std::lock_guard guard(timer_mutex);
      commit_due.reset();
      return;
    }
    auto committed = commit();
    if (committed) {
      timer_failure_reported = false;
      return;
    }
    if (!timer_failure_reported) {
      timer_failure_reported = true;
      std::cerr << "Search index commit failed: " + committed.error().to_string() + "\n"
                << std::flush;
    }
    std::lock_guard guard(timer_mutex);
    commit_due = clock() + kCommitAfter;
  }

  // REQUIRES: writer_mutex held.
  tl::expected<void, SearchError> begin_if_needed() {
    if (!writer.autocommit())
      return {};
    if (auto ok = writer.exec("BEGIN IMMEDIATE"); !ok)
      return tl::make_unexpected(engine(ok.error()));
    return {};
  }

  // Deletes every document with this id. REQUIRES: writer_mutex held, a transaction open.
  tl::expected<void, SearchError> delete_by_id(std::string_view id) {
    find_rowid.reset();
    auto bound = find_rowid.bind(1, id);
    auto row = bound ? find_rowid.step() : tl::make_unexpected(bound.error());
    if (!row)
      return tl::make_unexpected(engine(row.error()));
    if (!*row)
      return {};
    const std::int64_t rowid = find_rowid.int64(0);
    find_rowid.reset();
    return delete_rowid(rowid);
  }

  // Deletes the document's rows in both tables. REQUIRES: writer_mutex held, a transaction open.
  tl::expected<void, SearchError> delete_rowid(std::int64_t rowid) {
    for (SqliteStatement* statement : {&delete_fts, &delete_doc}) {
      statement->reset();
      auto ok = statement->bind(1, rowid);
      auto done = ok ? statement->step() : tl::make_unexpected(ok.error());
      statement->reset();
      if (!done)
        return tl::make_unexpected(engine(done.error()));
    }
    return {};
  }

  struct Stored {
    std::int64_t rowid = 0;
    bool same = false;  // made from the same title, content and path
  };

  // The note's document, if it has one, and whether `digest` matches it.
  // REQUIRES: writer_mutex held, a transaction open.
  tl::expected<std::optional<Stored>, SearchError> find_stored(std::string_view id,
                                                               std::string_view digest) {
    find_document.reset();
    auto bound = find_document.bind(1, id);
    auto row = bound ? find_document.step() : tl::make_unexpected(bound.error());
    if (!row) {
      find_document.reset();
      return tl::make_unexpected(engine(row.error()));
    }
    std::optional<Stored> stored;
    if (*row)
      stored = Stored{find_document.int64(0), !digest.empty() && find_document.text(1) == digest};
    find_document.reset();
    return stored;
  }

  // The note's rowid: its preferred one, or the next free one past it after a collision.
  // REQUIRES: writer_mutex held, a transaction open, the note's own document deleted.
  tl::expected<std::int64_t, std::string> free_rowid(std::string_view id) {
    std::int64_t rowid = preferred_rowid(id);
    while (true) {
      rowid_taken.reset();
      auto bound = rowid_taken.bind(1, rowid);
      auto row = bound ? rowid_taken.step() : tl::make_unexpected(bound.error());
      rowid_taken.reset();
      if (!row)
        return tl::make_unexpected(row.error());
      if (!*row)
        return rowid;
      rowid = next_rowid(rowid);
    }
  }

  // Adds the note's document, all or nothing. REQUIRES: writer_mutex held, a transaction open.
  //
  // No savepoint guards the two inserts: opening one makes FTS5 flush its pending terms to a
  // new segment, one segment per note, and merging those dominated the cost of indexing.
  // Every text is bound before anything is written (a text too long fails there), and a
  // failed FTS5 insert is undone by deleting both rows of the rowid.
  tl::expected<void, SearchError> add(const models::Note& note, std::string_view digest) {
    auto rowid = free_rowid(note.id);
    if (!rowid)
      return tl::make_unexpected(engine(rowid.error()));
    insert_doc.reset();
    insert_fts.reset();
    auto written = [&]() -> tl::expected<void, std::string> {
      for (auto [statement, index, text] :
           {std::tuple{&insert_doc, 2, std::string_view(note.id)},
            std::tuple{&insert_doc, 3, std::string_view(note.file_path)},
            std::tuple{&insert_doc, 4, digest},
            std::tuple{&insert_fts, 2, std::string_view(note.title)},
            std::tuple{&insert_fts, 3, std::string_view(note.content)}}) {
        if (auto ok = statement->bind(index, text); !ok)
          return ok;
      }
      for (SqliteStatement* statement : {&insert_doc, &insert_fts}) {
        if (auto ok = statement->bind(1, *rowid); !ok)
          return ok;
      }
      if (auto ok = insert_doc.step(); !ok)
        return tl::make_unexpected(ok.error());
      return {};
    }();
    insert_doc.reset();
    if (!written) {
      insert_fts.reset();
      return tl::make_unexpected(engine(written.error()));
    }
    auto ok = insert_fts.step();
    insert_fts.reset();
    if (!ok) {
      const std::string message = ok.error();
      // The transaction (and any queued deletion) stays; only this document goes.
      (void)delete_rowid(*rowid);
      return tl::make_unexpected(engine(message));
    }
    return {};
  }

  // Replaces the note's document inside the open transaction, opening one when none is. A
  // document made from the same title, content and path stays as it is; the addition still
  // counts for the commit policy, so what becomes visible when is the same either way.
  // REQUIRES: writer_mutex held.
  tl::expected<void, SearchError> write_document(const models::Note& note) {
    if (auto ok = begin_if_needed(); !ok)
      return ok;
    const std::string digest = document_digest(note);
    auto stored = find_stored(note.id, digest);
    if (!stored)
      return tl::make_unexpected(stored.error());
    if (!*stored || !(*stored)->same) {
      if (*stored) {
        if (auto ok = delete_rowid((*stored)->rowid); !ok)
          return ok;
      }
      if (auto ok = add(note, digest); !ok)
        return ok;
    }
    return {};
  }

  // REQUIRES: writer_mutex held.
  tl::expected<void, SearchError> commit() {
    if (!writer.autocommit()) {
      if (auto ok = writer.exec("COMMIT"); !ok)
        return tl::make_unexpected(engine(ok.error()));
    }
    pending.store(0);
    {
      std::lock_guard instant(last_commit_mutex);
      last_commit = clock();
    }
    std::lock_guard guard(timer_mutex);
    commit_due.reset();
    return {};
  }

  tl::expected<std::unique_ptr<Reader>, SearchError> take_reader() const {
    {
      std::lock_guard guard(readers_mutex);
      if (!readers.empty()) {
        auto reader = std::move(readers.back());
        readers.pop_back();
        return reader;
      }
    }
    auto reader = open_reader(index_file);
    if (!reader)
      return tl::make_unexpected(engine(reader.error()));
    return std::move(*reader);
  }

  void give_back(std::unique_ptr<Reader> reader) const {
    std::lock_guard guard(readers_mutex);
    readers.push_back(std::move(reader));
  }

  // Ranks the matches of `expression` and reads the best `limit` of them with `row`, whose
  // third column is the snippet source (the content for a search, which `snippet_query` then
  // cuts, or the file path for quick open). All in one read transaction, so that the documents
  // read are those that were ranked.
  tl::expected<std::vector<NoteSearchResult>, SearchError> run(
      SqliteStatement Reader::*row, const std::string& expression, std::size_t limit,
      std::optional<std::string_view> snippet_query) const {
    auto reader = take_reader();
    if (!reader)
      return tl::make_unexpected(reader.error());
    Reader& r = **reader;
    SqliteStatement& document = r.*row;
    std::vector<NoteSearchResult> results;
    auto outcome = [&]() -> tl::expected<void, std::string> {
      if (auto ok = r.db.exec("BEGIN"); !ok)
        return ok;
      MatchCollector& collector = r.collector;
      collector.reset(is_disjunction(expression));
      r.matches.reset();
      if (auto ok = r.matches.bind(1, expression); !ok)
        return ok;
      if (auto ok = r.matches.bind_pointer(2, &collector, kCollectorPointerType); !ok)
        return ok;
      for (auto more = r.matches.step(); !more || *more; more = r.matches.step()) {
        if (!more)
          return tl::make_unexpected(more.error());
      }
      r.matches.reset();
      for (const RankedMatch& match : collector.best(limit)) {
        document.reset();
        if (auto ok = document.bind(1, match.rowid); !ok)
          return ok;
        auto found = document.step();
        if (!found)
          return tl::make_unexpected(found.error());
        if (!*found)
          continue;
        NoteSearchResult result;
        result.note_id = document.text(0);
        result.title = document.text(1);
        result.snippet = snippet_query ? make_snippet(document.text(2), *snippet_query)
                                       : std::string(document.text(2));
        result.score = static_cast<float>(match.score);
        results.push_back(std::move(result));
      }
      document.reset();
      return r.db.exec("COMMIT");
    }();
    r.matches.reset();
    document.reset();
    if (!outcome) {
      if (!r.db.autocommit())
        (void)r.db.exec("ROLLBACK");
      // A reader stuck in a transaction would go on seeing an old commit: it is dropped.
      if (r.db.autocommit())
        give_back(std::move(*reader));
      return tl::make_unexpected(engine(outcome.error()));
    }
    give_back(std::move(*reader));
    return results;
  }
};

tl::expected<SearchService, SearchError> SearchService::create(const fs::path& folder, Clock clock,
                                                               DamagedIndex damaged) {
  db::sqlite_global_init();
  const Schema schema = build_schema();
  for (std::string_view name : {"id", "title", "content", "file_path"}) {
    if (!schema.field(name))
      return tl::make_unexpected(engine("schema has no field " + std::string(name)));
  }

  std::error_code error;
  const bool fresh = !fs::exists(folder, error) && !error;
  if (error)
    return tl::make_unexpected(engine(folder.string() + ": " + error.message()));
  const fs::path index_file = folder / kIndexFile;
  if (fresh) {
    // A failure shows up as a failure to take the lock or create the index just below.
    fs::create_directories(folder, error);
  } else if (!fs::is_regular_file(index_file, error) && damaged == DamagedIndex::Refuse) {
    return tl::make_unexpected(engine("no index found in " + folder.string()));
  }

  auto lock = LockFile::acquire(folder / kLockFile);
  if (!lock)
    return tl::make_unexpected(engine(lock.error()));

  const bool missing = !fresh && !fs::is_regular_file(index_file, error);
  auto db = open_index(index_file, schema, fresh || missing);
  if (!db && !fresh && !missing && damaged == DamagedIndex::StartAfresh) {
    // The index holds nothing that the opening's rebuild does not write again.
    auto aside = move_aside(index_file);
    if (!aside) {
      return tl::make_unexpected(engine(db.error() + "; cannot move it aside: " + aside.error()));
    }
    std::cerr << "The search index in " + folder.string() + " could not be opened (" + db.error() +
                     "); it was moved to " + aside->filename().string() + " and started afresh\n"
              << std::flush;
    db = open_index(index_file, schema, true);
  }
  if (!db)
    return tl::make_unexpected(engine(db.error()));

  auto state = std::make_unique<State>(
      index_file, clock ? std::move(clock) : Clock(std::chrono::steady_clock::now),
      std::move(*lock), std::move(*db));
  struct Prepared {
    SqliteStatement State::*member;
    std::string sql;
  };
  const Prepared statements[] = {
      {&State::find_rowid, "SELECT rowid FROM docs WHERE id = ?1"},
      {&State::find_document, "SELECT rowid, digest FROM docs WHERE id = ?1"},
      {&State::rowid_taken, "SELECT 1 FROM docs WHERE rowid = ?1"},
      {&State::delete_doc, "DELETE FROM docs WHERE rowid = ?1"},
      {&State::delete_fts, "DELETE FROM fts WHERE rowid = ?1"},
      {&State::insert_doc,
       "INSERT INTO docs(rowid, id, file_path, digest) VALUES (?1, ?2, ?3, ?4)"},
      {&State::insert_fts, "INSERT INTO fts(rowid, title, content) VALUES (?1, ?2, ?3)"},
  };
  for (const auto& [member, sql] : statements) {
    auto statement = state->writer.prepare(sql);
    if (!statement)
      return tl::make_unexpected(engine(statement.error()));
    (*state).*member = std::move(*statement);
  }
  state->last_commit = state->clock();
  state->timer = std::thread(&State::run_timer, state.get());
  return SearchService(std::move(state));
}

std::vector<std::size_t> SearchService::indexing_order(const std::vector<models::Note>& notes) {
  std::vector<std::pair<std::int64_t, std::size_t>> keyed;
  keyed.reserve(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    keyed.emplace_back(preferred_rowid(notes[i].id), i);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::size_t> order;
  order.reserve(keyed.size());
  for (const auto& [rowid, position] : keyed) {
    order.push_back(position);
  }
  return order;
}

SearchService::SearchService(std::unique_ptr<State> state) : state_(std::move(state)) {}
SearchService::SearchService(SearchService&&) noexcept = default;
SearchService& SearchService::operator=(SearchService&&) noexcept = default;
SearchService::~SearchService() = default;

tl::expected<void, SearchError> SearchService::index_note(const models::Note& note) {
  State& s = *state_;
  std::lock_guard writer(s.writer_mutex);
  if (auto ok = s.write_document(note); !ok)
    return ok;
  const std::size_t before = s.pending.fetch_add(1);
  if (before + 1 < kCommitEvery) {
    std::chrono::steady_clock::duration elapsed;
    {
      std::lock_guard instant(s.last_commit_mutex);
      elapsed = s.clock() - s.last_commit;
    }
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < kCommitAfter) {
      s.arm_timer();
      return {};
    }
  }
  return s.commit();
}

tl::expected<void, SearchError> SearchService::index_note_in_bulk(const models::Note& note) {
  State& s = *state_;
  std::lock_guard writer(s.writer_mutex);
  if (auto ok = s.write_document(note); !ok)
    return ok;
  if (s.pending.fetch_add(1) + 1 < kBulkCommitEvery)
    return {};
  return s.commit();
}

tl::expected<void, SearchError> SearchService::remove_notes_other_than(
    const std::vector<models::Note>& notes) {
  std::unordered_set<std::string_view> kept;
  kept.reserve(notes.size());
  for (const models::Note& note : notes)
    kept.insert(note.id);
  State& s = *state_;
  std::lock_guard writer(s.writer_mutex);
  std::vector<std::int64_t> gone;
  {
    auto all = s.writer.prepare("SELECT rowid, id FROM docs");
    if (!all)
      return tl::make_unexpected(engine(all.error()));
    while (true) {
      auto row = all->step();
      if (!row)
        return tl::make_unexpected(engine(row.error()));
      if (!*row)
        break;
      if (!kept.contains(all->text(1)))
        gone.push_back(all->int64(0));
    }
  }
  if (gone.empty())
    return {};
  if (auto ok = s.begin_if_needed(); !ok)
    return ok;
  for (std::int64_t rowid : gone) {
    if (auto ok = s.delete_rowid(rowid); !ok)
      return ok;
  }
  return s.commit();
}

tl::expected<void, SearchError> SearchService::remove_note(std::string_view note_id) {
  State& s = *state_;
  std::lock_guard writer(s.writer_mutex);
  if (auto ok = s.begin_if_needed(); !ok)
    return ok;
  if (auto ok = s.delete_by_id(note_id); !ok)
    return ok;
  return s.commit();
}

void SearchService::warm_up() {
  State& s = *state_;
  {
    std::lock_guard guard(s.timer_mutex);
    s.warm_up_asked = true;
  }
  s.timer_wake.notify_all();
}

tl::expected<void, SearchError> SearchService::flush() {
  State& s = *state_;
  if (s.pending.load() == 0)
    return {};
  std::lock_guard writer(s.writer_mutex);
  return s.commit();
}

tl::expected<std::vector<NoteSearchResult>, SearchError> SearchService::search(
    std::string_view query, std::size_t limit) const {
  static constexpr std::string_view kFields[] = {kTitleColumn, kContentColumn};
  auto expression = to_fts5_query(query, kFields);
  if (!expression)
    return tl::make_unexpected(SearchError::query_parse(expression.error()));
  if (!*expression)
    return std::vector<NoteSearchResult>{};
  return state_->run(&Reader::search_row, **expression, limit, query);
}

tl::expected<std::vector<NoteSearchResult>, SearchError> SearchService::quick_search(
    std::string_view query, std::size_t limit) const {
  static constexpr std::string_view kFields[] = {kTitleColumn};
  const std::string with_prefix =
      query.find('*') == std::string_view::npos ? std::string(query) + "*" : std::string(query);
  auto expression = to_fts5_query(with_prefix, kFields);
  if (!expression)
    expression = to_fts5_query(query, kFields);
  if (!expression)
    return tl::make_unexpected(SearchError::query_parse(expression.error()));
  if (!*expression)
    return std::vector<NoteSearchResult>{};
  return state_->run(&Reader::quick_row, **expression, limit, std::nullopt);
}

}  // namespace tessary::search
