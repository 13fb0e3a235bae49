// Opening a vault and scanning it: the folder rules, the bad-input fixture, the store step and
// link resolution against the title index.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "manager_fixture.hpp"
#include "models/unicode.hpp"
#include "support/faults.hpp"
#include "vault/scan.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using tessary::testing::FaultyFileSystem;
using testing::edge_titles;
using ::testing::ElementsAre;
using testing::find_by_path;
using ::testing::HasSubstr;
using testing::open_vault;
using testing::read_file;
using testing::TempDir;
using testing::texts;
using ::testing::UnorderedElementsAre;
using testing::unresolved_targets;
using testing::write_file;

// Drives the vault manager end to end against real temporary folders. Opening creates the data
// folder and database. Scanning walks the vault, reads each visible Markdown file, stores notes
// and resolves wiki links through the title index. Each test writes files, opens a manager through
// the fixture helpers, scans or syncs, then checks the returned notes, the captured stderr lines
// and rows read back with SQL. Several tests open one folder twice, and the first manager goes out
// of scope before the second opens, so the second sees only what the database kept.
// FaultyFileSystem injects listing and read failures.
std::vector<std::string> paths_of(const std::vector<models::Note>& notes) {
  std::vector<std::string> out;
  for (const auto& note : notes) {
    out.push_back(note.file_path);
  }
  return out;
}

TEST(VaultOpen, CreatesMissingFolderDataFolderAndDatabase) {
  TempDir dir;
  // None of the three folders above the vault exists yet, so opening must create every level, not
  // only the last.
  const fs::path vault = dir.path() / "a" / "b" / "vault";
  auto manager = open_vault(vault);
  EXPECT_TRUE(fs::is_directory(vault / ".corvel"));
  EXPECT_TRUE(fs::exists(vault / ".corvel" / "vault.db"));
  EXPECT_EQ(manager.vault_path(), vault);
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes) << notes.error().to_string();
  EXPECT_TRUE(notes->empty());
}

TEST(VaultOpen, PathNamingAFileIsAnIoError) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  // The path exists but names a regular file, so it cannot become a vault folder, and create must
  // return an Io error rather than a manager.
  auto manager = VaultManager::create((dir.path() / "file").string());
  ASSERT_FALSE(manager);
  EXPECT_EQ(manager.error().kind(), VaultError::Kind::Io);
  EXPECT_THAT(manager.error().to_string(), HasSubstr("IO error: "));
}

TEST(VaultOpen, TitleIndexIsLoadedWithUnicodeLowering) {
  TempDir dir;
  // The title and the alias both start with upper-case non-ASCII letters, so lowering that only
  // handles ASCII would leave Ü and Ä as they are, and the lookups below would miss.
  write_file(dir.path() / "a.md", "---\naliases: [ÄRGER Alias]\n---\n# Über Plan\n");
  {
    auto manager = open_vault(dir.path());
    ASSERT_TRUE(manager.scan_vault());
  }
  // The first manager scanned and is gone, so this one can only know the titles by loading the
  // index from the database.
  auto reopened = open_vault(dir.path());
  EXPECT_TRUE(reopened.title_index().contains("über plan"));
  EXPECT_TRUE(reopened.title_index().contains("ärger alias"));
}

// The hidden-name rule is about the vault's own entries: a vault may live in a hidden folder.
TEST(VaultScan, VaultInsideHiddenFolderIsScanned) {
  TempDir dir;
  // Two hidden folders sit above the vault root and must not matter; only .trash, which is hidden
  // inside the vault, is skipped.
  const fs::path vault = dir.path() / ".local" / "share" / ".sync" / "vault";
  write_file(vault / "note.md", "# Note\n");
  write_file(vault / "sub" / "deep.md", "# Deep\n");
  write_file(vault / ".trash" / "old.md", "# Old\n");
  auto manager = open_vault(vault);
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes);
  EXPECT_THAT(paths_of(*notes), UnorderedElementsAre("note.md", "sub/deep.md"));
}

