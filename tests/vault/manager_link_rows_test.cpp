// Link rows written over old ones in place must leave exactly the rows that deleting a note's
// links and storing them again one by one leaves, rowids included (they decide the order of
// every later read). Each step below is compared with that reference, replayed by plain
// statements inside a transaction that is rolled back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "manager_fixture.hpp"
#include "models/unicode.hpp"

namespace tessary::vault {
namespace {

namespace fs = std::filesystem;
using testing::open_vault;
using testing::TempDir;
using testing::texts;
using testing::write_file;

// A note whose links are stored again from its content.
struct Relinked {
  std::string id;
  std::string content;
};

struct Rows {
  std::vector<std::string> edges;
  std::vector<std::string> unresolved;
  bool operator==(const Rows&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rows& rows) {
  for (const auto& row : rows.edges) {
    out << "\n  edge " << row;
  }
  for (const auto& row : rows.unresolved) {
    out << "\n  unresolved " << row;
  }
  return out;
}

// Every column but the id and the time, in rowid order.
Rows rows_of(const VaultManager& manager) {
  return {texts(manager,
                "SELECT rowid || '|' || source_id || '|' || target_id || '|' || relation || '|' "
                "|| ifnull(context, '-') || '|' || ifnull(line_number, '-') || '|' || created_by "
                "|| '|' || confidence FROM edges ORDER BY rowid"),
          texts(manager,
                "SELECT rowid || '|' || source_id || '|' || target_title || '|' || "
                "ifnull(context, '-') || '|' || ifnull(line_number, '-') FROM unresolved_links "
                "ORDER BY rowid")};
}

// The ids of all link rows, or of those of one note.
std::set<std::string> ids_of(const VaultManager& manager, const std::string& source = "") {
  const std::string where = source.empty() ? "" : " WHERE source_id = '" + source + "'";
  std::set<std::string> ids;
  for (const auto& id : texts(manager, "SELECT id FROM edges" + where +
                                           " UNION ALL SELECT id FROM unresolved_links" + where)) {
    ids.insert(id);
  }
  return ids;
}

// No link row of the note kept an id it had before.
void expect_new_ids(const VaultManager& manager, const std::string& source,
                    const std::set<std::string>& before) {
  for (const auto& id : ids_of(manager, source)) {
    EXPECT_FALSE(before.contains(id)) << "a link row kept its id: " << id;
  }
}

// The rows that deleting the notes' links and then storing each link, note after note, with
// the plain statements leaves, resolved against the manager's title index as it is now.
Rows reference_rows(const VaultManager& manager, const std::vector<Relinked>& notes,
                    bool lowered_unresolved) {
  const db::Database& db = manager.db();
  EXPECT_TRUE(db.execute("BEGIN IMMEDIATE"));
  for (const Relinked& note : notes) {
    EXPECT_TRUE(db.execute("DELETE FROM edges WHERE source_id = ?1", {note.id}));
    EXPECT_TRUE(db.execute("DELETE FROM unresolved_links WHERE source_id = ?1", {note.id}));
  }
  int next_id = 0;
  for (const Relinked& note : notes) {
    for (const parser::ExtractedLink& link : parser::MarkdownParser::extract_links(note.content)) {
      const std::string lowered = models::unicode::to_lower(link.target);
      const std::string id = "reference-" + std::to_string(next_id++);
      const auto line = static_cast<std::int32_t>(link.line);
      if (auto key = manager.title_index().find(lowered); key != manager.title_index().end()) {
        EXPECT_TRUE(db.execute(
            "INSERT OR REPLACE INTO edges (id, source_id, target_id, relation, context, "
            "line_number, created_by, confidence, created_at) VALUES (?1, ?2, ?3, 'links_to', "
            "?4, ?5, 'extracted', 1.0, 0)",
            {id, note.id, key->second, link.context, line}));
      } else {
        EXPECT_TRUE(db.execute(
            "INSERT INTO unresolved_links (id, source_id, target_title, context, line_number, "
            "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 0)",
            {id, note.id, lowered_unresolved ? lowered : link.target, link.context, line}));
      }
    }
  }
  Rows rows = rows_of(manager);
  EXPECT_TRUE(db.execute("ROLLBACK"));
  return rows;
}

std::vector<Relinked> scanned(const std::vector<models::Note>& notes) {
  std::vector<Relinked> out;
  for (const auto& note : notes) {
    out.push_back({note.id, note.content});
  }
  return out;
}

// Scans and checks the rows against the reference.
void scan_and_compare(VaultManager& manager, const std::string& step) {
  SCOPED_TRACE(step);
  const auto ids_before = ids_of(manager);
  auto notes = manager.scan_vault();
  ASSERT_TRUE(notes) << notes.error().to_string();
  EXPECT_EQ(rows_of(manager), reference_rows(manager, scanned(*notes), true));
  for (const auto& note : *notes) {
    expect_new_ids(manager, note.id, ids_before);
  }
}

void update_and_compare(VaultManager& manager, const std::string& id, const std::string& content) {
  SCOPED_TRACE(content);
  const auto ids_before = ids_of(manager);
  auto note = manager.update_note(id, content);
  ASSERT_TRUE(note) << note.error().to_string();
  ASSERT_TRUE(manager.relinked().empty());
  EXPECT_EQ(rows_of(manager), reference_rows(manager, {{id, content}}, false));
  expect_new_ids(manager, id, ids_before);
}

std::string id_at(const VaultManager& manager, const std::string& path) {
  auto ids = texts(manager, "SELECT id FROM notes WHERE file_path = '" + path + "'");
  return ids.empty() ? std::string() : ids.front();
}

TEST(LinkRows, NoteSavesLeaveTheRowsOfDeletingAndStoringAgain) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n[[B]] [[C]]\n[[Nowhere]]\n");
  write_file(dir.path() / "b.md", "---\naliases: [Bee]\n---\n# B\n[[A]] [[b]]\n");
  write_file(dir.path() / "c.md", "# C\n[[A]] [[Gone]]\n");
  auto manager = open_vault(dir.path());
  ASSERT_TRUE(manager.scan_vault());
  const std::string a = id_at(manager, "a.md");
  const std::string b = id_at(manager, "b.md");

