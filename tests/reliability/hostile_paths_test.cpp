// Hostile path arguments through the real dispatcher, against every command that takes a
// folder, note or destination path: absolute paths, "..", "./", backslashes, NUL bytes, very
// long names, names of 255 bytes, line feeds. Each case names the answer it must get; after
// every table the folder beside the vault is exactly as it was, and nothing new sits beside
// the vault. Symbolic links inside the vault: a linked folder outside it is written like any
// folder of the vault, and a link into a hidden folder of the vault is never written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_harness.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view kOk = "ok";

// Every entry under `folder`, not following links: its kind and, for files, its content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
    const auto relative = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      entries[relative] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[relative] = "folder";
    } else {
      std::ifstream file(it->path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      entries[relative] = "file " + content.str();
    }
  }
  return entries;
}

struct Case {
  std::string command;
  Json args;
  std::string expected;  // kOk, or the error text
};

// The arguments for a failure message, long texts cut short.
std::string printable(const Json& args) {
  const std::string text = models::dump(args);
  return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

class HostilePaths : public ::testing::Test {
 protected:
  HostilePaths() {
    vault_ = root_.path() / "vault";
    outside_ = root_.path() / "outside";
    root_.write("outside/keep.md", "# Keep\n");
    root_.write("outside/sub/deep.md", "# Deep\n");
    fs::create_directories(outside_ / "empty");
    root_.write("vault/alpha.md", "# Alpha\n\ntext\n");
    root_.write("vault/docs/beta.md", "# Beta\n\ntext\n");
    fs::create_directories(vault_ / "spare");
    fs::create_directory_symlink(outside_, vault_ / "link");
    fs::create_directory_symlink("../../outside/sub", vault_ / "docs" / "relative-link");
    before_ = snapshot(outside_);
    h_.open_and_complete(vault_.string());
    alpha_ = h_.ok("get_note_by_title", {{"title", "Alpha"}})["id"].get<std::string>();
  }

  void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      auto answer = h_.call(c.command, c.args);
      const std::string got = answer ? std::string(kOk) : answer.error();
      EXPECT_EQ(got.substr(0, 200), c.expected.substr(0, 200))
          << c.command << " " << printable(c.args) << (answer ? " answered " + *answer : "");
      EXPECT_EQ(snapshot(outside_), before_)
          << "outside changed by " << c.command << " " << printable(c.args);
    }
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(root_.path()))
      beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"outside", "vault"}));
  }

  // The path of the folder beside the vault in the form that trimming leaves absolute.
  std::string absolute(const std::string& rest = "") const {
    return "\\/" + outside_.string() + rest;
  }

  TempDir root_;
  fs::path vault_;
  fs::path outside_;
  std::map<std::string, std::string> before_;
  Harness h_;
  std::string alpha_;
};

const std::string kLong(5000, 'a');
const std::string k255(255, 'b');
const std::string k256(256, 'c');
const std::string kTooLong = "IO error: File name too long";

TEST_F(HostilePaths, CreateFolder) {
  auto create = [](std::string path, std::string expected) {
    return Case{"create_folder", {{"folderPath", path}}, std::move(expected)};
  };
  run({
      create(absolute("/new"), "Invalid path: Path must be within vault"),
      create("/" + outside_.string() + "/new", std::string(kOk)),  // a relative path, inside
      create("..", "Invalid path: Invalid folder path"),
      create("../outside/new", "Invalid path: Invalid folder path"),
      create("spare/../../outside/new", "Invalid path: Invalid folder path"),
      create("..\\outside", "Invalid path: Invalid folder path"),
      create("./", "Invalid path: Folder already exists: ."),
      create("./fresh", std::string(kOk)),
      create("\\back\\slashes\\", std::string(kOk)),
      create("spare\0/../../outside/new"s, "Invalid path: Invalid folder path"),
      create("nul\0byte"s, "Invalid path: Invalid folder path"),
      create(kLong, kTooLong),
      create(k255, std::string(kOk)),
      create(k256, kTooLong),
      create("line\nfeed", std::string(kOk)),
  });
  EXPECT_TRUE(fs::is_directory(vault_ / k255));
  EXPECT_TRUE(fs::is_directory(vault_ / "line\nfeed"));
  EXPECT_TRUE(fs::is_directory(vault_ / "back\\slashes"));
}