TEST(VaultScan, KeepsOnlyVisibleMarkdownFiles) {
  TempDir dir;
  const fs::path vault = dir.path() / "vault";
  write_file(vault / "top.md", "# Top\n");
  write_file(vault / "long.markdown", "# Long\n");
  // Only lower-case extensions count: upper.MD and mixed.Md are absent from the expected list
  // below.
  write_file(vault / "upper.MD", "# Upper\n");
  write_file(vault / "mixed.Md", "# Mixed\n");
  write_file(vault / "plain.txt", "text");
  write_file(vault / ".hidden.md", "# Hidden\n");
  write_file(vault / ".secret" / "inner.md", "# Inner\n");
  write_file(vault / "sub" / "deep" / "nested.md", "# Nested\n");
  write_file(dir.path() / "outside.md", "# Outside\n");
  // A symlink to a file outside the vault is kept under its link name, and its title comes from
  // the target's heading.
  fs::create_symlink(dir.path() / "outside.md", vault / "linked.md");
  auto manager = open_vault(vault);
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes) << notes.error().to_string();
  EXPECT_THAT(paths_of(*notes),
              UnorderedElementsAre("top.md", "long.markdown", "sub/deep/nested.md", "linked.md"));
  const models::Note* linked = find_by_path(*notes, "linked.md");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->title, "Outside");
}

// The files a user's vault may hold that are not ordinary notes: the scan skips what it
// cannot read with one line each and stores everything else.
TEST(VaultScan, BadInputFixture) {
  TempDir dir;
  const fs::path vault = dir.path() / "vault";
  // The embedded NULs and high bytes form no valid UTF-8. The explicit length of 18 keeps the
  // NULs, because a plain literal would end at the first one.
  write_file(vault / "binary.md", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18));
  // A lone 0xe9 followed by a newline is not a valid UTF-8 sequence, so this file is rejected as
  // well.
  write_file(vault / "latin1.md", "caf\xe9\n");
  // An empty file is still a note and appears in the expected list.
  write_file(vault / "empty.md", "");
  std::string big = "# Big\n";
  // Grows past 5 * 1024 * 1024 = 5242880 bytes, so the size check below shows whether large
  // content is stored whole.
  while (big.size() < 5 * 1024 * 1024) {
    big += "word more words on a line of plain text\n";
  }
  write_file(vault / "big.md", big);
  write_file(vault / "one-line.md", std::string(1024 * 1024, 'a') + " [[Big]]");
  fs::create_directories(vault / "loop");
  write_file(vault / "loop" / "inside.md", "# Inside\n");
  // A link from inside the vault back to its root. Following it would loop, so the results hold
  // loop/inside.md once and nothing under loop/back.
  fs::create_directory_symlink(vault, vault / "loop" / "back");
  // A dangling symlink: it yields no note and, by the two-line count below, no error line either.
  fs::create_symlink(vault / "missing.md", vault / "broken.md");
  write_file(vault / "locked" / "secret.md", "# Secret\n");
  write_file(vault / "with blank \"quote\" 'single'.md", "# Quoted\n");
  // There is no heading here, so the title falls back to the file name without its extension.
  write_file(vault / "Ärger über Straße.md", "plain body");
  // Upper-case extension, so it is left out like upper.MD.
  write_file(vault / "shout.MD", "# Shout\n");

  // A folder that cannot be listed is left out without a message.
  const auto files = std::make_shared<FaultyFileSystem>();
  // Listing the locked folder fails with EACCES, so secret.md is absent from the expected notes.
  files->fail(FaultyFileSystem::Op::ListFolder, "/locked", EACCES, {.times = 0});
  auto manager = open_vault(vault, testing::env_of(files));
  ::testing::internal::CaptureStderr();
  auto notes = manager.scan_vault();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(notes) << notes.error().to_string();

  EXPECT_THAT(paths_of(*notes),
              UnorderedElementsAre("empty.md", "big.md", "one-line.md", "loop/inside.md",
                                   "with blank \"quote\" 'single'.md", "Ärger über Straße.md"));
  // Exactly two lines, one each for binary.md and latin1.md; the loop, the broken link and the
  // locked folder add none.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
  EXPECT_THAT(errors, HasSubstr("Error reading \"" + (vault / "binary.md").string() +
                                "\": stream did not contain valid UTF-8\n"));
  EXPECT_THAT(errors, HasSubstr("Error reading \"" + (vault / "latin1.md").string() +
                                "\": stream did not contain valid UTF-8\n"));

  const models::Note* fallback = find_by_path(*notes, "Ärger über Straße.md");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->title, "Ärger über Straße");
  const models::Note* big_note = find_by_path(*notes, "big.md");
  ASSERT_NE(big_note, nullptr);
  EXPECT_EQ(big_note->content.size(), big.size());
  // Exactly one row for big.md, so the 5 MiB note went through the store step once.
  EXPECT_EQ(texts(manager, "SELECT COUNT(*) FROM notes WHERE file_path = 'big.md'").size(), 1u);
  // Every stored row is read back whole.
  auto rows = manager.db().get_all_notes();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), notes->size());
}

