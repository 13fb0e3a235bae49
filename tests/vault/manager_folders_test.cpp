// Folder operations, the file tree and its orders, vault information and the note list.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "manager_fixture.hpp"
#include "models/json.hpp"
#include "support/faults.hpp"
#include "vault/file_tree.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using tessary::testing::FaultyFileSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::open_vault;
using testing::TempDir;
using testing::write_file;

// Each test gets its own temporary vault. The shared FaultyFileSystem lets a test make a folder
// listing fail, and the manager is declared last so that it is built after the members it uses.
class Folders : public ::testing::Test {
 protected:
  TempDir dir;
  std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
  VaultManager manager = open_vault(dir.path(), testing::env_of(files));
};

// Gives the names of a node's direct children, in the tree's order.
std::vector<std::string> child_names(const models::FileTreeNode& node) {
  std::vector<std::string> names;
  for (const auto& child : node.children) {
    names.push_back(child.name);
  }
  return names;
}

// Each overload turns a result into one string, an "ok" line or the error's text, so a single
// EXPECT_EQ checks both success and the exact message.
std::string error_text(const VaultResult<std::string>& result) {
  return result ? "ok: " + *result : result.error().to_string();
}
std::string error_text(const VaultResult<void>& result) {
  return result ? "ok" : result.error().to_string();
}
std::string error_text(const VaultResult<Relocation>& result) {
  return result ? "ok: " + result->path : result.error().to_string();
}

TEST_F(Folders, CreateFolder) {
  // Leading and trailing slashes are dropped: "/a/b/c/" becomes "a/b/c", and all three levels are
  // created.
  EXPECT_EQ(error_text(manager.create_folder("/a/b/c/")), "ok: a/b/c");
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
  write_file(dir.path() / "file", "x");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"///", "Invalid path: Folder path cannot be empty"},
      {"", "Invalid path: Folder path cannot be empty"},
      {"x/..", "Invalid path: Invalid folder path"},
      {"a/../../out", "Invalid path: Invalid folder path"},
      {"\\/" + dir.path().parent_path().string() + "/escaped",
       "Invalid path: Path must be within vault"},
      {"a/b", "Invalid path: Folder already exists: a/b"},
      {"file", "Invalid path: Folder already exists: file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(manager.create_folder(c.path)), c.message) << c.path;
  }
  // Nothing was created beside the vault by the escaping case.
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escaped"));
}

// Only a part that is exactly ".." names a parent folder; another program may well have made
// a folder such as "v1..v2", and every operation works in it like in any other.
TEST_F(Folders, DotsInsideANameAreAnOrdinaryName) {
  EXPECT_EQ(error_text(manager.create_folder("v1..v2")), "ok: v1..v2");
  EXPECT_EQ(error_text(manager.create_folder("v1..v2/x...")), "ok: v1..v2/x...");
  auto note = manager.create_note("Plan", std::nullopt, std::string_view("v1..v2"));
  ASSERT_TRUE(note) << note.error().to_string();
  EXPECT_EQ(note->file_path, "v1..v2/plan.md");
  auto moved = manager.move_note(note->id, "v1..v2/x...");
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(moved->file_path, "v1..v2/x.../plan.md");
  EXPECT_EQ(error_text(manager.rename_folder("v1..v2/x...", "a..b")), "ok: v1..v2/a..b");
  // An empty destination is the vault root, so "v1..v2/a..b" moves to "a..b".
  EXPECT_EQ(error_text(manager.move_folder("v1..v2/a..b", "")), "ok: a..b");
  EXPECT_TRUE(fs::exists(dir.path() / "a..b" / "plan.md"));
  // v1..v2 is empty by now: x... was renamed to a..b and moved to the root with plan.md inside, so
  // the delete succeeds.
  EXPECT_EQ(error_text(manager.delete_folder("v1..v2")), "ok");
}

// Absolute POSIX paths, drive letters, server shares and backslash paths are all made as folders
// inside the vault. The returned path is relative, and joining it to the vault folder must name a
// directory.
TEST_F(Folders, OutsideFormsStayInsideTheVault) {
  for (std::string_view path :
       {"/tmp/inside", "C:/Windows", "C:\\Windows", "\\\\server\\share", "\\tmp\\x"}) {
    auto created = manager.create_folder(path);
    ASSERT_TRUE(created) << path << ": " << created.error().to_string();
    EXPECT_TRUE(fs::is_directory(dir.path() / *created)) << path;
  }
}

