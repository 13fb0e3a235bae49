// Note operations: create, update, delete, move, link rebuilding and the title index.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "manager_fixture.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using testing::edge_titles;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::open_vault;
using testing::read_file;
using testing::TempDir;
using testing::texts;
using ::testing::UnorderedElementsAre;
using testing::unresolved_targets;
using testing::write_file;

// Each test gets its own temporary vault and a manager opened on it. `dir` must stay declared
// before `manager`: members are built in declaration order, so `open_vault(dir.path())` relies on
// `dir` already existing. Members are destroyed in reverse order, so the manager also goes away
// before the folder is removed.
class NoteOperations : public ::testing::Test {
 protected:
  TempDir dir;
  VaultManager manager = open_vault(dir.path());

  // Unlike a bare `create_note`, a failure here is recorded without stopping the test, and an
  // empty Note is returned. The caller's later checks then fail on empty fields instead of
  // dereferencing a missing value.
  models::Note create(std::string_view title, std::optional<std::string> content = std::nullopt,
                      std::optional<std::string_view> folder = std::nullopt) {
    auto note = manager.create_note(title, std::move(content), folder);
    if (!note) {
      ADD_FAILURE() << note.error().to_string();
      return {};
    }
    return *note;
  }
};

// With no content given, the file gets a heading made from the title and a blank line. Without
// links it adds no edge. The title index is keyed by the lowercased title, so "My Note" is found
// under "my note".
TEST_F(NoteOperations, CreateWritesSlugFileWithHeading) {
  const models::Note note = create("My Note");
  EXPECT_EQ(note.file_path, "my-note.md");
  EXPECT_EQ(note.title, "My Note");
  EXPECT_EQ(read_file(dir.path() / "my-note.md"), "# My Note\n\n");
  EXPECT_EQ(note.content, "# My Note\n\n");
  EXPECT_THAT(texts(manager, "SELECT id FROM edges"), IsEmpty());
  EXPECT_TRUE(manager.title_index().contains("my note"));
}

// The cases show the slug rule: lowercase, trim the ends, spaces become '-', and ':', '#', '/' and
// '\\' become '_'. For example, "Plan: Q3 #2" gives "plan", '_' for ':', '-', "q3", '-', '_' for
// '#' and "2", which is "plan_-q3-_2". Letters outside ASCII are lowercased too ("Ä" to "ä"). A
// double space inside the title stays as a double hyphen.
TEST_F(NoteOperations, SlugRule) {
  const struct {
    std::string title;
    std::string file;
  } cases[] = {
      {"Plan: Q3 #2", "plan_-q3-_2.md"},
      {"  Ärger Über  Dinge ", "ärger-über--dinge.md"},
      {"a/b\\c", "a_b_c.md"},
      {"日本語 ノート", "日本語-ノート.md"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(create(c.title).file_path, c.file) << c.title;
    EXPECT_TRUE(fs::exists(dir.path() / c.file)) << c.file;
  }
}

// Leading and trailing slashes are dropped, so "/projects/" stores "projects/plan.md". The folder
// is created when it is missing.
TEST_F(NoteOperations, CreateInFolderTrimsSlashesAndCreatesIt) {
  const models::Note note = create("Plan", std::nullopt, "/projects/");
  EXPECT_EQ(note.file_path, "projects/plan.md");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "projects" / "plan.md"));
  // The stored path has the form a scan finds it under, so no second note appears.
  const models::Note nested = create("Deep", std::nullopt, "a//b/./c");
  EXPECT_EQ(nested.file_path, "a/b/c/deep.md");
  auto scanned = manager.scan_vault();
  ASSERT_TRUE(scanned);
  EXPECT_EQ(texts(manager, "SELECT COUNT(*) FROM notes").size(), 1u);
  // Two rows after the scan means the scan matched both created notes by their stored paths. Had a
  // path been stored as "a//b/./c/deep.md", the scan would have added a third row.
  EXPECT_EQ(manager.db().get_note_count().value(), 2);
}

