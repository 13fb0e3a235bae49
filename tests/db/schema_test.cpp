// Opening and setting up vault.db: tables, indexes, the upgrade of older files, cascades and
// the files that cannot be opened.
#include "db/schema.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "db_test_support.hpp"
#include "support/faults.hpp"

namespace tessary::db::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects the names of every schema object of one type, leaving out SQLite's own objects whose
// names begin with "sqlite_", such as automatic indexes. That way the sets compared below hold
// only what the set-up created. Failures are recorded with EXPECT rather than ASSERT because
// gtest's ASSERT macros can only be used in functions returning void.
std::set<std::string> names_of(Database& db, std::string_view type) {
  std::set<std::string> names;
  auto statement =
      db.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'");
  EXPECT_TRUE(statement);
  EXPECT_TRUE(statement->bind({type}));
  while (*statement->step()) {
    names.insert(*statement->text(0));
  }
  return names;
}

// A path with no file yet: the opening must create the file and the whole schema. The sets are
// compared for equality, so any extra table or index fails the test as surely as a missing one.
TEST(DatabaseOpen, CreatesTheFiveTablesAndThirteenIndexes) {
  TempDir dir;
  auto db = Database::open(dir.db_path());
  ASSERT_TRUE(db) << db.error().message();
  EXPECT_TRUE(std::filesystem::exists(dir.db_path()));

  EXPECT_EQ(names_of(*db, "table"),
            (std::set<std::string>{"edges", "note_aliases", "note_properties", "notes",
                                   "unresolved_links"}));
  EXPECT_EQ(names_of(*db, "index"),
            (std::set<std::string>{
                "idx_notes_file_path", "idx_notes_updated", "idx_notes_type", "idx_notes_title",
                "idx_edges_source", "idx_edges_target", "idx_edges_relation",
                "idx_unresolved_source", "idx_properties_key", "idx_properties_key_value",
                "idx_properties_key_number", "idx_properties_key_date", "idx_aliases_alias"}));

  // Reads back the settings each opening applies to its connection: write-ahead logging and
  // enforced foreign keys. The cascade tests further down depend on foreign keys being on.
  auto journal = db->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(journal && *journal->step());
  EXPECT_EQ(*journal->text(0), "wal");
  auto foreign_keys = db->prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(foreign_keys && *foreign_keys->step());
  EXPECT_EQ(*foreign_keys->int64(0), 1);
}

// The inner scope closes the first Database before the second opens the same file, so the row must
// have been written to the file. Opening an existing schema must neither recreate nor empty its
// tables.
TEST(DatabaseOpen, ReopeningAnExistingFileKeepsItsRows) {
  TempDir dir;
  models::Note note = make_note("Kept", "kept.md");
  {
    auto db = Database::open(dir.db_path());
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->insert_note(note));
  }
  auto again = Database::open(dir.db_path());
  ASSERT_TRUE(again) << again.error().message();
  auto stored = again->get_note(note.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, note);
  EXPECT_EQ(*again->get_note_count(), 1);
}