TEST_F(Folders, DeleteFolder) {
  fs::create_directories(dir.path() / "empty");
  fs::create_directories(dir.path() / "hidden-only");
  write_file(dir.path() / "hidden-only" / ".keep", "");
  write_file(dir.path() / "file.md", "");
  // Slashes around the path are dropped here as well.
  EXPECT_EQ(error_text(manager.delete_folder("/empty/")), "ok");
  EXPECT_FALSE(fs::exists(dir.path() / "empty"));
  EXPECT_EQ(error_text(manager.delete_folder("..")), "Invalid path: Invalid folder path");
  EXPECT_EQ(error_text(manager.delete_folder("nope")), "Invalid path: Folder does not exist");
  EXPECT_EQ(error_text(manager.delete_folder("file.md")), "Invalid path: Path is not a directory");
  // hidden-only holds only .keep, which is hidden, but the folder is still not empty. The delete
  // fails with an IO error and the file stays.
  auto not_empty = manager.delete_folder("hidden-only");
  ASSERT_FALSE(not_empty);
  EXPECT_EQ(not_empty.error().kind(), VaultError::Kind::Io);
  EXPECT_TRUE(fs::exists(dir.path() / "hidden-only" / ".keep"));
}

TEST_F(Folders, RenameFolder) {
  write_file(dir.path() / "old" / "inner" / "n.md", "# N\n");
  fs::create_directories(dir.path() / "taken");
  write_file(dir.path() / "file.md", "");
  const struct {
    std::string old_path;
    std::string name;
    std::string message;
  } cases[] = {
      {"/", "x", "Invalid path: Old path cannot be empty"},
      {"old", " \t ", "Invalid path: New name cannot be empty"},
      {"old", "a/b", "Invalid path: Invalid folder name"},
      {"old", "a\\b", "Invalid path: Invalid folder name"},
      {"old", "..", "Invalid path: Invalid folder name"},
      {"a/../old", "x", "Invalid path: Invalid folder path"},
      {"\\/" + dir.path().string() + "-elsewhere", "x", "Invalid path: Path must be within vault"},
      {"missing", "x", "Invalid path: Folder does not exist: missing"},
      {"file.md", "x", "Invalid path: Path is not a directory"},
      {"old", "taken", "Invalid path: A folder with name 'taken' already exists"},
      {"old/inner", " deeper ", "ok: old/deeper"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(manager.rename_folder(c.old_path, c.name)), c.message) << c.old_path;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "old" / "deeper" / "n.md"));
}

TEST_F(Folders, MoveFolder) {
  fs::create_directories(dir.path() / "src" / "sub");
  fs::create_directories(dir.path() / "dst");
  write_file(dir.path() / "file.md", "");
  const struct {
    std::string source;
    std::string destination;
    std::string message;
  } cases[] = {
      {"", "dst", "Invalid path: Source path cannot be empty"},
      {"src/..", "dst", "Invalid path: Invalid path"},
      {"src", "../x", "Invalid path: Invalid path"},
      {"nope", "dst", "Invalid path: Source folder does not exist: nope"},
      {"file.md", "dst", "Invalid path: Source is not a directory"},
      {"src", "nope", "Invalid path: Destination folder does not exist: nope"},
      {"src", "file.md", "Invalid path: Destination is not a directory"},
      {"src", "\\/" + fs::temp_directory_path().string(),
       "Invalid path: Paths must be within vault"},
      {"src", "src", "Invalid path: Cannot move folder into itself"},
      {"src", "src/sub", "Invalid path: Cannot move folder into itself"},
      {"src/sub", "src", "Invalid path: A folder with name 'sub' already exists in destination"},
      {"src/sub", "", "ok: sub"},
      {"sub", "/dst/", "ok: dst/sub"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(manager.move_folder(c.source, c.destination)), c.message)
        << c.source << " -> " << c.destination;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "dst" / "sub"));
}