TEST(VaultScan, ErrorLineQuotesAndEscapesThePath) {
  TempDir dir;
  const fs::path vault = dir.path() / "vault";
  // One character of each escape class: a double quote, a backslash followed by the letter n, a
  // real newline, a tab, byte 0x01 and byte 0xff.
  const std::string name = std::string("q\"b\\n\nt\tc\x01u\xff.md");
  // A lead byte followed by a byte that cannot continue it is invalid UTF-8, so the read fails and
  // the path is printed.
  write_file(vault / name, "\xc3\x28");
  auto manager = open_vault(vault);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(manager.scan_vault());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The quote becomes backslash-quote, and the backslash is doubled so the n after it stays a
  // letter. The real newline becomes backslash-n and the tab backslash-t. 0x01 becomes u{1}, while
  // 0xff, not being UTF-8, is printed as its hex byte.
  EXPECT_EQ(errors, "Error reading \"" + vault.string() +
                        "/q\\\"b\\\\n\\nt\\tc\\u{1}u\\xff.md\": stream did not contain valid "
                        "UTF-8\n");
}

TEST(VaultScan, UnreadableFileIsReportedAndSkipped) {
  TempDir dir;
  write_file(dir.path() / "closed.md", "# Closed\n");
  write_file(dir.path() / "open.md", "# Open\n[[Closed]]\n");
  const auto files = std::make_shared<FaultyFileSystem>();
  // Only reads of closed.md fail; listing still finds the file.
  files->fail(FaultyFileSystem::Op::Read, "closed.md", EACCES);
  auto manager = open_vault(dir.path(), testing::env_of(files));
  ::testing::internal::CaptureStderr();
  auto notes = manager.scan_vault();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(notes);
  EXPECT_THAT(paths_of(*notes), ElementsAre("open.md"));
  EXPECT_EQ(errors,
            "Error reading \"" + (dir.path() / "closed.md").string() + "\": Permission denied\n");
  // The database is new, so closed.md never got a row, and the link from open.md stays unresolved
  // under its lower-cased target.
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("closed"));
}

// A folder the walk cannot list is no proof that its notes are gone. A path longer than the
// system takes makes listing fail for any user, root included.
TEST(VaultScan, NotesUnderAFolderThatCannotBeListedKeepTheirRows) {
  TempDir dir;
  // Each level is 250 letters plus one digit, so 16 levels with separators take about 16 * 252 =
  // 4032 bytes. The move below adds 251 more, enough to push the deepest folder past the limit
  // while the first opening still fits.
  const std::string long_name(250, 'd');
  fs::path deep;
  for (int level = 0; level < 16; ++level) {
    deep /= long_name + std::to_string(level % 10);
  }
  const fs::path vault = dir.path() / "v";
  write_file(vault / deep / "n.md", "# Deep\n[[Top]]\n");
  write_file(vault / "top.md", "# Top\n[[Deep]]\n");
  write_file(vault / "gone.md", "# Gone\n");
  {
    auto manager = open_vault(vault);
    ASSERT_TRUE(manager.sync_with_disk());
    // All three notes are stored before the move, so the second opening has rows to keep or drop.
    ASSERT_EQ(texts(manager, "SELECT title FROM notes").size(), 3u);
  }
  // The same vault under a longer path: the deepest folder's path is now too long to list.
  const fs::path moved = dir.path() / long_name / "v";
  fs::create_directories(moved.parent_path());
  fs::rename(vault, moved);
  // gone.md is deleted while the deep folder cannot be listed.
  fs::remove(moved / "gone.md");
  {
    auto manager = open_vault(moved);
    auto scanned = manager.scan_vault();
    ASSERT_TRUE(scanned);
    // n.md lies in the folder that cannot be listed, so only top.md is read and returned.
    ASSERT_THAT(paths_of(*scanned), ElementsAre("top.md"));
    // The root was listed, so gone.md, missing from it, loses its row, while Deep, under the
    // unlisted folder, keeps its row.
    EXPECT_THAT(texts(manager, "SELECT title FROM notes ORDER BY title"),
                ElementsAre("Deep", "Top"));
    // Deep's own link to Top is kept as well, although its file was not read this time.
    EXPECT_THAT(edge_titles(manager), UnorderedElementsAre("Deep -> Top", "Top -> Deep"));
  }
  fs::rename(moved, vault);  // so that the folder can be removed
}