TEST_F(HostilePaths, DeleteFolder) {
  auto remove = [](std::string path, std::string expected) {
    return Case{"delete_folder", {{"folderPath", path}}, std::move(expected)};
  };
  fs::create_directories(vault_ / k255);
  fs::create_directories(vault_ / "line\nfeed");
  run({
      remove(absolute("/empty"), "Invalid path: Path must be within vault"),
      remove("../outside/empty", "Invalid path: Invalid folder path"),
      remove("./../outside/empty", "Invalid path: Invalid folder path"),
      remove("spare\0junk"s, "Invalid path: Invalid folder path"),
      remove(kLong, "Invalid path: Folder does not exist"),
      remove(k256, "Invalid path: Folder does not exist"),
      remove(k255, std::string(kOk)),
      remove("line\nfeed", std::string(kOk)),
      remove("./spare", std::string(kOk)),
  });
  EXPECT_TRUE(fs::is_symlink(vault_ / "link"));
}

TEST_F(HostilePaths, RenameFolder) {
  auto rename = [](std::string from, std::string name, std::string expected) {
    return Case{"rename_folder", {{"oldPath", from}, {"newName", name}}, std::move(expected)};
  };
  run({
      rename(absolute("/empty"), "x", "Invalid path: Path must be within vault"),
      rename("../outside/empty", "x", "Invalid path: Invalid folder path"),
      rename("spare", "../escaped", "Invalid path: Invalid folder name"),
      rename("spare", "a\\b", "Invalid path: Invalid folder name"),
      rename("spare", "x\0y"s, "Invalid path: Invalid folder name"),
      rename("spare\0"s, "x", "Invalid path: Invalid folder path"),
      rename("spare", kLong, kTooLong),
      rename("spare", k256, kTooLong),
      rename("spare", "line\nfeed", std::string(kOk)),
      rename("line\nfeed", k255, std::string(kOk)),
      // The link itself is renamed where it is; what it leads to stays.
      rename("link", "renamed-link", std::string(kOk)),
  });
  EXPECT_TRUE(fs::is_directory(vault_ / k255));
  EXPECT_TRUE(fs::is_symlink(vault_ / "renamed-link"));
}

TEST_F(HostilePaths, MoveFolder) {
  auto move = [](std::string from, std::string to, std::string expected) {
    return Case{"move_folder", {{"sourcePath", from}, {"destFolder", to}}, std::move(expected)};
  };
  run({
      move(absolute("/empty"), "", "Invalid path: Paths must be within vault"),
      move("spare", absolute(), "Invalid path: Paths must be within vault"),
      move("spare", "..", "Invalid path: Invalid path"),
      move("spare", "..\\outside", "Invalid path: Invalid path"),
      move("../outside/empty", "", "Invalid path: Invalid path"),
      move("spare\0"s, "docs", "Invalid path: Invalid path"),
      move("spare", "docs\0/../../outside"s, "Invalid path: Invalid path"),
      move(kLong, "", "Invalid path: Source folder does not exist: " + kLong),
      move("spare", kLong, "Invalid path: Destination folder does not exist: " + kLong),
      move("./spare", "./docs", std::string(kOk)),
  });
  EXPECT_TRUE(fs::is_directory(vault_ / "docs" / "spare"));
}

TEST_F(HostilePaths, MoveNote) {
  auto move = [&](std::string to, std::string expected) {
    return Case{"move_note", {{"noteId", alpha_}, {"destFolder", to}}, std::move(expected)};
  };
  run({
      move(absolute(), "Invalid path: Paths must be within vault"),
      move("..", "Invalid path: Invalid path"),
      move("\\..\\", "Invalid path: Invalid path"),
      move("docs\0/../.."s, "Invalid path: Invalid path"),
      move(kLong, "Invalid path: Destination folder does not exist: " + kLong),
      move("./docs", std::string(kOk)),
  });
  EXPECT_EQ(h_.ok("get_note", {{"id", alpha_}})["filePath"], "docs/alpha.md");
  EXPECT_TRUE(fs::is_regular_file(vault_ / "docs" / "alpha.md"));
}