// The stored paths move with the folder, and only those under it: a sibling whose name
// begins with the folder's stays. Ids, links, aliases and properties are unchanged.
TEST_F(Folders, FolderChangesMoveTheStoredPathsUnderThem) {
  // old-x and old0 begin with "old" without being under "old/". A plain prefix match on the
  // folder's path would wrongly move them too.
  auto top = manager.create_note("Top", "---\naliases: [T]\nstatus: draft\n---\n[[Deep]]\n", "old");
  auto deep = manager.create_note("Deep", "[[Top]]\n", "old/sub");
  auto sibling = manager.create_note("Sibling", std::nullopt, "old-x");
  auto near = manager.create_note("Near", std::nullopt, "old0");
  ASSERT_TRUE(top && deep && sibling && near);
  // The edges are counted now, so the count can be compared after the moves to show that links
  // survive them.
  const auto edges_before = manager.db().get_all_edges().value();

  auto renamed = manager.rename_folder("old", "new");
  ASSERT_TRUE(renamed) << renamed.error().to_string();
  EXPECT_EQ(renamed->path, "new");
  std::vector<std::string> moved;
  for (const auto& note : renamed->moved)
    moved.push_back(note.file_path);
  // The expected order is that of the new paths compared bytewise: "new/sub/deep.md" comes before
  // "new/top.md".
  EXPECT_THAT(moved, ElementsAre("new/sub/deep.md", "new/top.md"));
  EXPECT_EQ(manager.db().get_note(top->id).value()->file_path, "new/top.md");
  EXPECT_EQ(manager.db().get_note(deep->id).value()->file_path, "new/sub/deep.md");
  EXPECT_EQ(manager.db().get_note(sibling->id).value()->file_path, "old-x/sibling.md");
  EXPECT_EQ(manager.db().get_note(near->id).value()->file_path, "old0/near.md");

  ASSERT_TRUE(manager.create_folder("dest"));
  auto moved_folder = manager.move_folder("new/sub", "dest");
  ASSERT_TRUE(moved_folder) << moved_folder.error().to_string();
  EXPECT_EQ(moved_folder->path, "dest/sub");
  ASSERT_EQ(moved_folder->moved.size(), 1u);
  // Only deep.md lies under new/sub, so it is the only note reported as moved.
  EXPECT_EQ(moved_folder->moved[0].id, deep->id);

  auto stored = manager.db().get_note(top->id).value();
  EXPECT_EQ(stored->aliases, std::vector<std::string>{"T"});
  EXPECT_TRUE(manager.db().get_note_property(top->id, "status").value().has_value());
  EXPECT_EQ(manager.db().get_all_edges().value().size(), edges_before.size());
  // The save goes through, so the manager finds the note's file at its new place.
  EXPECT_TRUE(manager.update_note(deep->id, "[[Top]] again\n"));
  EXPECT_TRUE(fs::exists(dir.path() / "dest" / "sub" / "deep.md"));

  // A scan finds every note where it is stored: nothing is added.
  auto scanned = manager.scan_vault();
  ASSERT_TRUE(scanned);
  EXPECT_EQ(manager.db().get_note_count().value(), 4);
}