TEST(DatabaseOpen, OlderFileWithoutFrontmatterColumnGainsIt) {
  TempDir dir;
  {
    // A notes table as written before the frontmatter column existed, with one row.
    auto old = Connection::open(dir.db_path().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(old);
    ASSERT_TRUE(old->exec(
        "CREATE TABLE notes ( id TEXT PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL, "
        "file_path TEXT UNIQUE NOT NULL, content_hash TEXT NOT NULL, created_at INTEGER NOT NULL, "
        "updated_at INTEGER NOT NULL, word_count INTEGER DEFAULT 0, note_type TEXT DEFAULT "
        "'note', domains TEXT, aliases TEXT );"
        "INSERT INTO notes VALUES ('old-1', 'Old', 'text', 'old.md', 'hash', 1, 2, 3, 'hub', "
        "'[\"t\"]', '[\"O\"]');"));
  }
  // The set-up now runs on a file that already has a notes table without frontmatter_json. It must
  // add the column and leave the existing row readable: the stored 'hub' reads as NoteType::Hub
  // and the JSON text '["t"]' reads as the list {"t"}.
  auto db = Database::open(dir.db_path());
  ASSERT_TRUE(db) << db.error().message();

  auto note = db->get_note("old-1");
  ASSERT_TRUE(note) << note.error().message();
  ASSERT_TRUE(note->has_value());
  EXPECT_EQ((*note)->title, "Old");
  EXPECT_EQ((*note)->note_type, models::NoteType::Hub);
  EXPECT_THAT((*note)->domains, ElementsAre("t"));
  // The new column is NULL for the old row, and NULL reads back as no frontmatter.
  EXPECT_EQ((*note)->frontmatter, std::nullopt);

  // The added column takes writes like any other.
  models::Note updated = **note;
  updated.frontmatter = models::FrontmatterData{"a: 1", {}, {}, {}};
  ASSERT_TRUE(db->update_note(updated));
  EXPECT_EQ((*db->get_note("old-1"))->frontmatter, updated.frontmatter);
}

// One bad-path case. The name becomes the test's suffix, arrange builds the situation inside the
// temporary folder, and code and message are the exact SQLite error the opening must hand back.
struct OpenFailureCase {
  const char* name;
  // Prepares the folder and returns the path to open.
  std::filesystem::path (*arrange)(const std::filesystem::path& dir);
  int code;
  const char* message;
};

// The parent folder is never created, so SQLite has nowhere to create the file.
std::filesystem::path missing_folder(const std::filesystem::path& dir) {
  return dir / "no-such-folder" / "vault.db";
}

// A directory stands where the database file should be.
std::filesystem::path a_folder(const std::filesystem::path& dir) {
  std::filesystem::create_directory(dir / "vault.db");
  return dir / "vault.db";
}

// 4096 bytes of 'x' lack a valid SQLite header, and the test expects SQLITE_NOTADB rather than a
// new database being created over them.
std::filesystem::path not_a_database(const std::filesystem::path& dir) {
  std::ofstream(dir / "vault.db") << std::string(4096, 'x');
  return dir / "vault.db";
}

class DatabaseOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(DatabaseOpenFailure, ReturnsSqliteErrorUnchanged) {
  TempDir dir;
  const std::filesystem::path path = GetParam().arrange(dir.path());
  auto db = Database::open(path);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind(), DbError::Kind::Sqlite);
  EXPECT_EQ(db.error().code(), GetParam().code);
  EXPECT_EQ(db.error().message(), GetParam().message);
  // Nothing was left open or created beside the path.
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
  // Only the missing-folder case could create this folder; the opening must not create it.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-such-folder"));
}

// The lambda names each instance after its case, giving for example
// BadPaths/DatabaseOpenFailure.ReturnsSqliteErrorUnchanged/MissingFolder.
INSTANTIATE_TEST_SUITE_P(
    BadPaths, DatabaseOpenFailure,
    ::testing::Values(
        OpenFailureCase{"MissingFolder", missing_folder, SQLITE_CANTOPEN,
                        "unable to open database file"},
        OpenFailureCase{"PathIsAFolder", a_folder, SQLITE_CANTOPEN, "unable to open database file"},
        OpenFailureCase{"NotADatabase", not_a_database, SQLITE_NOTADB, "file is not a database"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed opening must leave a foreign file exactly as it was, with no set-up writes reaching it.
// The whole contents are read back and compared byte for byte.
TEST(DatabaseOpen, NotADatabaseFileIsLeftUnchanged) {
  TempDir dir;
  not_a_database(dir.path());
  ASSERT_FALSE(Database::open(dir.db_path()));
  std::ifstream in(dir.db_path());
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, std::string(4096, 'x'));
}

TEST(DatabaseOpen, AFailingSetUpStepFailsTheOpeningWithItsError) {
  // What a file that cannot be written answers at the set-up's first write.
  const DbError read_only =
      DbError::sqlite(SQLITE_READONLY, "attempt to write a readonly database");
  TempDir dir;
  tessary::testing::StatementFaults faults;
  // The set-up's first CREATE TABLE is made to answer read_only. The opening must return that very
  // error, compared whole, rather than a wrapped or recoded one.
  faults.fail("CREATE TABLE IF NOT EXISTS notes", read_only);
  auto db = Database::open(dir.db_path(), faults.hook());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), read_only);
  // The failed connection is closed: nothing holds the file, and the next opening sets it up.
  auto again = Database::open(dir.db_path());
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_TRUE(again->get_note_count());

  // The step that adds the frontmatter column to older files never fails the set-up.
  TempDir other;
  faults.fail("ALTER TABLE notes ADD COLUMN frontmatter_json", read_only);
  // With only the ALTER made to fail, the opening of a fresh file still succeeds.
  EXPECT_TRUE(Database::open(other.db_path(), faults.hook()));
}