// Every refusal must leave the vault untouched. The existing file keeps its text, an empty title
// writes no ".md", and no "sub" folder appears, so the title check runs before the folder is made.
// The note count stays at one.
TEST_F(NoteOperations, CreateRefusals) {
  create("Taken");
  const struct {
    std::string title;
    std::optional<std::string> folder;
    std::string message;
  } cases[] = {
      {"X", "a/../b", "Invalid path: Invalid folder path"},
      {"X", "..", "Invalid path: Invalid folder path"},
      {"X", "a\\..\\b", "Invalid path: Invalid folder path"},
      {"taken", std::nullopt, "Invalid path: File already exists: taken.md"},
      {"   ", std::nullopt, "Invalid path: Note title cannot be empty"},
      {"", "sub", "Invalid path: Note title cannot be empty"},
  };
  // "taken" collides with "Taken" because both slug to taken.md, so the existing-file check works
  // on the slug, not the title.
  for (const auto& c : cases) {
    auto result = manager.create_note(
        c.title, "body", c.folder ? std::optional<std::string_view>(*c.folder) : std::nullopt);
    ASSERT_FALSE(result) << c.title;
    EXPECT_EQ(result.error().to_string(), c.message);
  }
  EXPECT_EQ(read_file(dir.path() / "taken.md"), "# Taken\n\n");
  EXPECT_FALSE(fs::exists(dir.path() / ".md"));
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));
  EXPECT_EQ(manager.db().get_note_count().value(), 1);
}

// Absolute, doubled, backslash, drive-letter and UNC forms are accepted but must land inside the
// vault. `rfind(prefix, 0) == 0` tests that the canonical written path starts with the canonical
// vault path.
TEST_F(NoteOperations, FolderFormsCannotEscapeTheVault) {
  for (std::string_view folder :
       {"/etc", "//", "\\etc", "\\/etc", "C:/Windows", "C:\\x", "\\\\server\\share"}) {
    auto note = manager.create_note("Escape", "x", folder);
    ASSERT_TRUE(note) << folder << ": " << note.error().to_string();
    const fs::path written = dir.path() / note->file_path;
    EXPECT_TRUE(fs::exists(written)) << folder;
    EXPECT_EQ(fs::weakly_canonical(written).string().rfind(fs::canonical(dir.path()).string(), 0),
              0u)
        << folder;
    // Each note is deleted before the next form is tried, since every form that maps to the same
    // folder would otherwise collide on escape.md.
    ASSERT_TRUE(manager.delete_note(note->id));
  }
}

// Creating a note whose lowercased title matches a pending target turns that unresolved row into
// an edge. The linking note is then reported by `relinked()`. Reopening and scanning gives the
// same edge, so the repair holds for a fresh manager as well.
TEST_F(NoteOperations, CreatingANamedTargetResolvesTheLinksToIt) {
  const models::Note linker = create("Linker", "[[Future Note]] [[Other]]");
  EXPECT_THAT(unresolved_targets(manager), UnorderedElementsAre("Future Note", "Other"));
  create("future note");
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("Other"));
  // The source shows as "linker" because its content has no heading, while "future note" was
  // created with the default "# future note" heading.
  EXPECT_THAT(edge_titles(manager), ElementsAre("linker -> future note"));
  EXPECT_THAT(manager.relinked(), ElementsAre(linker.id));
  auto reopened = open_vault(dir.path());
  ASSERT_TRUE(reopened.scan_vault());
  EXPECT_THAT(edge_titles(reopened), ElementsAre("linker -> future note"));
}

// The alias is matched regardless of case ("the alias" finds "The Alias"). On save, the missing
// target is kept exactly as written rather than lowercased.
TEST_F(NoteOperations, UpdateResolvesAliasesAndKeepsUnresolvedTargetsAsWritten) {
  create("Target", "---\naliases: [The Alias]\n---\n# Target\n");
  const models::Note source = create("Source");
  auto updated = manager.update_note(source.id, "# Source\n[[the alias]] [[Missing Title]]\n");
  ASSERT_TRUE(updated) << updated.error().to_string();
  EXPECT_THAT(edge_titles(manager), ElementsAre("Source -> Target"));
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("Missing Title"));
  EXPECT_EQ(read_file(dir.path() / "source.md"), updated->content);
}