TEST(VaultScan, ResultsKeepWalkOrder) {
  TempDir dir;
  // 200 notes over seven folders, with note i going to f(i mod 7); for example n9.md lands in f2.
  for (int i = 0; i < 200; ++i) {
    write_file(dir.path() / ("f" + std::to_string(i % 7)) / ("n" + std::to_string(i) + ".md"),
               "# N" + std::to_string(i) + "\n");
  }
  std::vector<std::string> walked;
  // The listing helper gives the reference order, and the scan must return its notes in exactly
  // that order.
  for (const auto& path : scan::list_markdown_files(*real_file_system(), dir.path())) {
    walked.push_back(fs::relative(path, dir.path()).string());
  }
  auto manager = open_vault(dir.path());
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes);
  EXPECT_EQ(paths_of(*notes), walked);
}

TEST(VaultScan, SecondScanWritesNoRowButStoresLinksAgain) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n[[B]] and [[Nowhere]]\n");
  write_file(dir.path() / "b.md", "# B\n");
  auto manager = open_vault(dir.path());
  auto first = manager.scan_vault();
  ASSERT_TRUE(first);
  const auto edge_ids = texts(manager, "SELECT id FROM edges");
  const auto unresolved_ids = texts(manager, "SELECT id FROM unresolved_links");
  // The first scan stores one edge, A to B, and one unresolved link, for Nowhere.
  ASSERT_EQ(edge_ids.size(), 1u);
  ASSERT_EQ(unresolved_ids.size(), 1u);
  // A marker that only a write of the row would overwrite.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET updated_at = 7"));

  auto second = manager.scan_vault();
  ASSERT_TRUE(second);
  // Both rows still read 7, so files with unchanged text were not written again.
  EXPECT_THAT(texts(manager, "SELECT CAST(updated_at AS TEXT) FROM notes"), ElementsAre("7", "7"));
  // The new ids show the links were deleted and inserted anew even though no text changed.
  EXPECT_NE(texts(manager, "SELECT id FROM edges"), edge_ids);
  EXPECT_NE(texts(manager, "SELECT id FROM unresolved_links"), unresolved_ids);
  EXPECT_THAT(edge_titles(manager), UnorderedElementsAre("A -> B"));
}

TEST(VaultScan, FileEditedOutsideIsUpdatedInPlace) {
  TempDir dir;
  // The frontmatter sets a type, tags, an alias and an extra key k, all of which must disappear
  // once it is removed.
  write_file(dir.path() / "a.md",
             "---\ntype: Concept\ntags: [x]\naliases: [Alpha]\nk: v\n---\n# A\n");
  auto manager = open_vault(dir.path());
  auto first = manager.scan_vault();
  ASSERT_TRUE(first);
  const models::Note original = first->at(0);
  EXPECT_EQ(original.note_type, models::NoteType::Concept);
  // A low marker, so that a write during the rescan shows up as a larger updated_at.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET updated_at = 100"));

  // Same path, new title, no frontmatter: the rescan must update the row with the original id
  // rather than add a new one.
  write_file(dir.path() / "a.md", "# A renamed\nno frontmatter now\n");
  auto second = manager.scan_vault();
  ASSERT_TRUE(second);
  auto stored = manager.db().get_note(original.id);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->title, "A renamed");
  // created_at survives the update; only updated_at moves.
  EXPECT_EQ((*stored)->created_at, original.created_at);
  EXPECT_GT((*stored)->updated_at, 100);
  // Without frontmatter the note is what a fresh scan of its text makes: the default type, no
  // tags, aliases or properties.
  EXPECT_EQ((*stored)->note_type, models::NoteType::Note);
  EXPECT_TRUE((*stored)->domains.empty());
  EXPECT_TRUE((*stored)->aliases.empty());
  EXPECT_FALSE((*stored)->frontmatter);
  EXPECT_TRUE(texts(manager, "SELECT key FROM note_properties").empty());
  EXPECT_TRUE(texts(manager, "SELECT alias FROM note_aliases").empty());
  // The alias Alpha went with the frontmatter, so it no longer resolves.
  EXPECT_FALSE(manager.resolve("alpha"));
}

