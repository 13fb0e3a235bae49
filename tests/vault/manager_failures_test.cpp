// Note operations whose file step or database step fails: what the other step does then, so
// that the file and its row still agree and the next operation goes through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "manager_fixture.hpp"
#include "support/faults.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using tessary::testing::database_locked;
using tessary::testing::FaultyFileSystem;
using tessary::testing::StatementFaults;
using testing::env_of;
using testing::open_vault;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using Op = FaultyFileSystem::Op;

// Each test gets a fresh temporary vault whose manager works through a FaultyFileSystem and a
// StatementFaults hook, so a test can make one file operation or one SQL statement fail. The
// members are built in declaration order, and the manager is declared last because open_vault
// takes the folder, the file system and the hook from the members above it.
class FailingSteps : public ::testing::Test {
 protected:
  TempDir dir;
  // The test and the manager's environment share this one object, so failures armed through files
  // after the manager exists reach the manager's file operations.
  std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
  StatementFaults statements;
  VaultManager manager = open_vault(dir.path(), env_of(files, statements.hook()));

  // Throws instead of using ASSERT, because gtest's ASSERT macros only work in functions that
  // return void; the exception still fails the test.
  models::Note create(std::string_view title, std::string content) {
    auto note = manager.create_note(title, std::move(content), std::nullopt);
    if (!note) {
      throw std::runtime_error(note.error().to_string());
    }
    return *note;
  }
  // Reads the row straight from the database, not the file. The check covers both a failed query
  // and a missing row.
  models::Note stored(const std::string& id) {
    auto note = manager.db().get_note(id);
    if (!note || !*note) {
      throw std::runtime_error("no stored note " + id);
    }
    return **note;
  }
};

TEST_F(FailingSteps, ASaveWhoseDatabaseStepFailsLeavesFileAndRowAgreeing) {
  // The statement that fails: each step of the save's database side.
  const char* const steps[] = {"BEGIN IMMEDIATE", "UPDATE notes SET title",
                               "DELETE FROM note_aliases", "unresolved_links WHERE source_id = ?1",
                               "COMMIT"};
  // Each round creates its own note, N0, N1 and so on, so a round never collides with the file or
  // title left by the round before.
  int round = 0;
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    // Both texts link to Elsewhere, which has no note, so the save also rewrites the note's
    // unresolved links, and one of the failing steps below is that statement.
    const std::string old_text = "# N" + std::to_string(round) + "\n\nold [[Elsewhere]]\n";
    const std::string new_text = "# N" + std::to_string(round) + "\n\nnew [[Elsewhere]]\n";
    const models::Note note = create("N" + std::to_string(round++), old_text);
    const fs::path path = dir.path() / note.file_path;

    // Only the named step fails. The later saves in the same round go through, so the armed
    // failure does not block them.
    statements.fail(step, database_locked());
    auto failed = manager.update_note(note.id, new_text);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Database error: database is locked");
    EXPECT_EQ(read_file(path), old_text);
    // The file and the stored hash both still describe old_text, so file and row agree after the
    // failure.
    EXPECT_EQ(stored(note.id).content_hash, models::Note::compute_hash(old_text));

    // The tab's next save, of what the user typed on and based on the version it loaded, is
    // no change on disk.
    const std::string typed_on = new_text + "typed on\n";
    // The base given is the hash of old_text. That is what the file holds again, so Refuse finds
    // no change on disk and the save is written.
    auto saved = manager.update_note(note.id, typed_on, OnDiskChange::Refuse,
                                     models::Note::compute_hash(old_text));
    ASSERT_TRUE(saved) << saved.error().to_string();
    EXPECT_EQ(read_file(path), typed_on);
    EXPECT_EQ(stored(note.id).content, typed_on);
    // And so is one that names no base.
    EXPECT_TRUE(manager.update_note(note.id, typed_on + "more\n"));
  }
}