TEST_F(HostilePaths, CreateNote) {
  auto create = [](std::string title, Json folder, std::string expected) {
    Json args = {{"title", title}};
    if (!folder.is_null())
      args["folder"] = folder;
    return Case{"create_note", args, std::move(expected)};
  };
  run({
      create("Escape", "../outside", "Invalid path: Invalid folder path"),
      create("Escape", "\\..\\outside", "Invalid path: Invalid folder path"),
      create("Escape", "docs\0/../../outside"s, "Invalid path: Invalid folder path"),
      create("Escape", "nul\0"s, "Invalid path: Invalid folder path"),
      create("Escape", "/" + outside_.string(), std::string(kOk)),  // relative, inside
      create("../../Up", nullptr, std::string(kOk)),                // the slug has no '/'
      create("Line\nFeed", "./docs/", std::string(kOk)),
      create(std::string(252, 'n'), nullptr, std::string(kOk)),  // a file name of 255 bytes
      create(std::string(253, 'm'), nullptr, kTooLong),
      create("Long", kLong, kTooLong),
  });
  EXPECT_TRUE(fs::is_regular_file(vault_ / (std::string(252, 'n') + ".md")));
  EXPECT_TRUE(fs::is_regular_file(vault_ / "docs" / "line_feed.md"));
  EXPECT_TRUE(fs::is_regular_file(vault_ / "______up.md"));
}

// The id of the note stored at the path, or the empty text.
std::string id_at(Harness& h, const std::string& file_path) {
  for (const Json& note : h.ok("list_notes")) {
    if (note["filePath"] == file_path)
      return note["id"];
  }
  return {};
}

// A linked folder outside the vault is part of the vault: every command writes through the
// link as it would in any folder of the vault.
TEST_F(HostilePaths, LinkedFoldersAreWrittenLikeTheVault) {
  const std::string keep = id_at(h_, "link/keep.md");
  ASSERT_FALSE(keep.empty());
  const std::vector<Case> cases = {
      {"create_folder", {{"folderPath", "link/new"}}, std::string(kOk)},
      {"create_folder", {{"folderPath", "docs/relative-link/nested"}}, std::string(kOk)},
      {"create_note", {{"title", "Linked"}, {"folder", "link"}}, std::string(kOk)},
      {"update_note", {{"id", keep}, {"content", "# Keep\n\nedited\n"}}, std::string(kOk)},
      {"rename_folder", {{"oldPath", "link/empty"}, {"newName", "renamed"}}, std::string(kOk)},
      {"move_folder", {{"sourcePath", "spare"}, {"destFolder", "link"}}, std::string(kOk)},
      {"move_note", {{"noteId", alpha_}, {"destFolder", "link/sub"}}, std::string(kOk)},
      {"delete_folder", {{"folderPath", "link/new"}}, std::string(kOk)},
      {"delete_note", {{"id", keep}}, std::string(kOk)},
  };
  for (const Case& c : cases) {
    auto answer = h_.call(c.command, c.args);
    EXPECT_TRUE(answer) << c.command << " " << printable(c.args) << ": " << answer.error();
  }
  EXPECT_EQ(snapshot(outside_), (std::map<std::string, std::string>{
                                    {"linked.md", "file # Linked\n\n"},
                                    {"renamed", "folder"},
                                    {"spare", "folder"},
                                    {"sub", "folder"},
                                    {"sub/alpha.md", "file # Alpha\n\ntext\n"},
                                    {"sub/deep.md", "file # Deep\n"},
                                    {"sub/nested", "folder"},
                                }));
  EXPECT_EQ(h_.ok("get_note", {{"id", alpha_}})["filePath"], "link/sub/alpha.md");
  EXPECT_EQ(h_.ok("get_note_by_title", {{"title", "Linked"}})["filePath"], "link/linked.md");
}

