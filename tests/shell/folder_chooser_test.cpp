/*
 * Tests for the vault folder chooser. chooser_start_folder picks where the dialog opens: beside
 * the last vault when that folder still exists, otherwise at home. typed_folder reads a path typed
 * into the chooser, relative to the current folder, with "~" for home, and gives a path only when
 * it names an existing folder.
 */
#include "shell/folder_chooser.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using tessary::shell::chooser_start_folder;
using tessary::shell::typed_folder;

class FolderChooser : public ::testing::Test {
 protected:
  // "notes" exists only under home and "file.md" is a file beside the vault, so both can be typed
  // and must be refused.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folder-chooser-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home" / "notes" / "only-child");
    fs::create_directories(root_ / "here" / "vault");
    std::ofstream(root_ / "here" / "file.md") << "text";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FolderChooser, StartsBesideTheLastVaultOrAtHome) {
  const fs::path home = root_ / "home";
  EXPECT_EQ(chooser_start_folder(root_ / "here" / "vault", home), root_ / "here");
  // A trailing slash still gives the vault's parent.
  EXPECT_EQ(chooser_start_folder(root_ / "here" / "vault/", home), root_ / "here");
  EXPECT_EQ(chooser_start_folder(std::nullopt, home), home);
  // When the last vault's parent no longer exists, the dialog starts at home.
  EXPECT_EQ(chooser_start_folder(root_ / "gone" / "vault", home), home);
}

TEST_F(FolderChooser, TakesTheTypedFolderAsTyped) {
  const fs::path here = root_ / "here", home = root_ / "home";
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"vault", here / "vault"},
      {"vault/", here / "vault"},
      {"./vault/../vault", here / "vault"},
      {(here / "vault").string(), here / "vault"},
      {"~", home},
      {"~/notes", home / "notes"},
      {"notes", std::nullopt},  // not in the current folder
      {"file.md", std::nullopt},
      {"vau", std::nullopt},  // a prefix is no folder, whatever a completion would make of it
      {"", std::nullopt},
  };
  // Relative text is read from "here", never from home, and a partial name that only begins a
  // folder's name gives nothing.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(typed_folder(text, here, home), expected) << text;
}

}  // namespace