// An update whose text has no frontmatter block stores what a fresh scan of that text gives.
TEST_F(NoteOperations, UpdateWithoutFrontmatterDropsTypeTagsAndAliases) {
  const models::Note target =
      create("Target", "---\ntype: project\ntags: [work]\naliases: [Old Alias]\n---\n# Target\n");
  create("Linker", "# Linker\n[[Old Alias]]\n");
  EXPECT_THAT(edge_titles(manager), ElementsAre("Linker -> Target"));
  auto updated = manager.update_note(target.id, "# Target\nplain text\n");
  ASSERT_TRUE(updated) << updated.error().to_string();
  // The returned note and the row read back from the database are both checked, so neither path
  // may keep the old type, tags or aliases.
  for (const models::Note& note : {*updated, **manager.db().get_note(target.id)}) {
    EXPECT_EQ(note.note_type, models::NoteType::Note);
    EXPECT_THAT(note.domains, IsEmpty());
    EXPECT_THAT(note.aliases, IsEmpty());
  }
  EXPECT_THAT(texts(manager, "SELECT alias FROM note_aliases"), IsEmpty());
  auto tagged = manager.db().query_notes_by_tag("work");
  ASSERT_TRUE(tagged);
  EXPECT_THAT(*tagged, IsEmpty());
  EXPECT_THAT(edge_titles(manager), IsEmpty());
  // Dropping the alias also re-stores other notes' links: Linker's "[[Old Alias]]" falls back to
  // an unresolved row instead of keeping an edge to Target.
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("Old Alias"));
}

// After the heading changes, "old title" no longer resolves while "new title" does. The reopened
// manager builds its index from stored rows and must reach the same result.
TEST_F(NoteOperations, UpdateDropsTheOldTitleKeyAsAReopeningDoes) {
  const models::Note target = create("Old Title");
  ASSERT_TRUE(manager.update_note(target.id, "# New Title\n"));
  const models::Note linker = create("Linker", "[[old title]] [[new title]]");
  EXPECT_THAT(edge_titles(manager), ElementsAre("linker -> New Title"));
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("old title"));
  auto reopened = open_vault(dir.path());
  ASSERT_TRUE(reopened.update_note(linker.id, "[[old title]] [[new title]]"));
  EXPECT_THAT(edge_titles(reopened), ElementsAre("linker -> New Title"));
  EXPECT_THAT(unresolved_targets(reopened), ElementsAre("old title"));
}

// A target names a note by its title, an alias or its vault path without ".md", ignoring
// case; a title or alias wins over another note's path.
TEST_F(NoteOperations, LinksNameNotesByTitleAliasOrPath) {
  create("Graph Visualization", "# Graph Visualization\n", "docs");
  create("Gamma", "---\naliases: [Gamma Alias]\n---\n# Gamma\n");
  create("Path Owner", "# Path Owner\n", "plain");
  create("Plain", "# Plain\n");
  create("Linker",
         "# Linker\n[[Docs/Graph-Visualization]] [[GAMMA alias]] [[docs/graph-visualization.md]] "
         "[[plain]] [[plain/path-owner]] [[path-owner]]");
  // A file name alone is not the vault path of a note in a folder.
  EXPECT_THAT(edge_titles(manager),
              UnorderedElementsAre("Linker -> Graph Visualization", "Linker -> Gamma",
                                   "Linker -> Plain", "Linker -> Path Owner"));
  EXPECT_THAT(unresolved_targets(manager),
              UnorderedElementsAre("docs/graph-visualization.md", "path-owner"));
}