// A link inside the vault may lead into its data folder or another hidden folder of it, which
// no scan shows and a reset of the records deletes: nothing is written through such a link.
TEST(HiddenFolderLinks, NoWriteGoesThroughThem) {
  TempDir vault;
  vault.write("alpha.md", "# Alpha\n");
  vault.write(".corvel/planted.md", "# Planted\n");
  vault.write(".git/objects/keep", "x");
  fs::create_directories(vault.path() / ".corvel" / "inner");
  fs::create_directories(vault.path() / "spare");
  fs::create_directory_symlink(".corvel", vault.path() / "hidlink");
  fs::create_directory_symlink(".git", vault.path() / "docs-gitlink");
  fs::create_directory_symlink("nowhere", vault.path() / "dangling");
  Harness h;
  h.open_and_complete(vault.str());
  const std::string alpha = id_at(h, "alpha.md");
  const std::string planted = id_at(h, "hidlink/planted.md");
  ASSERT_FALSE(planted.empty()) << "the scan reads the note through the link";

  const std::vector<Case> cases = {
      {"create_note", {{"title", "Escape"}, {"folder", "hidlink"}}, ""},
      {"create_note", {{"title", "Escape"}, {"folder", "docs-gitlink/objects"}}, ""},
      {"create_folder", {{"folderPath", "hidlink/sub"}}, ""},
      {"create_folder", {{"folderPath", "docs-gitlink/new"}}, ""},
      {"delete_folder", {{"folderPath", "hidlink/inner"}}, ""},
      {"rename_folder", {{"oldPath", "hidlink/inner"}, {"newName", "x"}}, ""},
      {"move_folder", {{"sourcePath", "hidlink/inner"}, {"destFolder", ""}}, ""},
      {"move_folder", {{"sourcePath", "spare"}, {"destFolder", "hidlink"}}, ""},
      {"move_note", {{"noteId", alpha}, {"destFolder", "hidlink"}}, ""},
      {"update_note", {{"id", planted}, {"content", "# Planted\n\nedited\n"}}, ""},
      {"delete_note", {{"id", planted}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.error(c.command, c.args),
              "Invalid path: Path leads into a hidden folder of the vault")
        << c.command << " " << printable(c.args);
  }
  // A link that leads nowhere cannot be judged: nothing is written through it either.
  EXPECT_EQ(h.error("create_folder", {{"folderPath", "dangling/new"}}),
            "Invalid path: Path must be within vault");
  EXPECT_FALSE(fs::exists(vault.path() / "nowhere"));
  const fs::path data = vault.path() / ".corvel";
  EXPECT_TRUE(fs::is_directory(data / "inner"));
  EXPECT_TRUE(fs::is_directory(vault.path() / "spare"));
  EXPECT_TRUE(fs::is_regular_file(vault.path() / "alpha.md"));
  for (const char* written : {"escape.md", "sub", "spare", "alpha.md", "x"})
    EXPECT_FALSE(fs::exists(data / written)) << written;
  EXPECT_EQ(snapshot(vault.path() / ".git"), (std::map<std::string, std::string>{
                                                 {"objects", "folder"},
                                                 {"objects/keep", "file x"},
                                             }));
  std::ifstream file(data / "planted.md");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "# Planted\n");
}

// Opening is the one command whose path may lie anywhere; only its sanity is checked here.
TEST_F(HostilePaths, OpenVaultAnswersClearly) {
  const auto file = vault_ / "alpha.md";
  const std::string refused = h_.error("open_vault", {{"path", file.string()}});
  EXPECT_EQ(refused.rfind("IO error: ", 0), 0u) << refused;
  // The system would end the path at the NUL and open the vault itself instead.
  EXPECT_EQ(h_.error("open_vault", {{"path", vault_.string() + "\0/elsewhere"s}}),
            "Invalid path: Invalid vault path");
  h_.open(vault_.string());
  EXPECT_EQ(snapshot(outside_), before_);
}

}  // namespace
}  // namespace tessary::testing