// Disk and database never disagree: when the stored paths cannot change, the folder goes back.
TEST_F(Folders, AFailedDatabaseStepMovesTheFolderBack) {
  auto note = manager.create_note("N", std::nullopt, "old");
  ASSERT_TRUE(note);
  ASSERT_TRUE(manager.create_folder("dest"));
  // A temporary trigger fails every change of file_path. The folder operations then fail at their
  // database step, and the trigger's message shows up in the error text.
  ASSERT_TRUE(
      manager.db().execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF file_path ON notes "
                           "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  EXPECT_EQ(error_text(manager.rename_folder("old", "new")), "Database error: disk is full");
  EXPECT_EQ(error_text(manager.move_folder("old", "dest")), "Database error: disk is full");
  // Both failed operations put the folder back: it is still at old, and neither new nor dest/old
  // exists.
  EXPECT_TRUE(fs::exists(dir.path() / "old" / "n.md"));
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
  EXPECT_FALSE(fs::exists(dir.path() / "dest" / "old"));
  EXPECT_EQ(manager.db().get_note(note->id).value()->file_path, "old/n.md");
  // With the trigger dropped, a save of the note at its old path goes through.
  ASSERT_TRUE(manager.db().execute("DROP TRIGGER refuse"));
  EXPECT_TRUE(manager.update_note(note->id, "still saved\n"));
}

// Only .md and .markdown files are listed. upper.MD, notes.txt and the hidden .hidden.md are left
// out, so the extension is matched case-sensitively.
TEST_F(Folders, FileTreeNameOrdersAndFilters) {
  write_file(dir.path() / "b.md", "");
  write_file(dir.path() / "B.md", "");
  write_file(dir.path() / "a.markdown", "");
  write_file(dir.path() / "Z.md", "");
  write_file(dir.path() / "upper.MD", "");
  write_file(dir.path() / "notes.txt", "");
  write_file(dir.path() / ".hidden.md", "");
  fs::create_directories(dir.path() / "zeta" / "empty");
  write_file(dir.path() / "alpha" / "x.md", "");

  auto tree = manager.get_file_tree(std::nullopt);
  ASSERT_TRUE(tree) << tree.error().to_string();
  // The root node takes the vault folder's name and has an empty path.
  EXPECT_EQ(tree->name, dir.path().filename().string());
  EXPECT_EQ(tree->path, "");
  EXPECT_TRUE(tree->is_directory);
  // Folders come first, empty ones included, then files in byte order, which puts uppercase before
  // lowercase: "B.md", "Z.md", "a.markdown", "b.md".
  EXPECT_THAT(child_names(*tree),
              ElementsAre("alpha", "zeta", "B.md", "Z.md", "a.markdown", "b.md"));
  EXPECT_EQ(tree->children[0].children.at(0).path, "alpha/x.md");
  EXPECT_FALSE(tree->children[0].children.at(0).is_directory);
  EXPECT_EQ(tree->children[1].children.at(0).path, "zeta/empty");
  EXPECT_THAT(tree->children[1].children.at(0).children, IsEmpty());

  auto reversed = manager.get_file_tree(SortOrder::NameDesc);
  ASSERT_TRUE(reversed);
  // NameDesc reverses the folders and the files, but folders still come before files.
  EXPECT_THAT(child_names(*reversed),
              ElementsAre("zeta", "alpha", "b.md", "a.markdown", "Z.md", "B.md"));
}

// The tree shows files without ".md", so a name and its longer forms sort as shown: "gamma"
// before "gamma-conflict", a dotted parent before its children.
TEST_F(Folders, FileTreeNameOrdersCompareShownNames) {
  for (const char* name :
       {"gamma-conflict.md", "gamma.md", "untitled-1.md", "untitled.md", "careers.how-we-work.md",
        "careers.mission.md", "careers.md", "notes.markdown", "notes.md"}) {
    write_file(dir.path() / name, "");
  }
  fs::create_directories(dir.path() / "gamma");
  // By full name, "gamma-conflict.md" would come before "gamma.md", because '-' sorts before '.'.
  // By the shown name, "gamma" is a prefix of "gamma-conflict" and comes first, and the same holds
  // for untitled and untitled-1. notes.md and notes.markdown show the same name; the expected
  // order puts .md first.
  const std::vector<std::string> ascending = {"gamma",
                                              "careers.md",
                                              "careers.how-we-work.md",
                                              "careers.mission.md",
                                              "gamma.md",
                                              "gamma-conflict.md",
                                              "notes.md",
                                              "notes.markdown",
                                              "untitled.md",
                                              "untitled-1.md"};
  auto tree = manager.get_file_tree(SortOrder::NameAsc);
  ASSERT_TRUE(tree) << tree.error().to_string();
  EXPECT_EQ(child_names(*tree), ascending);
  auto reversed = manager.get_file_tree(SortOrder::NameDesc);
  ASSERT_TRUE(reversed);
  // The reversed list without its last element leaves out the folder gamma, which was first in
  // ascending order. Putting gamma back at the front keeps the folder first in descending order
  // too.
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend() - 1);
  descending.insert(descending.begin(), "gamma");
  EXPECT_EQ(child_names(*reversed), descending);
}

TEST_F(Folders, FileTreeTimeOrders) {
  // utimensat sets the access and modification times to the given whole seconds.
  const auto set_times = [&](const char* name, long seconds) {
    write_file(dir.path() / name, "");
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0), 0);
  };
  set_times("old.md", 1000);
  set_times("new.md", 3000);
  set_times("mid.md", 2000);
  auto newest = manager.get_file_tree(SortOrder::ModifiedDesc);
  ASSERT_TRUE(newest);
  EXPECT_THAT(child_names(*newest), ElementsAre("new.md", "mid.md", "old.md"));
  auto oldest = manager.get_file_tree(SortOrder::ModifiedAsc);
  ASSERT_TRUE(oldest);
  EXPECT_THAT(child_names(*oldest), ElementsAre("old.md", "mid.md", "new.md"));
  // No creation times are set here, so the created orders are only checked to list all three
  // entries.
  for (SortOrder order : {SortOrder::CreatedAsc, SortOrder::CreatedDesc}) {
    auto tree = manager.get_file_tree(order);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->children.size(), 3u);
  }
}

