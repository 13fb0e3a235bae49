/*
 * Tests for resolve_local_file, which maps a path asked for by the page to a file the shell may
 * serve from the open vault. A relative path is read from the vault root; an absolute path is
 * taken as given; symbolic links are followed, and the result is the canonical path of an image
 * inside the vault. Anything else comes back as a LocalFileRefusal kind with a message.
 */
#include "shell/local_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using tessary::shell::LocalFileRefusal;
using tessary::shell::resolve_local_file;

class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("local-files-" + std::to_string(::getpid()));
    vault_ = root_ / "vault";
    fs::create_directories(vault_ / "sub");
    fs::create_directories(root_ / "outside");
    // "vault-old" begins with the vault's own path text, so a file there checks that a path beside
    // the vault is not taken for one inside it.
    fs::create_directories(root_ / "vault-old");
    for (const fs::path& p : {vault_ / "img.png", vault_ / "sub" / "pic.JPG", vault_ / "note.md",
                              root_ / "outside" / "secret.png", root_ / "vault-old" / "x.png"}) {
      std::ofstream(p) << "data";
    }
    // Two links lead out of the vault, to a file and to a folder, and one leads to an image inside
    // it.
    fs::create_symlink(root_ / "outside" / "secret.png", vault_ / "escape.png");
    fs::create_symlink(root_ / "outside", vault_ / "outdir");
    fs::create_symlink(vault_ / "img.png", vault_ / "alias.png");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path vault_;
};

TEST_F(LocalFiles, ServesImagesInsideTheVault) {
  const std::pair<std::string, fs::path> cases[] = {
      {"img.png", vault_ / "img.png"},
      {"sub/pic.JPG", vault_ / "sub" / "pic.JPG"},
      {"sub/../img.png", vault_ / "img.png"},
      {(vault_ / "sub" / "pic.JPG").string(), vault_ / "sub" / "pic.JPG"},
      {"alias.png", vault_ / "img.png"},
  };
  for (const auto& [requested, expected] : cases) {
    auto path = resolve_local_file(vault_, requested);
    ASSERT_TRUE(path) << requested << ": " << path.error().message;
    // Results are compared with canonical paths: the inside link resolves to its target, and the
    // capitalised ".JPG" extension still counts as an image.
    EXPECT_EQ(*path, fs::canonical(expected)) << requested;
  }
}

TEST_F(LocalFiles, RefusesWhatLeadsOutsideOrIsNoImage) {
  // Leaving the vault by "..", by an absolute path or through either link is refused as outside; a
  // non-image is refused by kind; a missing file, a folder and the empty path are all not found.
  const std::pair<std::string, LocalFileRefusal> cases[] = {
      {"../outside/secret.png", LocalFileRefusal::OutsideVault},
      {(root_ / "outside" / "secret.png").string(), LocalFileRefusal::OutsideVault},
      {"escape.png", LocalFileRefusal::OutsideVault},
      {"outdir/secret.png", LocalFileRefusal::OutsideVault},
      {(root_ / "vault-old" / "x.png").string(), LocalFileRefusal::OutsideVault},
      {"/etc/passwd", LocalFileRefusal::OutsideVault},
      {"note.md", LocalFileRefusal::NotAnImage},
      {"missing.png", LocalFileRefusal::NotFound},
      {"sub", LocalFileRefusal::NotFound},
      {"", LocalFileRefusal::NotFound},
  };
  for (const auto& [requested, kind] : cases) {
    auto path = resolve_local_file(vault_, requested);
    ASSERT_FALSE(path) << requested;
    EXPECT_EQ(path.error().kind, kind) << requested << ": " << path.error().message;
  }
}

TEST_F(LocalFiles, NothingIsServedWithoutAVault) {
  // With no vault open, even a file that exists in the vault is refused as having no vault.
  auto path = resolve_local_file(std::nullopt, (vault_ / "img.png").string());
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().kind, LocalFileRefusal::NoVault);
}

}  // namespace