// The new note's heading gives it the title key "x/stem-owner", which equals Stem Owner's path
// key. The title wins and the link moves, with Linker relinked. Deleting the titled note hands the
// link back to the path.
TEST_F(NoteOperations, ATitleTakesALinkFromAPathAndGivesItBack) {
  create("Stem Owner", "# Stem Owner\n", "x");
  const models::Note linker = create("Linker", "# Linker\n[[x/stem-owner]]");
  EXPECT_THAT(edge_titles(manager), ElementsAre("Linker -> Stem Owner"));
  const models::Note titled = create("X/Stem-Owner", "# x/stem-owner\n", "elsewhere");
  EXPECT_THAT(edge_titles(manager), ElementsAre("Linker -> x/stem-owner"));
  EXPECT_THAT(manager.relinked(), ElementsAre(linker.id));
  ASSERT_TRUE(manager.delete_note(titled.id));
  EXPECT_THAT(edge_titles(manager), ElementsAre("Linker -> Stem Owner"));
}

// The move changes the note's path key. "a/moved" loses its edge and "b/moved" gains one, so both
// linking notes are relinked.
TEST_F(NoteOperations, MovingANoteRelinksLinksByItsOldAndNewPath) {
  const models::Note note = create("Moved", "# Moved\n", "a");
  const models::Note old_path = create("Old", "# Old\n[[a/moved]]");
  const models::Note new_path = create("New", "# New\n[[b/moved]]");
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("b/moved"));
  fs::create_directories(dir.path() / "b");
  ASSERT_TRUE(manager.move_note(note.id, "b"));
  EXPECT_THAT(edge_titles(manager), ElementsAre("New -> Moved"));
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("a/moved"));
  EXPECT_THAT(manager.relinked(), UnorderedElementsAre(old_path.id, new_path.id));
  // Renaming the folder changes the moved note's path once more, so New's "b/moved" link loses its
  // edge too.
  auto renamed = manager.rename_folder("b", "c");
  ASSERT_TRUE(renamed) << renamed.error().to_string();
  EXPECT_THAT(edge_titles(manager), IsEmpty());
}

// Links stored when only titles and aliases named notes are repaired by the next opening.
TEST_F(NoteOperations, ReopeningRepairsLinksStoredUnderTitlesOnly) {
  create("Graph Visualization", "# Graph Visualization\n", "docs");
  const models::Note linker = create("Linker", "# Linker\n[[docs/graph-visualization]]");
  // The edge is replaced by an unresolved row that names a path, the form a vault would hold if
  // only titles and aliases had resolved. The reopened manager must turn it back into an edge that
  // backlink queries see.
  ASSERT_TRUE(manager.db().execute("DELETE FROM edges"));
  ASSERT_TRUE(manager.db().execute(
      "INSERT INTO unresolved_links (id, source_id, target_title, context, line_number, "
      "created_at) VALUES ('old', ?1, 'docs/graph-visualization', '', 1, 0)",
      {linker.id}));
  auto reopened = open_vault(dir.path());
  ASSERT_TRUE(reopened.scan_vault());
  EXPECT_THAT(edge_titles(reopened), ElementsAre("Linker -> Graph Visualization"));
  EXPECT_THAT(unresolved_targets(reopened), IsEmpty());
  auto backlinks = reopened.db().get_backlink_notes(
      reopened.db().get_note_by_path("docs/graph-visualization.md").value()->id);
  ASSERT_TRUE(backlinks);
  ASSERT_EQ(backlinks->size(), 1u);
  EXPECT_EQ(backlinks->front().title, "Linker");
}

TEST_F(NoteOperations, UpdateOfUnknownIdIsNoteNotFound) {
  // Each call is mapped to a value-less result so the three share one type and fit in a single
  // initializer list.
  for (auto result :
       {manager.update_note("nope", "x").map([](auto) {}), manager.delete_note("nope"),
        manager.move_note("nope", "").map([](auto) {})}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "Note not found: nope");
  }
}

// A key whose note is gone must not make a later save fail on the database.
TEST_F(NoteOperations, StaleTitleKeyBecomesAnUnresolvedLink) {
  const models::Note renamed = create("First Name");
  ASSERT_TRUE(manager.update_note(renamed.id, "# Second Name\n"));
  ASSERT_TRUE(manager.delete_note(renamed.id));
  EXPECT_FALSE(manager.title_index().contains("first name"));
  const models::Note linker = create("Linker", "[[First Name]] [[Second Name]]");
  auto saved = manager.update_note(linker.id, "[[First Name]] [[Second Name]] [[Linker]]");
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_THAT(unresolved_targets(manager), UnorderedElementsAre("First Name", "Second Name"));
  EXPECT_THAT(edge_titles(manager), ElementsAre("linker -> linker"));
}