TEST(VaultScan, ResolvesLinksByUnicodeCaseTitleAliasAndSelf) {
  TempDir dir;
  // Three links: to plan.md itself in a different case, to uber.md with an upper-case Ü, and to
  // g.md through its alias Gamma.
  write_file(dir.path() / "plan.md", "# project plan\n[[Project Plan]] [[ÜBER]] [[Gamma]]\n");
  // The blank link target is stored unresolved as an empty string, as the expectation below shows.
  write_file(dir.path() / "uber.md", "# über\n[[Some Idea]] and [[ ]]\n");
  write_file(dir.path() / "g.md", "---\naliases: [Gamma]\n---\n# G\n");
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.scan_vault());
  EXPECT_THAT(edge_titles(manager),
              UnorderedElementsAre("project plan -> project plan", "project plan -> über",
                                   "project plan -> G"));
  EXPECT_THAT(unresolved_targets(manager), UnorderedElementsAre("some idea", ""));
  auto lines = texts(manager,
                     "SELECT context || '@' || line_number FROM unresolved_links "
                     "WHERE target_title = 'some idea'");
  // The context is the whole source line, and line_number counts from 1: the link sits on the
  // second line of uber.md.
  EXPECT_THAT(lines, ElementsAre("[[Some Idea]] and [[ ]]@2"));
}

TEST(VaultScan, SharedTitleResolvesToTheNoteStoredLater) {
  TempDir dir;
  write_file(dir.path() / "one.md", "# Twin\n");
  write_file(dir.path() / "two.md", "# twin\n");
  write_file(dir.path() / "linker.md", "# Linker\n[[TWIN]]\n");
  auto manager = open_vault(dir.path());
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes);
  std::string later;
  // Keeps the last matching note in scan order. Which of one.md and two.md comes later is not
  // fixed here, so the test takes the order the scan returned.
  for (const auto& note : *notes) {
    if (models::unicode::to_lower(note.title) == "twin") {
      later = note.title;
    }
  }
  // Exactly one edge: a title that two notes share maps to a single note.
  EXPECT_THAT(edge_titles(manager), ElementsAre("Linker -> " + later));
}

TEST(VaultScan, RetitledNoteResolvesOnlyByItsNewTitle) {
  TempDir dir;
  write_file(dir.path() / "b.md", "# Old Name\n");
  {
    auto manager = open_vault(dir.path());
    // Old Name now sits in the stored title index, which the next openings load.
    ASSERT_TRUE(manager.scan_vault());
  }
  write_file(dir.path() / "b.md", "# New Name\n");
  write_file(dir.path() / "a.md", "# A\n[[Old Name]] [[New Name]]\n");
  // The first opening after the change and every later one give the same links.
  for (int opening = 0; opening < 2; ++opening) {
    auto manager = open_vault(dir.path());
    ASSERT_TRUE(manager.scan_vault());
    EXPECT_THAT(edge_titles(manager), ElementsAre("A -> New Name")) << opening;
    EXPECT_THAT(unresolved_targets(manager), ElementsAre("old name")) << opening;
  }
}

TEST(VaultScan, DeletedFileTakesItsRowAndEverythingOfItWith) {
  TempDir dir;
  // Three links into b.md: by its title, by its alias and by the lower-case b, so after the
  // deletion b appears twice among the unresolved targets.
  write_file(dir.path() / "a.md", "# A\n[[B]] [[Bee]] [[b]]\n");
  write_file(dir.path() / "b.md", "---\naliases: [Bee]\nk: v\n---\n# B\n[[A]] [[Missing]]\n");
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.scan_vault());
  fs::remove(dir.path() / "b.md");
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes);
  // Only a.md is listed now.
  EXPECT_EQ(notes->size(), 1u);
  EXPECT_THAT(texts(manager, "SELECT title FROM notes"), ElementsAre("A"));
  // No edges remain: a's three links pointed at b, and b's link back to A went with b's row.
  EXPECT_TRUE(edge_titles(manager).empty());
  // The links that named it by title, alias or path are unresolved now.
  EXPECT_THAT(unresolved_targets(manager), UnorderedElementsAre("b", "bee", "b"));
  // b.md's property k and alias Bee are removed together with its row.
  EXPECT_TRUE(texts(manager, "SELECT key FROM note_properties").empty());
  EXPECT_TRUE(texts(manager, "SELECT alias FROM note_aliases").empty());
  EXPECT_FALSE(manager.resolve("bee"));
}

