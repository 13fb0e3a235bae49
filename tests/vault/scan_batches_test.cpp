// Reading and parsing in batches that are stored while the next one is parsed, and a scan
// whose links cross batches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager_fixture.hpp"
#include "vault/scan.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::write_file;

std::vector<fs::path> write_notes(const fs::path& vault, const std::vector<std::string>& names) {
  std::vector<fs::path> files;
  for (const std::string& name : names) {
    // Not UTF-8: the file cannot be read as text.
    write_file(vault / name, name.starts_with("bad") ? "\xc3\x28" : "# " + name + "\n");
    files.push_back(vault / name);
  }
  return files;
}

// The relative paths of each batch handed over, stopping after `stop_after` batches.
std::vector<std::vector<std::string>> batches_of(const fs::path& vault,
                                                 const std::vector<fs::path>& files,
                                                 std::size_t batch_size, std::size_t stop_after) {
  std::vector<std::vector<std::string>> batches;
  scan::read_and_parse(
      *real_file_system(), vault, files, {},
      [&](std::vector<scan::ParsedFileData>& batch) {
        std::vector<std::string> paths;
        for (const scan::ParsedFileData& file : batch) {
          paths.push_back(file.relative_path);
        }
        batches.push_back(paths);
        return batches.size() < stop_after;
      },
      batch_size);
  return batches;
}

TEST(ScanBatches, KeepTheFileOrderAndLeaveOutUnreadableFiles) {
  TempDir dir;
  const auto files = write_notes(dir.path(), {"e.md", "a.md", "bad.md", "d.md", "b.md"});
  ::testing::internal::CaptureStderr();
  const auto batches = batches_of(dir.path(), files, 2, 10);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(batches,
              ElementsAre(ElementsAre("e.md", "a.md"), ElementsAre("d.md"), ElementsAre("b.md")));
  EXPECT_THAT(errors, HasSubstr("bad.md"));
}

TEST(ScanBatches, AfterAStopEveryFileIsStillReadButNoneHandedOver) {
  TempDir dir;
  const auto files = write_notes(dir.path(), {"a.md", "b.md", "c.md", "d.md", "bad-last.md"});
  ::testing::internal::CaptureStderr();
  const auto batches = batches_of(dir.path(), files, 2, 1);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(batches, ElementsAre(ElementsAre("a.md", "b.md")));
  EXPECT_THAT(errors, HasSubstr("Error reading \"" + (dir.path() / "bad-last.md").string()));
}

TEST(ScanBatches, NoFilesHandOverNothing) {
  TempDir dir;
  EXPECT_TRUE(batches_of(dir.path(), {}, 2, 10).empty());
}

// Links are resolved once every batch is stored: a link to a note of a later batch resolves,
// and of two notes titled alike in different batches the later one in walk order wins.
TEST(ScanBatches, LinksResolveAcrossBatches) {
  TempDir dir;
  const fs::path vault = dir.path() / "vault";
  const std::size_t count = scan::kParseBatch * 2 + 3;
  for (std::size_t i = 0; i < count; ++i) {
    write_file(vault / ("n" + std::to_string(i) + ".md"), "plain\n");
  }
  const std::vector<fs::path> walk = scan::list_markdown_files(*real_file_system(), vault);
  ASSERT_EQ(walk.size(), count);
  write_file(walk.front(), "[[" + walk.back().stem().string() + "]] [[Twin]]\n");
  write_file(walk[1], "# Twin\n");
  write_file(walk[count - 2], "# Twin\n");

  auto manager = testing::open_vault(vault);
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes) << notes.error().to_string();
  ASSERT_EQ(notes->size(), count);
  const models::Note& source = notes->front();
  auto outlinks = manager.db().get_outlinks(source.id);
  ASSERT_TRUE(outlinks);
  std::vector<std::string> targets;
  for (const models::Edge& edge : *outlinks) {
    targets.push_back(edge.target_id);
  }
  EXPECT_THAT(targets, ::testing::UnorderedElementsAre(notes->back().id, (*notes)[count - 2].id));
}

}  // namespace
}  // namespace tessary::vault