TEST_F(NoteOperations, KeyOfAVanishedNoteIsDroppedOnUse) {
  const models::Note gone = create("Gone");
  // The row disappears behind the manager's back; its key is still indexed.
  ASSERT_TRUE(manager.db().execute("DELETE FROM notes WHERE id = ?1", {gone.id}));
  ASSERT_TRUE(manager.title_index().contains("gone"));
  auto linker = manager.create_note("Linker", "[[Gone]]", std::nullopt);
  ASSERT_TRUE(linker) << linker.error().to_string();
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("Gone"));
  EXPECT_FALSE(manager.title_index().contains("gone"));
}

// Two notes share the title key "twin". Deleting one must hand the key to the survivor rather than
// remove it, so a later link still resolves.
TEST_F(NoteOperations, DeletingOneOfTwoSharedTitlesLeavesTheKeyToTheOther) {
  const models::Note first = create("Twin", "# Twin\n", "a");
  const models::Note second = create("Twin", "# Twin\n", "b");
  ASSERT_TRUE(manager.delete_note(first.id));
  EXPECT_FALSE(fs::exists(dir.path() / "a" / "twin.md"));
  EXPECT_EQ(manager.title_index().at("twin"), second.id);
  create("Linker", "[[Twin]]");
  EXPECT_THAT(edge_titles(manager), ElementsAre("linker -> Twin"));
}

// With b.md already gone, the delete still removes B's row. It also removes the edge from A, the
// link into B, and B's own edge back to A.
TEST_F(NoteOperations, DeleteWithFileAlreadyGoneRemovesRowAndLinks) {
  const models::Note a = create("A", "[[B]]");
  const models::Note b = create("B", "[[A]]");
  ASSERT_TRUE(manager.update_note(a.id, "[[B]]"));
  fs::remove(dir.path() / "b.md");
  ASSERT_TRUE(manager.delete_note(b.id));
  EXPECT_EQ(manager.db().get_note_count().value(), 1);
  EXPECT_THAT(edge_titles(manager), IsEmpty());
}

// Each destination trips a different check, and none of them moves the file. "here" is the note's
// own folder, so its own file counts as already present. The source-file checks are reached only
// once the destination "" (vault root) passes.
TEST_F(NoteOperations, MoveChecksInOrder) {
  const models::Note note = create("Note", std::nullopt, "here");
  write_file(dir.path() / "file.txt", "x");
  write_file(dir.path() / "dest" / "note.md", "occupied");
  const struct {
    std::string destination;
    std::string message;
  } cases[] = {
      {"..", "Invalid path: Invalid path"},
      {"/a/../b/", "Invalid path: Invalid path"},
      {"missing", "Invalid path: Destination folder does not exist: missing"},
      {"file.txt", "Invalid path: Destination is not a directory"},
      {"\\/" + fs::temp_directory_path().string(), "Invalid path: Paths must be within vault"},
      {"here", "Invalid path: A file with name 'note.md' already exists in destination"},
      {"dest", "Invalid path: A file with name 'note.md' already exists in destination"},
  };
  for (const auto& c : cases) {
    auto moved = manager.move_note(note.id, c.destination);
    ASSERT_FALSE(moved) << c.destination;
    EXPECT_EQ(moved.error().to_string(), c.message) << c.destination;
  }
  fs::remove(dir.path() / "here" / "note.md");
  auto missing = manager.move_note(note.id, "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Invalid path: Source file does not exist: here/note.md");
  fs::create_directory(dir.path() / "here" / "note.md");
  auto not_file = manager.move_note(note.id, "");
  ASSERT_FALSE(not_file);
  EXPECT_EQ(not_file.error().to_string(), "Invalid path: Source is not a file");
}

