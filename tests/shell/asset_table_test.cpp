/*
 * Tests for the asset tables the shell serves its interface from, and for the packer that builds
 * them. The built-in table and a fixture table are each checked against a folder on disk: one
 * entry per regular file, keyed by its path from the folder root, and each entry's blob
 * decompresses to that file's exact bytes. Serving falls back to the page at "/index.html" for any
 * key not found, identical files share one blob, and the MIME type follows the extension. The
 * packer refuses a folder without "index.html" or holding a symbolic link, and records a digest
 * for each script it packs.
 */
#include "shell/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "shell/asset_pack/pack.hpp"
#include "shell/builtin_assets.hpp"

namespace tessary::shell {
const AssetTableData& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;
using tessary::shell::AssetTable;

// Binary mode keeps the bytes exactly as stored, so they can be compared with decompressed blobs;
// a file that fails to open reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of the folder is an entry whose blob decompresses to the file, and nothing else.
void expect_table_matches_folder(const AssetTable& table, const fs::path& folder) {
  // Keys found on disk are gathered so their count can be checked against the table's size at the
  // end.
  std::set<std::string> keys;
  for (const auto& file : fs::recursive_directory_iterator(folder)) {
    if (!file.is_regular_file())
      continue;
    // Keys are the path below the folder with forward slashes and a leading slash, e.g.
    // "<folder>/assets/a.js" gives "/assets/a.js".
    const std::string key = "/" + file.path().lexically_relative(folder).generic_string();
    keys.insert(key);
    const auto* entry = table.find(key);
    ASSERT_NE(entry, nullptr) << key;
    auto bytes = table.decompress(*entry);
    // An ASSERT inside this helper only returns from the helper, so the calling test goes on to
    // its next statement.
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, read_file(file.path())) << key;
  }
  // Every file was already found in the table, so equal counts leave no room for entries that
  // match no file.
  EXPECT_EQ(keys.size(), table.data().entries.size());
}

TEST(AssetTable, BuiltInterfaceEntriesDecompressToTheirFiles) {
  AssetTable table(tessary::shell::builtin_asset_table());
  expect_table_matches_folder(table, TESSARY_UI_DIST_DIR);
  // Each digest belongs to a ".js" key and carries the "sha256-" prefix ahead of the hash.
  ASSERT_FALSE(table.data().script_digests.empty());
  for (const auto& digest : table.data().script_digests) {
    EXPECT_TRUE(digest.key.ends_with(".js")) << digest.key;
    EXPECT_TRUE(digest.sha256.starts_with("sha256-")) << digest.sha256;
  }
}

TEST(AssetTable, FixtureEntriesDecompressToTheirFiles) {
  expect_table_matches_folder(AssetTable(tessary::shell::fixture_asset_table()),
                              TESSARY_ASSET_FIXTURE_DIR);
}

TEST(AssetTable, RootAndUnknownPathsGiveThePage) {
  AssetTable table(tessary::shell::builtin_asset_table());
  const std::string page = read_file(fs::path(TESSARY_UI_DIST_DIR) / "index.html");
  // The empty path, a directory path, a missing script and a capitalised "/INDEX.HTML" all give
  // the page, so none of them matches a key.
  for (const char* path : {"/", "/index.html", "/no/such/file.js", "/assets/", "", "/INDEX.HTML"}) {
    auto asset = table.serve(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->key, "/index.html") << path;
    EXPECT_EQ(asset->bytes, page) << path;
    EXPECT_EQ(asset->mime_type, "text/html; charset=utf-8");
  }
}

TEST(AssetTable, IdenticalFilesShareOneBlob) {
  AssetTable table(tessary::shell::fixture_asset_table());
  const auto* a = table.find("/assets/classDiagram-a1.js");
  const auto* b = table.find("/assets/classDiagram-v2-b2.js");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->blob, b->blob);
  // Exactly one pair of entries shares a blob in the fixture, so there is one blob fewer than
  // entries.
  EXPECT_EQ(table.data().blobs.size(), table.data().entries.size() - 1);
  EXPECT_EQ(table.serve("/assets/classDiagram-a1.js")->bytes,
            table.serve("/assets/classDiagram-v2-b2.js")->bytes);
}

// Text types carry a UTF-8 charset; the font type has none.
TEST(AssetTable, MimeTypesByExtension) {
  AssetTable table(tessary::shell::fixture_asset_table());
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/classDiagram-a1.js", "text/javascript; charset=utf-8"},
      {"/assets/style-c3.css", "text/css; charset=utf-8"},
      {"/assets/nested/font-d4.woff2", "font/woff2"},
      {"/assets/empty-e5.txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [key, mime] : cases) {
    auto asset = table.serve(key);
    ASSERT_TRUE(asset) << key;
    EXPECT_EQ(asset->key, key);
    EXPECT_EQ(asset->mime_type, mime) << key;
  }
}

TEST(AssetPack, RefusesAFolderWithoutPageAndSymbolicLinks) {
  // The process id keeps this folder apart from other runs using the same temporary directory.
  const fs::path dir = fs::temp_directory_path() / ("asset-pack-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.js") << "x";
  auto no_page = tessary::shell::asset_pack::pack_directory(dir);
  EXPECT_FALSE(no_page);
  std::ofstream(dir / "index.html") << "<p>";
  // The link is refused even though nothing inside the folder is read through it, and the error
  // names the cause.
  fs::create_symlink("/etc/hostname", dir / "link.txt");
  auto with_link = tessary::shell::asset_pack::pack_directory(dir);
  ASSERT_FALSE(with_link);
  EXPECT_NE(with_link.error().find("symbolic link"), std::string::npos);
  fs::remove(dir / "link.txt");
  auto ok = tessary::shell::asset_pack::pack_directory(dir);
  ASSERT_TRUE(ok) << ok.error();
  // With the link gone the pack holds "a.js" and "index.html", and only the script gets a digest.
  EXPECT_EQ(ok->files.size(), 2u);
  EXPECT_EQ(ok->script_digests.size(), 1u);
  // printf x | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(ok->script_digests[0].sha256, "sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE=");
  fs::remove_all(dir);
}

}  // namespace
