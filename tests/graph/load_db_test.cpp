// Loading the graph from a real note database in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "db/schema.hpp"
#include "graph/engine.hpp"
#include "support/db_rows.hpp"

namespace tessary::graph {
namespace {

// Each test gets a new database file in a randomly named temporary folder that TearDown deletes.
class GraphLoadFromDb : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tessary-graph-load-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    auto opened = db::Database::open(folder_ / "vault.db");
    ASSERT_TRUE(opened) << opened.error().message();
    // Held in an optional so that it can be closed before its folder is deleted.
    database_.emplace(std::move(*opened));
  }
  void TearDown() override {
    // The database is closed before its folder is removed.
    database_.reset();
    std::filesystem::remove_all(folder_);
  }

  // updated_at is set by the caller so that each test chooses the order in which notes are loaded.
  models::Note insert_note(const std::string& title, std::int64_t updated_at) {
    auto note = models::Note::create(title, "text of " + title, title + ".md");
    note.updated_at = updated_at;
    EXPECT_TRUE(database_->insert_note(note));
    return note;
  }
  void insert_edge(const models::Note& from, const models::Note& to) {
    EXPECT_TRUE(tessary::testing::insert_edge(
        *database_, models::Edge::create(from.id, to.id, models::EdgeRelation::LinksTo)));
  }

  std::filesystem::path folder_;
  std::optional<db::Database> database_;
};

// Notes are inserted as Old, New, Mid, but the indices follow updated_at from newest down: New 300
// gets 0, Mid 200 gets 1, Old 100 gets 2. The path New, Old, Mid goes against both edges'
// direction, so paths ignore direction.
TEST_F(GraphLoadFromDb, NodesFollowRecencyAndEdgesJoinThem) {
  const auto old_note = insert_note("Old", 100);
  const auto new_note = insert_note("New", 300);
  const auto mid_note = insert_note("Mid", 200);
  insert_edge(old_note, new_note);
  insert_edge(mid_note, old_note);

  GraphEngine engine = GraphEngine::create();
  ASSERT_TRUE(engine.load_from_db(*database_));
  EXPECT_EQ(engine.index_of(new_note.id), 0u);
  EXPECT_EQ(engine.index_of(mid_note.id), 1u);
  EXPECT_EQ(engine.index_of(old_note.id), 2u);
  EXPECT_EQ(engine.edge_count(), 2u);
  EXPECT_EQ(engine.shortest_path(new_note.id, mid_note.id),
            (std::vector<std::string>{new_note.id, old_note.id, mid_note.id}));

  ASSERT_TRUE(engine.load_from_db(*database_));  // a second load gives the same graph
  EXPECT_EQ(engine.node_count(), 3u);
  EXPECT_EQ(engine.edge_count(), 2u);
}

// Dropping the table makes the edge read fail after the notes were read; the notes stay.
TEST_F(GraphLoadFromDb, UnreadableEdgesLeaveEveryNoteAndNoEdge) {
  const auto a = insert_note("A", 1);
  const auto b = insert_note("B", 2);
  insert_edge(a, b);
  ASSERT_TRUE(database_->execute("DROP TABLE edges"));

  GraphEngine engine = GraphEngine::create();
  const auto result = engine.load_from_db(*database_);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().message().empty());
  EXPECT_EQ(engine.node_count(), 2u);
  EXPECT_EQ(engine.edge_count(), 0u);
}

// The row's line_number holds the text 'third', which fails conversion. The edges A>B and B>C that
// were already read are taken back, so A's link count is 0.
TEST_F(GraphLoadFromDb, ARowThatDoesNotConvertTakesBackWhatItsReadAdded) {
  const auto a = insert_note("A", 3);
  const auto b = insert_note("B", 2);
  const auto c = insert_note("C", 1);
  insert_edge(a, b);
  insert_edge(b, c);
  GraphEngine engine = GraphEngine::create();
  // The last edge read does not convert: every note stays, no edge does.
  ASSERT_TRUE(database_->execute(
      "INSERT INTO edges (id, source_id, target_id, relation, context, line_number, created_by, "
      "confidence, created_at) VALUES ('bad', ?1, ?2, 'links_to', NULL, 'third', 'user', 1, 7)",
      {c.id, a.id}));
  const auto edges = engine.load_from_db(*database_);
  ASSERT_FALSE(edges);
  EXPECT_EQ(edges.error().kind(), db::DbError::Kind::Conversion);
  EXPECT_EQ(engine.node_count(), 3u);
  EXPECT_EQ(engine.edge_count(), 0u);
  EXPECT_EQ(engine.get_link_count(a.id), 0u);
  // The oldest note read does not convert: the graph is left empty.
  ASSERT_TRUE(database_->execute("UPDATE notes SET word_count = 'many' WHERE id = ?1", {c.id}));
  const auto notes = engine.load_from_db(*database_);
  ASSERT_FALSE(notes);
  EXPECT_EQ(notes.error().kind(), db::DbError::Kind::Conversion);
  EXPECT_EQ(engine.node_count(), 0u);
  EXPECT_FALSE(engine.index_of(a.id));
}

}  // namespace
}  // namespace tessary::graph
