// Note writes and path lookups through `Database` (statements prepared once per connection,
// a note's statements in one transaction) against the plain form: every statement prepared
// at each call and committed on its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "db/schema.hpp"

namespace {

using tessary::db::Database;
using tessary::models::FrontmatterData;
using tessary::models::Note;
using tessary::models::PropertyValue;

// Makes a uniquely named directory under the system temp directory for one benchmark's database,
// and removes it with all its contents when the benchmark function returns.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessary-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in the buffer in place, so the pattern string itself
    // becomes the created path; on failure path_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Builds note i with a 2,000-character body, a path and title unique to i, three aliases (only
// "third" is shared by every note) and five properties of five different kinds, so notes differ
// only by their index.
Note bench_note(int i) {
  Note note = Note::create("Note " + std::to_string(i), std::string(2000, 'x'),
                           "folder/note-" + std::to_string(i) + ".md");
  note.aliases = {"first " + std::to_string(i), "second " + std::to_string(i), "third"};
  FrontmatterData fm;
  fm.raw = "status: draft";
  fm.properties = {{"status", PropertyValue::string("draft")},
                   {"rank", PropertyValue::number(i)},
                   {"done", PropertyValue::boolean(false)},
                   {"due", PropertyValue::date("2024-03-05")},
                   {"link", PropertyValue::link("Other")}};
  note.frontmatter = fm;
  return note;
}

// The same statements as `Database::insert_note`, prepared and committed one by one.
void plain_run(sqlite3* db, const char* sql, std::initializer_list<std::string> texts) {
  // Each call prepares, binds, steps once and finalizes, so nothing is reused between calls; with
  // no transaction open, each statement commits on its own.
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  int index = 1;
  for (const std::string& text : texts) {
    // Binds texts to ?1, ?2, … in list order; SQLITE_TRANSIENT makes SQLite copy each text before
    // the step runs.
    sqlite3_bind_text(stmt, index++, text.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

// The note row first, then the aliases and properties each cleared and re-inserted one row per
// statement; timestamps, counts and JSON columns get fixed placeholder texts, since only the
// number and shape of the statements matter.
void plain_insert_note(sqlite3* db, const Note& note) {
  plain_run(db,
            "INSERT INTO notes (id, title, content, file_path, content_hash, created_at, "
            "updated_at, word_count, note_type, domains, aliases, frontmatter_json) VALUES (?1, "
            "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            {note.id, note.title, note.content, note.file_path, note.content_hash, "1", "1", "1",
             "note", "[]", "[]", "{}"});
  plain_run(db, "DELETE FROM note_aliases WHERE note_id = ?1", {note.id});
  for (const std::string& alias : note.aliases) {
    plain_run(db, "INSERT OR IGNORE INTO note_aliases (note_id, alias) VALUES (?1, ?2)",
              {note.id, alias});
  }
  plain_run(db, "DELETE FROM note_properties WHERE note_id = ?1", {note.id});
  for (const auto& [key, value] : note.frontmatter->properties) {
    plain_run(db,
              "INSERT OR REPLACE INTO note_properties (note_id, key, value_text, value_number, "
              "value_boolean, value_date, value_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
              {note.id, key, "v", "1", "1", "1", "string"});
  }
}

// Building the note is paused out of the timing, so only insert_note is measured; i grows each
// iteration, so every note has a new path and title.
void BM_InsertNote_Database(benchmark::State& state) {
  TempDir dir;
  auto db = Database::open(dir.path() / "vault.db");
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Note note = bench_note(i++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(db->insert_note(note));
  }
}
BENCHMARK(BM_InsertNote_Database);

void BM_InsertNote_PreparedEachCall(benchmark::State& state) {
  TempDir dir;
  (void)Database::open(dir.path() / "vault.db");  // creates the schema
  sqlite3* db = nullptr;
  sqlite3_open((dir.path() / "vault.db").c_str(), &db);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
               nullptr);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Note note = bench_note(i++);
    state.ResumeTiming();
    plain_insert_note(db, note);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_InsertNote_PreparedEachCall);

// Lookups cycle through these paths with i modulo 2000, so each one names a stored note.
constexpr int kLookupNotes = 2000;

void BM_GetNoteByPath_Database(benchmark::State& state) {
  TempDir dir;
  auto db = Database::open(dir.path() / "vault.db");
  for (int i = 0; i < kLookupNotes; ++i)
    (void)db->insert_note(bench_note(i));
  int i = 0;
  for (auto _ : state) {
    const std::string path = "folder/note-" + std::to_string(i++ % kLookupNotes) + ".md";
    benchmark::DoNotOptimize(db->get_note_by_path(path));
  }
}
BENCHMARK(BM_GetNoteByPath_Database);

void BM_GetNoteByPath_PreparedEachCall(benchmark::State& state) {
  TempDir dir;
  {
    // The Database is scoped so its connection closes before the raw one opens on the same 2,000
    // rows.
    auto db = Database::open(dir.path() / "vault.db");
    for (int i = 0; i < kLookupNotes; ++i)
      (void)db->insert_note(bench_note(i));
  }
  sqlite3* db = nullptr;
  sqlite3_open((dir.path() / "vault.db").c_str(), &db);
  int i = 0;
  for (auto _ : state) {
    const std::string path = "folder/note-" + std::to_string(i++ % kLookupNotes) + ".md";
    sqlite3_stmt* stmt = nullptr;
    // Prepared and finalized inside the loop, so each lookup pays for compiling the SQL again.
    sqlite3_prepare_v2(db,
                       "SELECT id, title, content, file_path, content_hash, created_at, "
                       "updated_at, word_count, note_type, domains, aliases, frontmatter_json "
                       "FROM notes WHERE file_path = ?1",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // Copies column 2, the content, so the row's text is really read before finalize releases
      // it.
      benchmark::DoNotOptimize(
          std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));  // the content
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_GetNoteByPath_PreparedEachCall);

}  // namespace

BENCHMARK_MAIN();
