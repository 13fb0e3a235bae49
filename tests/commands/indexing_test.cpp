// Opening a vault, the background indexing with its events, and completing the opening.
#include "commands/indexing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "commands/command_harness.hpp"
#include "commands/vault.hpp"

namespace tessary::testing {
namespace {

std::string status(bool running, const std::string& phase, int progress, int total) {
  return models::dump(
      Json{{"isIndexing", running}, {"phase", phase}, {"progress", progress}, {"total", total}});
}

// Builds the exact event list of one indexing run: three phase events at progress 0, one
// "indexing" event per entry of progress, then "complete" with progress equal to total, then the
// "vault:indexing-complete" event with a "null" payload. For 25 notes and {1, 11, 21, 25} that is
// 3 + 4 + 2 = 9 events.
std::vector<RecordedEvent> expected_events(int total, const std::vector<int>& progress) {
  const std::string name = "vault:indexing-status";
  std::vector<RecordedEvent> events = {{name, status(true, "preparing", 0, total)},
                                       {name, status(true, "reading", 0, total)},
                                       {name, status(true, "indexing", 0, total)}};
  for (int done : progress)
    events.push_back({name, status(true, "indexing", done, total)});
  events.push_back({name, status(false, "complete", total, total)});
  events.push_back({"vault:indexing-complete", "null"});
  return events;
}

// The number of notes written to the vault and the progress values the run must report, in order.
struct EventCase {
  int notes;
  std::vector<int> progress;
};

class IndexingEvents : public ::testing::TestWithParam<EventCase> {};

// The events are compared in full right after h.open, so the list must hold the whole run. For 25
// notes the reports fall on the 1st, 11th and 21st notes and the last; for 10 they fall on 1 and
// 10, and the last is not reported twice.
TEST_P(IndexingEvents, FollowTheFirstEveryTenthAndTheLastNote) {
  const EventCase& c = GetParam();
  TempDir vault;
  for (int i = 0; i < c.notes; ++i) {
    vault.write("note-" + std::to_string(i) + ".md", note_text("Note " + std::to_string(i), "x"));
  }
  Harness h;
  Json info = h.open(vault.str());
  EXPECT_EQ(info["noteCount"], c.notes);
  EXPECT_EQ(h.sink().events(), expected_events(c.notes, c.progress));
  EXPECT_EQ(h.ok("get_indexing_status"), Json::parse(status(false, "complete", c.notes, c.notes)));
}

// With 0 notes there are no progress events, only the three phases, "complete" with 0 of 0, and
// the completion event.
INSTANTIATE_TEST_SUITE_P(VaultSizes, IndexingEvents,
                         ::testing::Values(EventCase{0, {}}, EventCase{1, {1}},
                                           EventCase{10, {1, 10}}, EventCase{11, {1, 11}},
                                           EventCase{25, {1, 11, 21, 25}}));

// finish keeps the progress and total of the run but clears the running flag; 5 of 7 stays 5 of 7.
TEST(IndexingState, MovesAsItsOperationsSay) {
  commands::IndexingState state;
  EXPECT_EQ(state.snapshot(), (commands::IndexingStatus{false, "idle", 0, 0}));
  state.start("preparing", 7);
  state.store_progress(5);
  state.finish();
  EXPECT_EQ(state.snapshot(), (commands::IndexingStatus{false, "complete", 5, 7}));
  state.start("preparing", 3);  // resets the progress left by the earlier run
  EXPECT_EQ(state.snapshot(), (commands::IndexingStatus{true, "preparing", 0, 3}));
  state.set_phase("reading");
  EXPECT_EQ(state.snapshot(), (commands::IndexingStatus{true, "reading", 0, 3}));
}

// With no vault opened, the status is idle and all zeros, and completion has no path to work on.
TEST(OpenVault, StatusBeforeAnyOpeningIsIdle) {
  Harness h;
  EXPECT_EQ(h.ok("get_indexing_status"),
            Json::parse(R"({"isIndexing":false,"phase":"idle","progress":0,"total":0})"));
  EXPECT_EQ(h.error("complete_vault_indexing"), "No vault path set");
}

// Opening a path that does not exist creates it, along with its database file and index folder.
TEST(OpenVault, CreatesAMissingFolderWithItsDataFolder) {
  TempDir parent;
  const std::string path = (parent.path() / "new" / "vault").string();
  Harness h;
  Json info = h.open(path);
  EXPECT_EQ(info["noteCount"], 0);
  EXPECT_EQ(info["path"], path);
  EXPECT_TRUE(std::filesystem::is_regular_file(commands::database_file(path)));
  EXPECT_TRUE(std::filesystem::is_directory(commands::index_folder(path)));
}

// A folder that cannot be opened leaves the vault that was open answering as before.
TEST(OpenVault, AFailedOpeningLeavesTheOpenVaultUntouched) {
  TempDir good;
  good.write("a.md", note_text("A", "alpha"));
  TempDir parent;
  parent.write("plain-file", "not a folder");
  parent.write("locked/.corvel", "a file where the data folder goes");
  Harness h;
  h.open_and_complete(good.str());
  const std::string id = h.ok("get_note_by_title", {{"title", "A"}})["id"].get<std::string>();
  const Json status = h.ok("get_indexing_status");
  // Cleared so that any event recorded from here on could only come from a failed opening.
  h.clear_events();

  // A file, a folder that cannot be created, a folder whose data folder cannot be made.
  const std::string bad_paths[] = {
      (parent.path() / "plain-file").string(),
      (parent.path() / "plain-file" / "missing").string(),
      (parent.path() / "locked").string(),
  };
  // One note is created after each failed opening, so the good vault ends with 1 + 3 = 4 notes.
  int created = 0;
  for (const std::string& bad : bad_paths) {
    const Json tree = h.ok("get_file_tree");
    EXPECT_NE(h.error("open_vault", {{"path", bad}}).find("IO error: "), std::string::npos) << bad;
    // A failed opening emits no indexing event at all.
    EXPECT_TRUE(h.sink().events().empty()) << bad;
    EXPECT_EQ(h.ok("get_note", {{"id", id}})["content"], note_text("A", "alpha")) << bad;
    EXPECT_EQ(h.ok("get_file_tree"), tree) << bad;
    EXPECT_EQ(h.ok("search_notes", {{"query", "alpha"}}).size(), 1u) << bad;
    EXPECT_EQ(h.ok("get_indexing_status"), status) << bad;
    const std::string title = "After " + std::to_string(++created);
    EXPECT_EQ(h.ok("create_note", {{"title", title}})["title"], title) << bad;
  }
  // Completion still finds the good vault's path, so none of the failures replaced it.
  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  EXPECT_EQ(h.ok("list_notes").size(), 4u);
}

TEST(CompleteVaultIndexing, BringsUpSearchAndGraphAndCanBeRepeated) {
  TempDir vault;
  vault.write("a.md", note_text("Alpha", "links to [[Beta]]"));
  vault.write("b.md", note_text("Beta", "plain words"));
  Harness h;
  h.open(vault.str());
  // Before completion, open has already counted the notes, but the search service is not up and
  // the graph has no nodes.
  EXPECT_EQ(h.error("search_notes", {{"query", "plain"}}), "Search service not initialized");
  EXPECT_TRUE(h.ok("get_graph_data")["nodes"].empty());

  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  // Completion loads the graph: two nodes and the single Alpha -> Beta edge.
  EXPECT_EQ(h.ok("get_graph_data")["nodes"].size(), 2u);
  EXPECT_EQ(h.ok("get_graph_data")["edges"].size(), 1u);
  EXPECT_EQ(h.ok("search_notes", {{"query", "plain"}}).size(), 1u);

  // A second call keeps the service (no second writer on the folder) and reloads the graph.
  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  EXPECT_EQ(h.ok("search_notes", {{"query", "plain"}}).size(), 1u);
  EXPECT_EQ(h.ok("get_graph_data")["nodes"].size(), 2u);
}

// Opening a second vault replaces the search service at once, but the graph is replaced only at
// completion.
TEST(OpenVault, ReopeningRebuildsTheIndexAndKeepsTheGraphUntilCompletion) {
  TempDir first;
  first.write("a.md", note_text("Alpha", "apple"));
  TempDir second;
  second.write("b.md", note_text("Beta", "banana"));
  second.write("c.md", note_text("Gamma", "cherry"));
  Harness h;
  h.open_and_complete(first.str());
  EXPECT_EQ(h.ok("get_graph_data")["nodes"].size(), 1u);

  h.open(second.str());
  // Until the completion the graph is the earlier vault's and search is down.
  EXPECT_EQ(h.ok("get_graph_data")["nodes"].size(), 1u);
  EXPECT_EQ(h.error("quick_open", {{"query", "Beta"}}), "Search service not initialized");
  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  EXPECT_EQ(h.ok("get_graph_data")["nodes"].size(), 2u);

  // Re-opening the first vault indexes it again from its notes.
  h.clear_events();
  // The first vault's index answers only its own notes; nothing from the second vault is carried
  // over.
  h.open_and_complete(first.str());
  EXPECT_EQ(h.ok("search_notes", {{"query", "apple"}}).size(), 1u);
  EXPECT_TRUE(h.ok("search_notes", {{"query", "banana"}}).empty());
}

// Files renamed and deleted while the vault was closed: the opening leaves one note for the
// renamed file, none for the deleted one, in the list, the search index and the graph alike.
TEST(OpenVault, FilesGoneOutsideLeaveNoNotesSearchHitsOrNodes) {
  TempDir vault;
  vault.write("a.md", note_text("Alpha", "apple [[Beta]]"));
  vault.write("b.md", note_text("Beta", "banana [[Alpha]]"));
  vault.write("c.md", note_text("Gamma", "cherry [[Beta]] [[Alpha]]"));
  Harness h;
  h.open_and_complete(vault.str());
  ASSERT_EQ(h.ok("search_notes", {{"query", "banana"}}).size(), 1u);

  // Made between openings, so only the next opening can see the rename and the removal.
  std::filesystem::rename(vault.path() / "a.md", vault.path() / "a2.md");
  std::filesystem::remove(vault.path() / "b.md");
  h.open_and_complete(vault.str());
  std::vector<std::string> listed;
  for (const Json& note : h.ok("list_notes"))
    listed.push_back(note["filePath"].get<std::string>() + " " + note["title"].get<std::string>());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a2.md Alpha", "c.md Gamma"}));
  EXPECT_TRUE(h.ok("search_notes", {{"query", "banana"}}).empty());
  EXPECT_EQ(h.ok("search_notes", {{"query", "apple"}}).size(), 1u);
  EXPECT_EQ(h.ok("get_note_by_title", {{"title", "Beta"}}), Json(nullptr));
  const Json graph = h.ok("get_graph_data");
  EXPECT_EQ(graph["nodes"].size(), 2u);
  EXPECT_EQ(graph["edges"].size(), 1u);  // Gamma -> Alpha
  const Json alpha = h.ok("get_note_by_title", {{"title", "Alpha"}});
  // Beta is gone, so Gamma is Alpha's only backlink.
  EXPECT_EQ(h.ok("get_backlinks", {{"noteId", alpha["id"]}}).size(), 1u);
  std::vector<std::string> unresolved;
  for (const Json& link : h.ok("get_unresolved_links"))
    unresolved.push_back(link["targetTitle"].get<std::string>());
  // Alpha's and Gamma's links to the deleted Beta both remain unresolved, stored lowercased.
  EXPECT_EQ(unresolved, (std::vector<std::string>{"beta", "beta"}));
}

// A note created after the thread counted its total but before it read the notes is indexed too.
// Progress runs past the total (2 of 1), and the final event reports the total again (1 of 1).
TEST(OpenVault, NotesCreatedBeforeTheThreadReadsPassTheTotalUntilTheEnd) {
  TempDir vault;
  vault.write("a.md", note_text("A", "x"));
  Harness h;
  // Hold the indexing thread at its "reading" event, before it reads the notes.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The hook runs on the thread that emits the event and blocks only on the "reading" payload, so
  // the open_vault call below can return first. A shared_future is used because the lambda is
  // copied.
  h.sink().set_hook([released](std::string_view, const std::string& payload) {
    if (payload.find("\"reading\"") != std::string::npos)
      released.wait();
  });
  h.ok("open_vault", {{"path", vault.str()}});
  h.ok("create_note", {{"title", "Late"}});
  release.set_value();
  ASSERT_TRUE(h.sink().wait_for_completions(1));

  std::vector<RecordedEvent> events = h.sink().events();
  // Seven events: three phases, progress 1 and 2, complete, and indexing-complete.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[3].payload, status(true, "indexing", 1, 1));
  EXPECT_EQ(events[4].payload, status(true, "indexing", 2, 1));
  EXPECT_EQ(events[5].payload, status(false, "complete", 1, 1));
}

// Four openings of two vaults race each other in every round; whichever ends last, the stored path
// and the vault info must name the same vault.
TEST(OpenVault, OverlappingOpeningsKeepPathAndManagerTogether) {
  TempDir a;
  a.write("a.md", note_text("A", "x"));
  TempDir b;
  b.write("b.md", note_text("B", "y"));
  b.write("c.md", note_text("C", "z"));
  Harness h;
  for (int round = 0; round < 5; ++round) {
    h.clear_events();
    std::vector<std::future<dispatch::CommandResult>> calls;
    for (const std::string& path : {a.str(), b.str(), a.str(), b.str()}) {
      calls.push_back(std::async(std::launch::async, [&h, path] {
        return h.call("open_vault", {{"path", path}});
      }));
    }
    for (auto& call : calls) {
      const dispatch::CommandResult result = call.get();
      ASSERT_TRUE(result.has_value()) << result.error();
    }
    // Each of the four openings runs its indexing to its completion event, so the checks below run
    // with no indexing thread still going.
    ASSERT_TRUE(h.sink().wait_for_completions(4));

    // The path is read while holding its lock, then compared with what get_vault_info answers.
    std::string recorded = **h.state().vault_path.lock();
    Json info = h.ok("get_vault_info");
    EXPECT_EQ(info["path"], recorded);
  }
}

}  // namespace
}  // namespace tessary::testing
