// Which note a link names, read from the table of cases the page's link lookup reads too: by
// the scan and by a note's own save, with the unresolved target each stores.
#include <gtest/gtest.h>

#include <string>

#include "manager_fixture.hpp"
#include "models/json.hpp"
#include "models/unicode.hpp"

namespace tessary::vault {
namespace {

using testing::open_vault;
using testing::read_file;
using testing::TempDir;
using testing::texts;
using testing::write_file;

models::Json link_table() {
  return models::Json::parse(read_file(TESSARY_FIXTURES_DIR "/link_resolution.json"));
}

std::string note_file(const models::Json& note) {
  std::string aliases;
  for (const auto& alias : note["aliases"]) {
    aliases += (aliases.empty() ? "" : ", ") + alias.get<std::string>();
  }
  return "---\ntitle: \"" + note["title"].get<std::string>() + "\"\naliases: [" + aliases +
         "]\n---\nText\n";
}

// The paths the source's edges lead to and the targets of its unresolved links.
std::vector<std::string> linked_paths(const VaultManager& manager, const std::string& source) {
  return texts(manager,
               "SELECT t.file_path FROM edges e JOIN notes s ON s.id = e.source_id "
               "JOIN notes t ON t.id = e.target_id WHERE s.file_path = '" +
                   source + "'");
}

TEST(LinkTargets, NameTheNoteBeforeTheSectionInScansAndSaves) {
  const models::Json table = link_table();
  const std::string from = table["from"];
  TempDir dir;
  for (const auto& note : table["notes"]) {
    write_file(dir.path() / note["path"].get<std::string>(), note_file(note));
  }
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.scan_vault());
  const auto source_id = texts(manager, "SELECT id FROM notes WHERE file_path = '" + from + "'");
  ASSERT_EQ(source_id.size(), 1u);

  for (const auto& c : table["cases"]) {
    const std::string target = c["target"];
    SCOPED_TRACE(target);
    const std::string content = note_file(table["notes"][0]) + "[[" + target + "]]\n";
    // By the scan (unresolved targets stored lowered), then by a save (stored as written).
    write_file(dir.path() / from, content);
    ASSERT_TRUE(manager.sync_with_disk());
    for (bool scanned : {true, false}) {
      if (!scanned) {
        ASSERT_TRUE(manager.update_note(source_id[0], content));
      }
      const auto unresolved = texts(manager, "SELECT target_title FROM unresolved_links");
      if (c["note"].is_null()) {
        EXPECT_TRUE(linked_paths(manager, from).empty());
        const std::string written = c["unresolved"];
        EXPECT_EQ(unresolved,
                  std::vector<std::string>{scanned ? models::unicode::to_lower(written) : written});
      } else {
        EXPECT_EQ(linked_paths(manager, from), std::vector<std::string>{c["note"]});
        EXPECT_TRUE(unresolved.empty());
      }
    }
  }
}

}  // namespace
}  // namespace tessary::vault