TEST(FileTreeOrder, EntriesWithoutTimeAndTies) {
  using file_tree::EntryKey;
  using file_tree::Timestamp;
  // The fields are a name, whether the entry is a folder, and two optional timestamps. Here both
  // timestamps of an entry are equal, so it does not matter which one an order reads.
  const EntryKey folder{"z", true, std::nullopt, std::nullopt};
  const EntryKey timed{"b", false, Timestamp{5, 1}, Timestamp{5, 1}};
  const EntryKey later{"c", false, Timestamp{5, 2}, Timestamp{5, 2}};
  const EntryKey untimed{"a", false, std::nullopt, std::nullopt};
  const EntryKey untimed_too{"d", false, std::nullopt, std::nullopt};
  for (SortOrder order : {SortOrder::NameAsc, SortOrder::NameDesc, SortOrder::ModifiedDesc,
                          SortOrder::ModifiedAsc, SortOrder::CreatedDesc, SortOrder::CreatedAsc}) {
    // A folder precedes a file in all six orders, and never the other way.
    EXPECT_TRUE(file_tree::comes_before(folder, timed, order));
    EXPECT_FALSE(file_tree::comes_before(timed, folder, order));
  }
  // Both times fall in the same second and differ only in nanoseconds (1 against 2), which still
  // decides the order.
  EXPECT_TRUE(file_tree::comes_before(later, timed, SortOrder::ModifiedDesc));  // nanoseconds
  // An entry without a time goes after timed ones in ModifiedDesc, and before them in ModifiedAsc
  // and CreatedAsc.
  EXPECT_TRUE(file_tree::comes_before(timed, untimed, SortOrder::ModifiedDesc));
  EXPECT_TRUE(file_tree::comes_before(untimed, timed, SortOrder::ModifiedAsc));
  EXPECT_TRUE(file_tree::comes_before(untimed, timed, SortOrder::CreatedAsc));
  // Two entries without times tie both ways in ModifiedDesc, even though their names "a" and "d"
  // differ.
  EXPECT_FALSE(file_tree::comes_before(untimed, untimed_too, SortOrder::ModifiedDesc));
  EXPECT_FALSE(file_tree::comes_before(untimed_too, untimed, SortOrder::ModifiedDesc));
  // A name that is a prefix of another sorts first: "ab" before "abc".
  EXPECT_TRUE(file_tree::comes_before(EntryKey{"ab", false, {}, {}}, EntryKey{"abc", false, {}, {}},
                                      SortOrder::NameAsc));
}

TEST_F(Folders, FileTreeStopsAtALinkBackToAFolderAbove) {
  write_file(dir.path() / "a" / "b" / "n.md", "");
  // up points back to a, a folder above it, while shortcut at the root points to a/b without
  // forming a loop.
  fs::create_directory_symlink(dir.path() / "a", dir.path() / "a" / "b" / "up");
  fs::create_directory_symlink(dir.path() / "a" / "b", dir.path() / "shortcut");
  auto tree = manager.get_file_tree(SortOrder::NameAsc);
  ASSERT_TRUE(tree) << tree.error().to_string();
  ASSERT_THAT(child_names(*tree), ElementsAre("a", "shortcut"));
  const auto& b = tree->children[0].children.at(0);
  // up is a folder, so it comes before n.md. It is listed, but it is not walked, and has no
  // children.
  ASSERT_THAT(child_names(b), ElementsAre("up", "n.md"));
  EXPECT_TRUE(b.children[0].is_directory);
  EXPECT_THAT(b.children[0].children, IsEmpty());
  // A link elsewhere in the vault is walked as a folder.
  EXPECT_THAT(child_names(tree->children[1]), ElementsAre("up", "n.md"));
  // The children under the link carry paths through the link's own name, as with shortcut/n.md.
  EXPECT_EQ(tree->children[1].children[1].path, "shortcut/n.md");
}

TEST_F(Folders, FileTreeOfAVanishedRootAndAnUnreadableFolder) {
  fs::create_directories(dir.path() / "locked");
  // The listing of the locked folder fails with EACCES, and the whole tree fails with that IO
  // error.
  files->fail(FaultyFileSystem::Op::ListFolder, "/locked", EACCES);
  auto locked = manager.get_file_tree(std::nullopt);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().to_string(), "IO error: Permission denied");
  TempDir other;
  // A vault opened at a folder that is then removed still gives a tree: a root that is not a
  // directory and has no children.
  auto gone = open_vault(other.path() / "v");
  fs::remove_all(other.path() / "v");
  auto tree = gone.get_file_tree(std::nullopt);
  ASSERT_TRUE(tree);
  EXPECT_FALSE(tree->is_directory);
  EXPECT_THAT(tree->children, IsEmpty());
}