// A file the scan lists but cannot read is still there: its row, its links and the links to it
// stay, while a note it named that is gone leaves its link unresolved.
TEST(VaultScan, UnreadableFileKeepsItsRow) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n[[B]]\n");
  write_file(dir.path() / "b.md", "---\naliases: [Bee]\n---\n# B\n[[A]] [[C]]\n");
  write_file(dir.path() / "c.md", "# C\n[[Bee]]\n");
  {
    auto manager = open_vault(dir.path());
    ASSERT_TRUE(manager.scan_vault());
  }
  // b.md becomes unreadable, and c.md, which b links to and which links to b's alias, is deleted.
  write_file(dir.path() / "b.md", std::string("# B\n\xff\xfe not text\n"));
  fs::remove(dir.path() / "c.md");
  ::testing::internal::CaptureStderr();
  auto manager = open_vault(dir.path());
  auto notes = manager.scan_vault();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(notes);
  EXPECT_THAT(errors, HasSubstr("Error reading "));
  // Only a.md is returned, because b.md failed to read.
  EXPECT_THAT(paths_of(*notes), ElementsAre("a.md"));
  EXPECT_THAT(texts(manager, "SELECT file_path FROM notes ORDER BY file_path"),
              ElementsAre("a.md", "b.md"));
  // The stored content is b's last readable text, not the bytes now on disk.
  EXPECT_THAT(texts(manager, "SELECT content FROM notes WHERE file_path = 'b.md'"),
              ElementsAre("---\naliases: [Bee]\n---\n# B\n[[A]] [[C]]\n"));
  EXPECT_THAT(edge_titles(manager), UnorderedElementsAre("A -> B", "B -> A"));
  // b's link to C is unresolved now that c.md is gone, and c's link to Bee left with c's row.
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("c"));
  // The alias from b's stored frontmatter still resolves.
  EXPECT_TRUE(manager.resolve("bee"));
}

// The opening's scan fills an empty database with its secondary indexes dropped and builds them
// at the commit: the file must come out with the schema that opening alone makes, every index
// holding every row.
TEST(VaultScan, FirstScanLeavesTheSchemaAndIndexesAsOpeningMakesThem) {
  TempDir dir;
  // A second vault, opened but never scanned, supplies the reference schema.
  TempDir empty;
  write_file(dir.path() / "a.md", "---\naliases: [Alpha]\nk: v\n---\n# A\n[[B]] [[Nowhere]]\n");
  write_file(dir.path() / "b.md", "# B\n[[Alpha]]\n");
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.sync_with_disk());
  auto untouched = open_vault(empty.path());
  // Every table, index and trigger with its SQL, sorted, so an index that is missing or defined
  // differently shows up as a mismatch.
  const std::string_view schema =
      "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || IFNULL(sql, '') FROM sqlite_master "
      "ORDER BY type, name";
  EXPECT_EQ(texts(manager, schema), texts(untouched, schema));
  // integrity_check also compares each index with its table, so an index built without some rows
  // fails here.
  EXPECT_THAT(texts(manager, "PRAGMA integrity_check"), ElementsAre("ok"));
  // INDEXED BY makes the query fail if idx_notes_title is missing, and B is found only if the
  // index holds its row.
  EXPECT_THAT(texts(manager,
                    "SELECT title FROM notes INDEXED BY idx_notes_title WHERE title = 'b'"
                    " COLLATE NOCASE"),
              ElementsAre("B"));
  EXPECT_THAT(edge_titles(manager), UnorderedElementsAre("A -> B", "B -> A"));
  EXPECT_THAT(unresolved_targets(manager), ElementsAre("nowhere"));
}

