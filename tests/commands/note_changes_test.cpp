// "create_note", "update_note" and "delete_note" keep files, database, graph and index in step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/command_harness.hpp"

namespace tessary::testing {
namespace {

class NoteChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    vault_.write("target.md", note_text("Target", "the target note"));
    vault_.write("other.md", note_text("Other", "links to [[Target]]"));
    h_.open_and_complete(vault_.str());
    target_ = h_.ok("get_note_by_title", {{"title", "Target"}})["id"];
    other_ = h_.ok("get_note_by_title", {{"title", "Other"}})["id"];
  }

  Json graph_edges() { return h_.ok("get_graph_data")["edges"]; }
  bool graph_has_edge(const Json& from, const Json& to) {
    for (const Json& edge : graph_edges()) {
      if (edge["source"] == from && edge["target"] == to)
        return true;
    }
    return false;
  }
  bool graph_has_node(const Json& id) {
    const Json nodes = h_.ok("get_graph_data")["nodes"];
    for (const Json& node : nodes) {
      if (node["id"] == id)
        return true;
    }
    return false;
  }

  TempDir vault_;
  Harness h_;
  Json target_;
  Json other_;
};

TEST_F(NoteChanges, CreatedNoteEntersTheGraphWithoutItsEdgesUntilUpdated) {
  Json note = h_.ok(
      "create_note",
      {{"title", "New One"}, {"content", "# New One\n\nsee [[Target]]\n"}, {"folder", "sub"}});
  EXPECT_EQ(note["filePath"], "sub/new-one.md");
  EXPECT_TRUE(std::filesystem::exists(vault_.path() / "sub" / "new-one.md"));
  EXPECT_TRUE(graph_has_node(note["id"]));
  EXPECT_FALSE(graph_has_edge(note["id"], target_));
  // The database holds the link at once.
  Json outlinks = h_.ok("get_outlinks", {{"noteId", note["id"]}});
  ASSERT_EQ(outlinks.size(), 1u);
  EXPECT_EQ(outlinks[0]["id"], target_);

  h_.ok("update_note", {{"id", note["id"]}, {"content", "# New One\n\nsee [[Target]] again\n"}});
  EXPECT_TRUE(graph_has_edge(note["id"], target_));
}

TEST_F(NoteChanges, UpdateReplacesOutgoingEdgesAndKeepsIncomingOnes) {
  h_.ok("update_note", {{"id", target_}, {"content", "# Target\n\nnow links [[Other]]\n"}});
  EXPECT_TRUE(graph_has_edge(target_, other_));
  EXPECT_TRUE(graph_has_edge(other_, target_));

  h_.ok("update_note", {{"id", other_}, {"content", "# Other\n\nno more links\n"}});
  EXPECT_FALSE(graph_has_edge(other_, target_));
  EXPECT_TRUE(graph_has_edge(target_, other_));
}

TEST_F(NoteChanges, DeleteRemovesFileNodeEdgesAndIndexEntry) {
  ASSERT_EQ(h_.ok("search_notes", {{"query", "target"}}).size(), 2u);
  EXPECT_EQ(h_.ok("delete_note", {{"id", target_}}), Json(nullptr));
  EXPECT_FALSE(std::filesystem::exists(vault_.path() / "target.md"));
  EXPECT_FALSE(graph_has_node(target_));
  EXPECT_TRUE(graph_edges().empty());
  Json hits = h_.ok("search_notes", {{"query", "target"}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["noteId"], other_);
}

TEST_F(NoteChanges, UpdateIsIndexedForSearch) {
  h_.ok("update_note", {{"id", other_}, {"content", "# Other\n\nzebra crossing\n"}});
  h_.ok("delete_note", {{"id", target_}});  // a removal commits the pending update too
  Json hits = h_.ok("search_notes", {{"query", "zebra"}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["noteId"], other_);
}

TEST_F(NoteChanges, FailuresAnswerTheVaultErrorAndChangeNothing) {
  const Json before = h_.ok("get_graph_data");
  EXPECT_EQ(h_.error("update_note", {{"id", "ghost"}, {"content", "x"}}), "Note not found: ghost");
  EXPECT_EQ(h_.error("delete_note", {{"id", "ghost"}}), "Note not found: ghost");
  EXPECT_EQ(h_.error("create_note", {{"title", "Target"}}),
            "Invalid path: File already exists: target.md");
  EXPECT_EQ(h_.error("create_note", {{"title", "X"}, {"folder", "../up"}}),
            "Invalid path: Invalid folder path");
  EXPECT_EQ(h_.ok("get_graph_data"), before);
  EXPECT_EQ(h_.ok("list_notes").size(), 2u);
}

TEST(NoteChangesWithoutSearch, AllThreeSucceedBeforeCompletion) {
  TempDir vault;
  Harness h;
  h.open(vault.str());
  Json note = h.ok("create_note", {{"title", "Plain"}});
  EXPECT_EQ(note["filePath"], "plain.md");
  EXPECT_EQ(note["content"], "# Plain\n\n");
  h.ok("update_note", {{"id", note["id"]}, {"content", "# Plain\n\nmore\n"}});
  EXPECT_EQ(h.ok("delete_note", {{"id", note["id"]}}), Json(nullptr));
  EXPECT_EQ(h.error("search_notes", {{"query", "plain"}}), "Search service not initialized");
}

}  // namespace
}  // namespace tessary::testing