// The tree's JSON text as the command answers it, and the records' JSON form.
std::string tree_text(const VaultManager& manager, std::optional<SortOrder> order) {
  // out starts empty, so a success returns exactly the text the writer produced.
  std::string out;
  auto written = manager.write_file_tree_json(order, out);
  return written ? out : "error: " + written.error().to_string();
}
std::string records_text(const VaultManager& manager, std::optional<SortOrder> order) {
  auto tree = manager.get_file_tree(order);
  // The tree built as records and dumped is the reference that the streamed JSON must equal.
  return tree ? models::dump(models::to_json(*tree)) : "error: " + tree.error().to_string();
}

TEST_F(Folders, FileTreeEntryKindsAndTheTextOfEveryOrder) {
  write_file(dir.path() / "real.md", "");
  write_file(dir.path() / "sub" / "quote \"\\ \x01.md", "");
  write_file(dir.path() / "sub" / "bad \xff name.md", "");
  fs::create_directories(dir.path() / "folder.md");
  // A link to a file, a dangling link and a FIFO named pipe.md are listed as files. notes.txt is
  // left out.
  fs::create_symlink(dir.path() / "real.md", dir.path() / "link to file.md");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.md");
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "link to folder");
  // A link to a folder counts as a folder whatever its name, even "folder link.txt", and so does a
  // real folder named "folder.md".
  fs::create_symlink(dir.path() / "sub", dir.path() / "folder link.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.md").c_str(), 0600), 0);
  write_file(dir.path() / "notes.txt", "");

  auto tree = manager.get_file_tree(std::nullopt);
  ASSERT_TRUE(tree) << tree.error().to_string();
  ASSERT_THAT(child_names(*tree),
              ElementsAre("folder link.txt", "folder.md", "link to folder", "sub", "dangling.md",
                          "link to file.md", "pipe.md", "real.md"));
  for (std::size_t i = 0; i < tree->children.size(); ++i) {
    // The first four children are the four folders, and the rest are files.
    EXPECT_EQ(tree->children[i].is_directory, i < 4) << tree->children[i].name;
  }
  // The link to sub is walked. Its invalid byte comes back replaced in the path, as the expected
  // text shows.
  EXPECT_EQ(tree->children[2].children.at(0).path, "link to folder/bad \xef\xbf\xbd name.md");
  // The quote, the backslash and the control character stay raw in the path; escaping them is left
  // to the JSON.
  EXPECT_EQ(tree->children[3].children.at(1).path, "sub/quote \"\\ \x01.md");

  // The vault named with a trailing separator and a "." component: the same paths.
  const VaultManager again = open_vault(dir.path().string() + "/./");
  for (auto order : {std::optional<SortOrder>(), std::optional(SortOrder::NameDesc),
                     std::optional(SortOrder::ModifiedDesc), std::optional(SortOrder::ModifiedAsc),
                     std::optional(SortOrder::CreatedDesc), std::optional(SortOrder::CreatedAsc)}) {
    // For every order, the streamed text must equal the dumped records, for both managers.
    const std::string text = tree_text(manager, order);
    EXPECT_EQ(text, records_text(manager, order));
    EXPECT_EQ(tree_text(again, order), text);
  }
}

TEST_F(Folders, FileTreeTextOfAFailedWalkAndAVanishedRoot) {
  std::string out = "kept";
  fs::create_directories(dir.path() / "a" / "locked");
  // The fault fires twice: once for the streamed writer and once for records_text's own walk, so
  // both fail with the same error.
  files->fail(FaultyFileSystem::Op::ListFolder, "/a/locked", EACCES, {.times = 2});
  auto written = manager.write_file_tree_json(std::nullopt, out);
  ASSERT_FALSE(written);
  EXPECT_EQ("error: " + written.error().to_string(), records_text(manager, std::nullopt));
  // The failed write leaves out exactly as it was, with no partial tree appended.
  EXPECT_EQ(out, "kept");
  TempDir other;
  auto gone = open_vault(other.path() / "v");
  fs::remove_all(other.path() / "v");
  // For a vanished root, the streamed text and the records still agree.
  EXPECT_EQ(tree_text(gone, std::nullopt), records_text(gone, std::nullopt));
}

TEST_F(Folders, VaultInfoAndNames) {
  ASSERT_TRUE(manager.create_note("A", "[[B]]", std::nullopt));
  ASSERT_TRUE(manager.create_note("B", "[[A]]", std::nullopt));
  // The scan resolves A's and B's links to each other, which gives the two edges counted below.
  ASSERT_TRUE(manager.scan_vault());
  auto info = manager.get_vault_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, dir.path().filename().string());
  EXPECT_EQ(info->path, dir.path().string());
  EXPECT_EQ(info->note_count, 2);
  EXPECT_EQ(info->edge_count, 2);

  // The folder name holds a byte that is not UTF-8. The vault name falls back to "Unnamed Vault",
  // the tree's root to "Vault", and the path has the byte replaced.
  const fs::path odd = dir.path() / "bad\xff name";
  auto other = open_vault(odd);
  EXPECT_EQ(other.get_vault_info()->name, "Unnamed Vault");
  EXPECT_EQ(other.get_vault_info()->path, dir.path().string() + "/bad\xef\xbf\xbd name");
  EXPECT_EQ(other.get_file_tree(std::nullopt)->name, "Vault");
}