// What an opening finds after changes made outside: the stored rows must follow the files
// whatever their metadata says, an edit that keeps the size and modification time included.
TEST(VaultScan, OpeningFindsEveryKindOfOutsideChange) {
  TempDir dir;
  write_file(dir.path() / "kept.md", "# Kept\n[[Renamed]]\n");
  write_file(dir.path() / "same-size.md", "# Same\nabc [[Kept]]\n");
  write_file(dir.path() / "old-name.md", "# Renamed\n");
  write_file(dir.path() / "gone.md", "# Gone\n");
  {
    auto manager = open_vault(dir.path());
    ASSERT_TRUE(manager.sync_with_disk());
  }
  const fs::path same = dir.path() / "same-size.md";
  // Keeps the old times, writes text of the same length, then restores the access and modification
  // times, so size and mtime match and only the bytes differ.
  struct stat before {};
  ASSERT_EQ(::stat(same.c_str(), &before), 0);
  write_file(same, "# Same\nxyz [[Gone]]\n");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, same.c_str(), times, 0), 0);
  // A rename outside the manager: the old path is gone and a new one appears with the same text.
  fs::rename(dir.path() / "old-name.md", dir.path() / "new-name.md");
  fs::remove(dir.path() / "gone.md");
  write_file(dir.path() / "new.md", "# New\n[[Kept]]\n");

  auto reopened = open_vault(dir.path());
  ASSERT_TRUE(reopened.sync_with_disk());
  EXPECT_THAT(texts(reopened, "SELECT content FROM notes WHERE file_path = 'same-size.md'"),
              ElementsAre("# Same\nxyz [[Gone]]\n"));
  // A renamed file is one note, at its new path; a deleted one is no note.
  EXPECT_THAT(texts(reopened, "SELECT file_path FROM notes ORDER BY file_path"),
              ElementsAre("kept.md", "new-name.md", "new.md", "same-size.md"));
  // Kept's link follows the title Renamed to new-name.md, and same-size.md's old link to Kept is
  // gone.
  EXPECT_THAT(edge_titles(reopened), UnorderedElementsAre("Kept -> Renamed", "New -> Kept"));
  EXPECT_THAT(unresolved_targets(reopened), ElementsAre("gone"));
  // A plain scan then returns exactly the bytes on disk for every note.
  const auto as_listed = reopened.scan_vault();
  ASSERT_TRUE(as_listed);
  for (const models::Note& note : *as_listed) {
    EXPECT_EQ(note.content, read_file(dir.path() / note.file_path)) << note.file_path;
  }
}

// A database whose notes were read by older rules gets them read again at the next scan, an
// unchanged file included, without its text or times changing; once marked, a scan reads
// unchanged files no more.
TEST(VaultScan, NotesReadByOlderRulesAreReadAgain) {
  TempDir dir;
  // The block marker lines come before the heading; current rules must take the title from the
  // heading, not from a marker.
  const std::string text = "#+BEGIN_QUERY\nq\n#+END_QUERY\n# Queries\n";
  write_file(dir.path() / "Queries.md", text);
  {
    auto manager = open_vault(dir.path());
    ASSERT_TRUE(manager.scan_vault());
    // As an older parser left it: a title from a block marker, and no rules version.
    ASSERT_TRUE(manager.db().execute("UPDATE notes SET title = '+END_QUERY', updated_at = 7"));
    // Setting a version below the current one makes the next scan read every file again.
    ASSERT_TRUE(manager.db().set_parse_rules_version(0));
  }
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.scan_vault());
  // The title is corrected while updated_at stays 7 and the content is unchanged, so the re-read
  // does not count as an edit.
  EXPECT_THAT(texts(manager, "SELECT title || '|' || updated_at || '|' || content FROM notes"),
              ElementsAre("Queries|7|" + text));
  auto version = manager.db().parse_rules_version();
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, parser::MarkdownParser::kRulesVersion);

  // Now that the version is current, an unchanged file is not read again, so this hand-set title
  // survives the scan.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET title = 'kept'"));
  ASSERT_TRUE(manager.scan_vault());
  EXPECT_THAT(texts(manager, "SELECT title FROM notes"), ElementsAre("kept"));
}

}  // namespace
}  // namespace tessary::vault