  // A's rows are the newest at first, then B's come after them, then A's again.
  const std::vector<std::pair<std::string, std::string>> saves = {
      {a, "# A\n[[B]] [[C]]\n[[Nowhere]]\n"},                      // unchanged
      {a, "# A\n[[B]] [[C]]\n[[Nowhere]] typed\n"},                // same links, new text
      {a, "# A\n[[C]] [[B]]\n[[Nowhere]]\n"},                      // swapped targets
      {a, "# A\n[[B]] [[A]] [[B]] [[C]] [[b]]\n[[x]] [[y]]\n"},    // repeats replace earlier ones
      {a, "# A\n[[B]]\n[[x]]\n"},                                  // fewer links
      {a, "# A\n[[Bee]] [[B]] [[C]] [[A]]\n[[x]] [[y]] [[z]]\n"},  // more links, alias
      {a, "# A\nno links\n"},
      {a, "# A\n[[Nowhere]] [[C]]\n"},
      {b, "# B\n[[A]] [[C]] [[q]]\n"},
      {a, "# A\n[[Nowhere]] [[C]]\n"},  // A's rows are no longer the newest
      {a, "# A\n[[Nowhere]] [[C]] [[B]]\n"},
      {b, "# B\n[[A]]\n"},
  };
  for (const auto& [id, content] : saves) {
    update_and_compare(manager, id, content);
  }
}

TEST(LinkRows, ScansLeaveTheRowsOfDeletingAndStoringAgain) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n[[B]] [[C]] [[B]]\n[[Nowhere]]\n");
  write_file(dir.path() / "b.md", "# B\n[[A]] [[Some Idea]]\n");
  write_file(dir.path() / "c.md", "# C\n[[A]] [[C]]\n");
  write_file(dir.path() / "d.md", "# D\n[[A]] [[B]] [[d]]\n");
  auto manager = open_vault(dir.path());
  scan_and_compare(manager, "first scan");
  scan_and_compare(manager, "unchanged vault");

  // Saved notes' rows move behind the others; a deleted file's rows stay and, once newest,
  // decide where the scan's rows go.
  ASSERT_TRUE(manager.update_note(id_at(manager, "b.md"), "# B\n[[C]] [[D]] [[x]]\n"));
  scan_and_compare(manager, "after a save");
  ASSERT_TRUE(manager.update_note(id_at(manager, "d.md"), "# D\n[[A]] [[C]] [[e]] [[f]]\n"));
  fs::remove(dir.path() / "d.md");
  write_file(dir.path() / "c.md", "# C\n[[B]] [[A]] [[C]] [[g]]\n");
  write_file(dir.path() / "e.md", "# E\n[[A]]\n");
  scan_and_compare(manager, "file deleted, edited and added outside");
  scan_and_compare(manager, "again unchanged");
}

}  // namespace
}  // namespace tessary::vault