TEST_F(Folders, ListNotesNewestFirst) {
  auto a = manager.create_note("A", std::nullopt, std::nullopt);
  auto b = manager.create_note("B", std::nullopt, std::nullopt);
  ASSERT_TRUE(a && b);
  // An updated_at of 10 is older than both creation times, so A moves behind B.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET updated_at = 10 WHERE id = ?1", {a->id}));
  auto list = manager.list_notes();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0).title, "B");
  EXPECT_EQ(list->at(1).title, "A");
  EXPECT_EQ(list->at(1).updated_at, 10);
}

TEST_F(Folders, NoteListTextIsTheRecordsJsonOrTheSameError) {
  const auto list_text = [&] {
    // out starts with text the writer must keep. The writer appends to it, and on an error the
    // text is left unchanged, which is why it is printed after the error.
    std::string out = "[kept]";
    auto written = manager.write_note_list_json(out);
    return written ? out : "error: " + written.error().to_string() + " " + out;
  };
  // An empty vault appends "[]".
  EXPECT_EQ(list_text(), "[kept][]");
  // Listed between notes without aliases, so that one row's texts and aliases cannot pass to
  // the next.
  ASSERT_TRUE(manager.create_note("Aliased", "---\naliases: [Ay, Bee]\n---\ntext", std::nullopt));
  // These titles need escaping in JSON: a quote, a backslash, a tab and a UTF-8 character.
  for (const char* title : {"A", "quote \" back \\ tab \t", "caf\xc3\xa9", "Z"}) {
    ASSERT_TRUE(manager.create_note(title, "[[A]] text", std::nullopt));
  }
  // Stored rows the reader takes tolerantly: an unknown note type, a damaged tag list, a path
  // that is not UTF-8.
  ASSERT_TRUE(manager.db().execute(
      "UPDATE notes SET note_type = 'Project', updated_at = 5 WHERE file_path = 'a.md'"));
  // z.md keeps the newest time and is listed first, even though its note type, tag list and path
  // are odd.
  ASSERT_TRUE(manager.db().execute(
      "UPDATE notes SET note_type = 'unknown', domains = 'not json', file_path = "
      "CAST(X'62616420ff2e6d64' AS TEXT) WHERE file_path = 'z.md'"));
  auto list = manager.list_notes();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 5u);
  EXPECT_EQ(list->back().note_type, models::NoteType::Project);
  // Newest first the order is z, café, quote, Aliased, A, so index 3 is Aliased with its two
  // aliases.
  EXPECT_THAT(*list->at(3).aliases, ElementsAre("Ay", "Bee"));
  EXPECT_EQ(list->front().file_path, "bad \xff.md");
  EXPECT_EQ(list_text(), "[kept]" + models::dump(models::json_array(*list)));

  // A row that does not convert fails the list as a whole, with the list's own error.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET word_count = 'many' WHERE updated_at = 5"));
  auto failed = manager.list_notes();
  ASSERT_FALSE(failed);
  EXPECT_EQ(list_text(), "error: " + failed.error().to_string() + " [kept]");
}

// The list's text is joined from rows read in the table's order: it keeps the records' order,
// ties in the time included, whatever order the rows were written or rewritten in.
TEST_F(Folders, NoteListTextKeepsTheRecordsOrderWithTies) {
  for (const char* title : {"A", "B", "C", "D", "E", "F", "G"}) {
    // Deleting C below leaves a gap among the row ids.
    ASSERT_TRUE(manager.create_note(title, "text", std::nullopt));
  }
  ASSERT_TRUE(manager.delete_note(manager.db().get_note_by_path("c.md").value()->id));
  // Times that put the first rows of the table last and tie three notes at one second.
  const std::pair<const char*, int> times[] = {{"a.md", 1}, {"b.md", 7}, {"d.md", 7},
                                               {"e.md", 9}, {"f.md", 7}, {"g.md", 3}};
  for (const auto& [path, time] : times) {
    ASSERT_TRUE(manager.db().execute("UPDATE notes SET updated_at = ?2 WHERE file_path = ?1",
                                     {path, time}));
  }
  // A row rewritten in place keeps its row id, and so its place among the ties.
  ASSERT_TRUE(manager.db().execute("UPDATE notes SET title = 'B again' WHERE file_path = 'b.md'"));
  auto list = manager.list_notes();
  ASSERT_TRUE(list);
  std::vector<std::string> paths;
  for (const auto& summary : *list) {
    paths.push_back(summary.file_path);
  }
  EXPECT_THAT(paths, ElementsAre("e.md", "f.md", "d.md", "b.md", "g.md", "a.md"));
  std::string out;
  // The streamed text must equal the records' dump in this tied order too.
  ASSERT_TRUE(manager.write_note_list_json(out));
  EXPECT_EQ(out, models::dump(models::json_array(*list)));
}