TEST_F(FailingSteps, AnOverwriteTheDatabaseRefusesPutsBackWhatWasOnDisk) {
  const models::Note note = create("N", "# N\n\nmine\n");
  const fs::path path = dir.path() / note.file_path;
  // Another program's edit: the file now differs from the stored row.
  write_file(path, "# N\n\ntheirs\n");
  statements.fail("UPDATE notes SET title");
  // Overwrite would replace their text. The failing UPDATE makes the manager put their text back
  // instead.
  ASSERT_FALSE(manager.update_note(note.id, "# N\n\nmine, again\n", OnDiskChange::Overwrite));
  EXPECT_EQ(read_file(path), "# N\n\ntheirs\n");
  // Their version is still a change the user is asked about.
  auto refused = manager.update_note(note.id, "# N\n\nmine, again\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), VaultError::Kind::ChangedOnDisk);

  // A file that was gone goes again.
  fs::remove(path);
  // The file is gone this time. The failed Overwrite must not leave a recreated file behind.
  statements.fail("UPDATE notes SET title");
  ASSERT_FALSE(manager.update_note(note.id, "# N\n\nrestored\n", OnDiskChange::Overwrite));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(FailingSteps, ACreateWhoseRowCannotBeStoredLeavesNoFile) {
  // Each round must leave neither a file nor a row, otherwise the next round's create of Fresh
  // would collide with it.
  for (const char* statement :
       {"INSERT INTO notes", "INSERT OR IGNORE INTO note_aliases", "COMMIT"}) {
    SCOPED_TRACE(statement);
    statements.fail(statement);
    // The aliases front matter makes the create insert aliases too, so the note_aliases statement
    // is reached.
    auto failed = manager.create_note("Fresh", "---\naliases: [F]\n---\n# Fresh\n", std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Database error: database is locked");
    EXPECT_FALSE(fs::exists(dir.path() / "fresh.md"));
    EXPECT_THAT(testing::texts(manager, "SELECT title FROM notes"), ::testing::IsEmpty());
    EXPECT_FALSE(manager.resolve("fresh"));
  }
  // With no content given, the manager writes a heading of the title. The name fresh.md is still
  // free after the three failed creates.
  auto created = manager.create_note("Fresh", std::nullopt, std::nullopt);
  ASSERT_TRUE(created) << created.error().to_string();
  EXPECT_EQ(read_file(dir.path() / "fresh.md"), "# Fresh\n\n");
}

TEST_F(FailingSteps, ADeleteWhoseRowCannotBeDeletedPutsTheFileBack) {
  const models::Note note = create("Gone", "# Gone\n\ntext\n");
  const fs::path path = dir.path() / note.file_path;
  // The row delete fails after the manager has dealt with the file, and the expectations below
  // show the file back with its content.
  statements.fail("DELETE FROM notes WHERE id");
  auto failed = manager.delete_note(note.id);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Database error: database is locked");
  EXPECT_EQ(read_file(path), "# Gone\n\ntext\n");
  // The note's open tab still saves, and the delete then goes through.
  ASSERT_TRUE(manager.update_note(note.id, "# Gone\n\nmore text\n"));
  ASSERT_TRUE(manager.delete_note(note.id));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_THAT(testing::texts(manager, "SELECT id FROM notes"), ::testing::IsEmpty());
}

TEST_F(FailingSteps, AMoveWhoseRowsCannotBeUpdatedMovesItBack) {
  const models::Note note = create("Mover", "# Mover\n");
  // Inner, in the box folder, gives the two folder operations a stored path to move.
  ASSERT_TRUE(manager.create_note("Inner", std::nullopt, "box"));
  fs::create_directories(dir.path() / "dest");
  // Each move maps its result to the path it produced, through a member pointer, so the three
  // operations share one shape.
  const struct {
    const char* name;
    std::function<VaultResult<std::string>()> run;  // the new path
    std::string before;                             // a stored path, as it was
  } moves[] = {
      {"move_note",
       [&] { return manager.move_note(note.id, "dest").map(&models::Note::file_path); },
       "mover.md"},
      {"rename_folder",
       [&] { return manager.rename_folder("box", "crate").map(&Relocation::path); },
       "box/inner.md"},
      {"move_folder", [&] { return manager.move_folder("box", "dest").map(&Relocation::path); },
       "box/inner.md"},
  };
  // The cases run in order on the same vault. Each failure must leave box and mover.md where they
  // were, or the next case would find nothing to move.
  for (const auto& move : moves) {
    SCOPED_TRACE(move.name);
    statements.fail("UPDATE notes SET file_path");
    auto failed = move.run();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Database error: database is locked");
    EXPECT_TRUE(fs::exists(dir.path() / move.before));
    EXPECT_THAT(testing::texts(manager, "SELECT file_path FROM notes"),
                ::testing::Contains(move.before));
  }
  // With no fault armed, the move goes through to dest/mover.md, so the failed attempts left
  // nothing behind in dest that blocks it.
  auto moved = manager.move_note(note.id, "dest");
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(moved->file_path, "dest/mover.md");
  EXPECT_TRUE(fs::exists(dir.path() / "dest" / "mover.md"));
}

// A failing file step is an IO error and changes neither the files nor the rows.
TEST_F(FailingSteps, AFailingFileStepChangesNothing) {
  const models::Note note = create("Kept", "# Kept\n\nas it was\n");
  const fs::path path = dir.path() / note.file_path;
  fs::create_directories(dir.path() / "dest");
  // Each case names the file operation to fail and an operation that reaches it. The create in sub
  // reaches CreateFolders before any write.
  const struct {
    const char* name;
    Op op;
    std::function<bool()> run;  // the operation, true when it succeeded
  } cases[] = {
      {"update", Op::Write,
       [&] { return manager.update_note(note.id, "# Kept\n\nnew\n").has_value(); }},
      {"create", Op::Write,
       [&] { return manager.create_note("Other", std::nullopt, std::nullopt).has_value(); }},
      {"create in a new folder", Op::CreateFolders,
       [&] { return manager.create_note("Other", std::nullopt, "sub").has_value(); }},
      {"delete", Op::Remove, [&] { return manager.delete_note(note.id).has_value(); }},
      {"move", Op::Rename, [&] { return manager.move_note(note.id, "dest").has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault is armed with an empty path, so it is not tied to one file: the update of kept.md
    // and the create of other.md both hit it.
    files->fail(c.op, "", EIO);
    EXPECT_FALSE(c.run());
    // Disarmed before the checks, so each case sees only its own failure.
    files->clear();
    EXPECT_EQ(read_file(path), "# Kept\n\nas it was\n");
    EXPECT_EQ(stored(note.id).content, "# Kept\n\nas it was\n");
    EXPECT_EQ(stored(note.id).file_path, "kept.md");
    EXPECT_THAT(testing::texts(manager, "SELECT title FROM notes"), ::testing::ElementsAre("Kept"));
    EXPECT_FALSE(fs::exists(dir.path() / "other.md"));
    // The failed create in sub must not leave the folder it tried to make.
    EXPECT_FALSE(fs::exists(dir.path() / "sub"));
  }
  // The Nth write: the first save goes through, the second fails, the third goes through.
  files->fail(Op::Write, "kept.md", ENOSPC, {.nth = 2});
  EXPECT_TRUE(manager.update_note(note.id, "# Kept\n\none\n"));
  auto full = manager.update_note(note.id, "# Kept\n\ntwo\n");
  ASSERT_FALSE(full);
  // The error text is the system message for ENOSPC.
  EXPECT_EQ(full.error().to_string(), "IO error: No space left on device");
  // The failed second save leaves the file as the first save wrote it.
  EXPECT_EQ(read_file(path), "# Kept\n\none\n");
  EXPECT_TRUE(manager.update_note(note.id, "# Kept\n\nthree\n"));
}

}  // namespace
}  // namespace tessary::vault