TEST(DatabaseOpen, ConcurrentFirstOpeningsOfANewFileAllSucceed) {
  // A second connection setting the journal mode of a new file waits for the first instead of
  // answering "database is locked" at once.
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    std::vector<std::thread> openers;
    // Atomic because any of the four threads may record a failure at the same moment.
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i) {
      // Each thread opens its own Database on the shared path. The captured dir and failures
      // outlive the threads because every thread is joined before the round ends.
      openers.emplace_back([&] {
        if (!Database::open(dir.db_path()))
          ++failures;
      });
    }
    for (auto& opener : openers)
      opener.join();
    ASSERT_EQ(failures.load(), 0) << "round " << round;
  }
}

// The fixture supplies the helpers used below: db(), store, insert_edge, exec, count_of and dir_.
class CascadeTest : public DbTest {};

// A is the source of two edges and the target of one, owns an unresolved link, an alias and a
// property. Deleting A must remove all of these through the schema's cascades, while notes B and C
// and the edge B -> C stay.
TEST_F(CascadeTest, DeletingANoteRemovesEverythingThatNamesIt) {
  models::Note a = store("A", "a.md");
  models::Note b = store("B", "b.md");
  models::Note c = store("C", "c.md");
  ASSERT_TRUE(insert_edge(models::Edge::create(a.id, b.id, models::EdgeRelation::LinksTo)));
  ASSERT_TRUE(insert_edge(models::Edge::create(b.id, a.id, models::EdgeRelation::LinksTo)));
  ASSERT_TRUE(insert_edge(models::Edge::create(b.id, c.id, models::EdgeRelation::LinksTo)));
  // The unresolved link's context and line_number are stored as NULL.
  exec(
      "INSERT INTO unresolved_links (id, source_id, target_title, context, line_number, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {"u1", a.id, "nowhere", nullptr, nullptr, 1});
  ASSERT_TRUE(db().sync_note_aliases(a.id, {"Alpha"}));
  ASSERT_TRUE(db().sync_note_properties(
      a.id, models::FrontmatterData{"", {{"k", models::PropertyValue::string("v")}}, {}, {}}));

  // Deleted through a second connection on the same file.
  auto other = Database::open(dir_.db_path());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->execute("DELETE FROM notes WHERE id = ?1", {a.id}));

  EXPECT_EQ(count_of("SELECT COUNT(*) FROM edges WHERE source_id = ?1 OR target_id = ?1", {a.id}),
            0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM edges"), 1);  // B -> C stays
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM unresolved_links"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_aliases"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_properties"), 0);
  EXPECT_EQ(*db().get_note_count(), 2);
}

// The edge's target names no note, so SQLite refuses the insert with its own extended code and
// message, and no edge row is written.
TEST_F(CascadeTest, EdgeToAMissingNoteFailsTheForeignKey) {
  models::Note a = store("A", "a.md");
  auto inserted = insert_edge(models::Edge::create(a.id, "missing", models::EdgeRelation::LinksTo));
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().code(), SQLITE_CONSTRAINT_FOREIGNKEY);
  EXPECT_EQ(inserted.error().message(), "FOREIGN KEY constraint failed");
  EXPECT_THAT(*db().get_all_edges(), IsEmpty());
}

}  // namespace
}  // namespace tessary::db::testing