// Stored alias texts, as written by the program and as damaged or written by hand: each is
// listed as the records' JSON has it, whether copied as it stands or read and written again.
TEST_F(Folders, NoteListTextWritesEachStoredAliasTextAsTheRecords) {
  // The texts range from well-formed arrays through whitespace, malformed, non-array and
  // non-string forms to raw control characters and bytes that are not valid UTF-8. For each one
  // the streamed list must match what the records make of it.
  const char* const stored[] = {
      R"([])",
      R"(["Ay","Bee"])",
      R"([""])",
      R"(["caf)"
      "\xc3\xa9"
      R"("])",
      R"(["x\"y"])",
      R"(["\u00e9"])",
      R"(["x\/y"])",
      R"(["a\\b"])",
      R"([ "a" ])",
      R"(["a", "b"])",
      R"(["a",])",
      R"(["a",,"b"])",
      R"(["a""b"])",
      R"(["a"]])",
      R"(["a"] )",
      R"(["a")",
      R"(["[","]"])",
      R"([","])",
      R"(["]"])",
      R"([)",
      R"("a")",
      R"([1])",
      R"(["a",1])",
      R"({"a":1})",
      "not json",
      "",
      "[\"tab\traw\"]",
      "[\"del\x7f\"]",
      "[\"\xff\"]",
      "[\"\xed\xa0\x80\"]",
      "[\"\xf4\x90\x80\x80\"]",
      "[\"\xe2\x82\"]",
  };
  // Only middle.md's aliases change; its neighbours keep the aliases their creation stored.
  for (const char* title : {"First", "Middle", "Last"}) {
    ASSERT_TRUE(manager.create_note(title, "text", std::nullopt));
  }
  for (const char* aliases : stored) {
    SCOPED_TRACE(aliases);
    // One row holds the text, between rows that hold none, so that nothing passes from row
    // to row.
    ASSERT_TRUE(manager.db().execute("UPDATE notes SET aliases = ?1 WHERE file_path = 'middle.md'",
                                     {std::string_view(aliases)}));
    auto list = manager.list_notes();
    ASSERT_TRUE(list);
    std::string out;
    ASSERT_TRUE(manager.write_note_list_json(out));
    EXPECT_EQ(out, models::dump(models::json_array(*list)));
  }
}

// The rows are read in the table's order, but a list with several rows that do not convert
// fails with the first of them in the list's order, as the records do.
TEST_F(Folders, NoteListTextFailsWithTheListsFirstFailingRow) {
  for (const char* title : {"Old", "Fine", "New"}) {
    ASSERT_TRUE(manager.create_note(title, "text", std::nullopt));
  }
  // old.md gets a BLOB content and the oldest time, so it comes last in the list even though its
  // row is first in the table.
  ASSERT_TRUE(manager.db().execute(
      "UPDATE notes SET updated_at = 1, content = CAST('bytes' AS BLOB) WHERE file_path = "
      "'old.md'"));
  // new.md gets a word_count that does not convert and the newest time, so it is the list's first
  // failing row.
  ASSERT_TRUE(manager.db().execute(
      "UPDATE notes SET updated_at = 9, word_count = 'many' WHERE file_path = 'new.md'"));
  auto failed = manager.list_notes();
  ASSERT_FALSE(failed);
  // The error names word_count, so it comes from new.md, not from the earlier table row old.md.
  EXPECT_THAT(failed.error().to_string(), ::testing::HasSubstr("word_count"));
  std::string out = "kept";
  auto written = manager.write_note_list_json(out);
  ASSERT_FALSE(written);
  // The writer fails with the same error as list_notes, and it leaves out untouched.
  EXPECT_EQ(written.error().to_string(), failed.error().to_string());
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace tessary::vault