// A move changes only the path. The id, content and both timestamps stay, so `updated_at` is not
// touched. Slashes around the folder are trimmed, and "" moves the note to the vault root, in the
// stored row too.
TEST_F(NoteOperations, MoveKeepsEverythingButThePath) {
  const models::Note note = create("Note", "[[Other]]", "from");
  create("Other");
  fs::create_directories(dir.path() / "to" / "inner");
  auto moved = manager.move_note(note.id, "/to/inner/");
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(moved->file_path, "to/inner/note.md");
  EXPECT_EQ(moved->id, note.id);
  EXPECT_EQ(moved->content, note.content);
  EXPECT_EQ(moved->created_at, note.created_at);
  EXPECT_EQ(moved->updated_at, note.updated_at);
  EXPECT_TRUE(fs::exists(dir.path() / "to" / "inner" / "note.md"));
  EXPECT_FALSE(fs::exists(dir.path() / "from" / "note.md"));
  auto top = manager.move_note(note.id, "");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->file_path, "note.md");
  EXPECT_EQ(manager.db().get_note(note.id).value()->file_path, "note.md");
}

// The vault folder itself maps to "". A path outside it fails and echoes that path in the error.
TEST_F(NoteOperations, RelativePath) {
  EXPECT_EQ(manager.get_relative_path(dir.path() / "a" / "b.md").value(), "a/b.md");
  EXPECT_EQ(manager.get_relative_path(dir.path()).value(), "");
  auto outside = manager.get_relative_path("/elsewhere/x.md");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().to_string(), "Invalid path: /elsewhere/x.md");
  // Component-wise: a sibling whose name merely begins with the vault's is outside.
  auto sibling = manager.get_relative_path(dir.path().string() + "-other/x.md");
  EXPECT_FALSE(sibling);
}

// Writes go through a hidden temporary file and a rename: permission bits stay, a symbolic
// link stays a link and its target gets the text, and no temporary file is left behind.
TEST_F(NoteOperations, UpdateWritesAtomicallyKeepingModeAndLinks) {
  const models::Note note = create("Plain");
  ::chmod((dir.path() / "plain.md").c_str(), 0640);
  ASSERT_TRUE(manager.update_note(note.id, "# Plain\nnew text\n"));
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / "plain.md").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(dir.path() / "plain.md"), "# Plain\nnew text\n");

  TempDir outside;
  write_file(outside.path() / "real.md", "# Linked\n");
  // The scan lists the link as its own note. Saving it must write through to the file outside the
  // vault and leave the link in place.
  fs::create_symlink(outside.path() / "real.md", dir.path() / "linked.md");
  auto scanned = manager.scan_vault();
  ASSERT_TRUE(scanned);
  const models::Note* linked = testing::find_by_path(*scanned, "linked.md");
  ASSERT_NE(linked, nullptr);
  ASSERT_TRUE(manager.update_note(linked->id, "# Linked\nchanged\n"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "linked.md"));
  EXPECT_EQ(read_file(outside.path() / "real.md"), "# Linked\nchanged\n");

  // Only directories and ".md" entries may remain in either folder, so no temporary file of
  // another extension survives a save.
  for (const auto& folder : {dir.path(), outside.path()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".md") << entry.path();
    }
  }
}

// A vanished file is a change made outside: refused unless overwriting, which then fails
// on the missing folder. The row stays either way.
TEST_F(NoteOperations, UpdateIntoAMissingFolderIsRefusedOrAnIoErrorAndKeepsTheRow) {
  // Removing the folder makes the stored file vanish. A plain save reports this as a change on
  // disk. Overwrite goes on to write and fails with an Io error because the folder is missing. The
  // stored content stays the original either way.
  const models::Note note = create("Note", std::nullopt, "gone");
  fs::remove_all(dir.path() / "gone");
  auto refused = manager.update_note(note.id, "new");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), VaultError::changed_on_disk("gone/note.md"));
  auto updated = manager.update_note(note.id, "new", OnDiskChange::Overwrite);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().kind(), VaultError::Kind::Io);
  EXPECT_EQ(manager.db().get_note(note.id).value()->content, note.content);
}

}  // namespace
}  // namespace tessary::vault
