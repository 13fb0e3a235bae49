// "create_note", "update_note" and "delete_note" keep files, database, graph and index in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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

TEST_F(NoteChanges, CreatedNoteEntersTheGraphWithItsEdges) {
  Json note = h_.ok(
      "create_note",
      {{"title", "New One"}, {"content", "# New One\n\nsee [[Target]]\n"}, {"folder", "sub"}});
  EXPECT_EQ(note["filePath"], "sub/new-one.md");
  EXPECT_TRUE(std::filesystem::exists(vault_.path() / "sub" / "new-one.md"));
  EXPECT_TRUE(graph_has_node(note["id"]));
  EXPECT_TRUE(graph_has_edge(note["id"], target_));
  Json outlinks = h_.ok("get_outlinks", {{"noteId", note["id"]}});
  ASSERT_EQ(outlinks.size(), 1u);
  EXPECT_EQ(outlinks[0]["id"], target_);
}

// Everything links decide, in a form that a reopening must give again: edges, unresolved
// targets (lowered: a scan stores them so), each note's backlinks and the graph.
Json link_state(Harness& h) {
  auto sorted = [](Json list) {
    std::sort(list.begin(), list.end());
    return list;
  };
  Json notes = h.ok("list_notes");
  Json edges = Json::array(), unresolved = Json::array(), backlinks = Json::object();
  for (const Json& note : notes) {
    Json from = Json::array();
    for (const Json& source : h.ok("get_backlinks", {{"noteId", note["id"]}}))
      from.push_back(source["id"]);
    backlinks[note["id"].get<std::string>()] = sorted(from);
    for (const Json& target : h.ok("get_outlinks", {{"noteId", note["id"]}}))
      edges.push_back(Json::array({note["title"], target["title"]}));
  }
  for (const Json& link : h.ok("get_unresolved_links")) {
    std::string target = link["targetTitle"];
    std::transform(target.begin(), target.end(), target.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    unresolved.push_back(Json::array({link["sourceId"], target}));
  }
  const Json graph = h.ok("get_graph_data");
  Json nodes = Json::array(), graph_edges = Json::array();
  for (const Json& node : graph["nodes"])
    nodes.push_back(Json::array({node["id"], node["label"], node["linkCount"]}));
  for (const Json& edge : graph["edges"])
    graph_edges.push_back(Json::array({edge["source"], edge["target"]}));
  return {{"edges", sorted(edges)},
          {"unresolved", sorted(unresolved)},
          {"backlinks", backlinks},
          {"nodes", sorted(nodes)},
          {"graphEdges", sorted(graph_edges)}};
}

// Links follow notes that are created, retitled, given an alias or deleted: what the
// command leaves is what a reopening of the vault makes of the same files.
TEST_F(NoteChanges, LinksFollowCreatedRetitledAndDeletedNotesAsAReopeningWould) {
  Json linker =
      h_.ok("create_note",
            {{"title", "Linker"}, {"content", "[[Target]] [[Missing Note]] [[Cee]] [[Nick]]\n"}});
  const auto expect_as_reopened = [&](const char* step) {
    const Json now = link_state(h_);
    h_.open_and_complete(vault_.str());
    EXPECT_EQ(now, link_state(h_)) << step;
  };

  Json missing = h_.ok("create_note", {{"title", "Missing Note"}});
  EXPECT_EQ(h_.ok("get_backlinks", {{"noteId", missing["id"]}}).size(), 1u);
  EXPECT_TRUE(graph_has_edge(linker["id"], missing["id"]));
  expect_as_reopened("create");

  h_.ok("update_note", {{"id", target_}, {"content", "# Cee\n\nretitled\n"}});
  EXPECT_TRUE(graph_has_edge(linker["id"], target_));  // now through [[Cee]]
  EXPECT_TRUE(graph_has_edge(other_, target_));        // [[Target]] names its path
  expect_as_reopened("retitle");

  h_.ok("update_note",
        {{"id", missing["id"]}, {"content", "---\naliases: [Nick]\n---\n# Missing Note\n"}});
  expect_as_reopened("alias");

  h_.ok("delete_note", {{"id", target_}});
  bool unresolved_cee = false;
  for (const Json& link : h_.ok("get_unresolved_links"))
    unresolved_cee |= link["sourceId"] == linker["id"] && link["targetTitle"] == "Cee";
  EXPECT_TRUE(unresolved_cee);
  expect_as_reopened("delete");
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

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A save never silently replaces what another program wrote to the note's file: it is
// refused until the caller asks to overwrite, and a changed or removed file is kept as it is.
TEST_F(NoteChanges, AnUpdateKeepsWhatAnotherProgramWrote) {
  const auto file = vault_.path() / "target.md";
  const std::string outside = note_text("Target", "the target note") + "a line from elsewhere\n";
  const struct {
    std::string name;
    std::function<void()> change;
    std::optional<std::string> on_disk;
  } cases[] = {
      {"appended", [&] { vault_.write("target.md", outside); }, outside},
      {"removed", [&] { std::filesystem::remove(file); }, std::nullopt},
  };
  for (const auto& c : cases) {
    h_.ok("update_note", {{"id", target_}, {"content", "# Target\n\nmine\n"}});
    c.change();
    EXPECT_EQ(h_.error("update_note", {{"id", target_}, {"content", "# Target\n\ntyped\n"}}),
              "Note changed on disk: target.md")
        << c.name;
    EXPECT_EQ(h_.error("update_note",
                       {{"id", target_}, {"content", "# Target\n\ntyped\n"}, {"overwrite", false}}),
              "Note changed on disk: target.md")
        << c.name;
    EXPECT_EQ(std::filesystem::exists(file), c.on_disk.has_value()) << c.name;
    if (c.on_disk) {
      EXPECT_EQ(read_text(file), *c.on_disk) << c.name;
    }
    Json written = h_.ok(
        "update_note", {{"id", target_}, {"content", "# Target\n\ntyped\n"}, {"overwrite", true}});
    EXPECT_EQ(written["content"], "# Target\n\ntyped\n") << c.name;
    EXPECT_EQ(read_text(file), "# Target\n\ntyped\n") << c.name;
  }
  // A file left as the last write made it is written over as before.
  h_.ok("update_note", {{"id", target_}, {"content", "# Target\n\nagain\n"}});
  EXPECT_EQ(read_text(file), "# Target\n\nagain\n");
  EXPECT_NE(h_.error("update_note", {{"id", target_}, {"content", "x"}, {"overwrite", "yes"}})
                .find("`overwrite`"),
            std::string::npos);
}

// Opening a note answers its file's text; the outside change reaches the database, links,
// graph and index first, and a save after it goes through.
TEST_F(NoteChanges, OpeningANoteTakesInWhatAnotherProgramWrote) {
  const std::string outside = "# Target\n\nnow about [[Other]] and walruses\n";
  vault_.write("target.md", outside);
  Json note = h_.ok("get_note", {{"id", target_}});
  EXPECT_EQ(note["content"], outside);
  EXPECT_EQ(h_.ok("get_note", {{"id", target_}})["updatedAt"], note["updatedAt"]);
  EXPECT_TRUE(graph_has_edge(target_, other_));
  Json outlinks = h_.ok("get_outlinks", {{"noteId", target_}});
  ASSERT_EQ(outlinks.size(), 1u);
  EXPECT_EQ(outlinks[0]["id"], other_);
  h_.ok("delete_note", {{"id", other_}});  // a removal commits the index
  Json hits = h_.ok("search_notes", {{"query", "walruses"}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["noteId"], target_);
  h_.ok("update_note", {{"id", target_}, {"content", "# Target\n\nsaved\n"}});
}

// "get_note" never passes the stored text off as the file's: a file that is gone, that holds
// bytes that are not text or that became a folder answers so, and the stored note stays as it
// was, to answer again once the file is back.
TEST_F(NoteChanges, GettingANoteWhoseFileIsGoneOrNotTextSaysSo) {
  const auto file = vault_.path() / "target.md";
  const Json before = h_.ok("get_note", {{"id", target_}});
  const struct {
    std::string name;
    std::function<void()> change;
    std::string error;
  } cases[] = {
      {"deleted", [&] { std::filesystem::remove(file); }, "Note file is gone: target.md"},
      {"not text", [&] { vault_.write("target.md", std::string("\x89PNG\r\n\x1a\n\xff\x00", 10)); },
       "Note file is not readable text: target.md"},
      {"a folder",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       },
       "Note file is not readable text: target.md"},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(h_.error("get_note", {{"id", target_}}), c.error) << c.name;
    std::filesystem::remove_all(file);
    vault_.write("target.md", before["content"]);
    EXPECT_EQ(h_.ok("get_note", {{"id", target_}}), before) << c.name;
  }
}

// A save names the version of the file its text was based on. A "get_note" of another caller
// (a link preview) brings the stored hash in step with the disk while a tab still shows the
// old text: the save of that text is refused all the same, and the other program's version
// stays. "Keep mine" names the version the user was asked about, so a third one written
// meanwhile is asked about again.
TEST_F(NoteChanges, ASaveBasedOnAnotherVersionThanTheFileIsRefused) {
  const auto file = vault_.path() / "target.md";
  const auto save = [&](const std::string& text, const Json& base) {
    return Json{{"id", target_}, {"content", text}, {"baseHash", base}};
  };
  const auto disk_hash = [&] { return h_.ok("get_note", {{"id", target_}})["contentHash"]; };
  const std::string typed = "# Target\n\ntyped\n";
  const Json loaded = disk_hash();

  const std::string outside = "# Target\n\nwritten elsewhere\n";
  vault_.write("target.md", outside);
  const Json shown = disk_hash();  // another caller's read takes the new text in
  EXPECT_EQ(h_.error("update_note", save(typed, loaded)), "Note changed on disk: target.md");
  EXPECT_EQ(read_text(file), outside);

  const std::string third = "# Target\n\na third version\n";
  vault_.write("target.md", third);
  EXPECT_EQ(h_.error("update_note", save(typed, shown)), "Note changed on disk: target.md");
  EXPECT_EQ(read_text(file), third);
  const Json written = h_.ok("update_note", save(typed, disk_hash()));
  EXPECT_EQ(read_text(file), typed);

  // Based on what it last wrote, the next save goes through; so does one whose very text the
  // file already holds, whatever its base.
  const Json next = h_.ok("update_note", save("# Target\n\nnext\n", written["contentHash"]));
  vault_.write("target.md", "# Target\n\nsame\n");
  h_.ok("update_note", save("# Target\n\nsame\n", next["contentHash"]));
  EXPECT_EQ(h_.ok("get_note", {{"id", target_}})["content"], "# Target\n\nsame\n");

  // A file that is gone is no version of anything.
  const Json last = disk_hash();
  std::filesystem::remove(file);
  EXPECT_EQ(h_.error("update_note", save(typed, last)), "Note changed on disk: target.md");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Changes made before the search service comes up are in the index it serves.
TEST(NoteChangesWithoutSearch, ChangesBeforeCompletionAreSearchable) {
  TempDir vault;
  vault.write("kept.md", note_text("Kept", "plain"));
  vault.write("gone.md", note_text("Gone", "vanishing quokka"));
  vault.write("moved/inner.md", note_text("Inner", "inner"));
  Harness h;
  h.open(vault.str());
  const Json kept = h.ok("get_note_by_title", {{"title", "Kept"}});
  const Json gone = h.ok("get_note_by_title", {{"title", "Gone"}});
  h.ok("update_note", {{"id", kept["id"]}, {"content", "# Kept\n\nedited wombat\n"}});
  h.ok("create_note", {{"title", "Fresh"}, {"content", "# Fresh\n\nnew platypus\n"}});
  h.ok("delete_note", {{"id", gone["id"]}});
  h.ok("rename_folder", {{"oldPath", "moved"}, {"newName", "renamed"}});
  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  EXPECT_EQ(h.ok("search_notes", {{"query", "wombat"}}).size(), 1u);
  EXPECT_EQ(h.ok("search_notes", {{"query", "platypus"}}).size(), 1u);
  EXPECT_EQ(h.ok("search_notes", {{"query", "quokka"}}).size(), 0u);
  const Json inner = h.ok("quick_open", {{"query", "Inner"}});
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0]["snippet"], "renamed/inner.md");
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
