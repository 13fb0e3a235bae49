// The files, the note database, the graph and the search index stay in step through
// tessary-bridge, tried as a user would on real temporary vaults: folders renamed and moved
// with notes inside, notes created, retitled and deleted while others link to them, search
// right after the indexing, notes written while a large vault is still indexing, and an
// index damaged between two runs. After each, a reopening of the vault changes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bridge_process.hpp"
#include "commands/command_harness.hpp"
#include "vault_generator.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Json ok(const BridgeProcess& bridge, const std::string& command,
        const Json& args = Json::object()) {
  const Reply reply = bridge.post(command, args);
  EXPECT_TRUE(reply.ok()) << command << " " << models::dump(args) << ": " << reply.error();
  return reply.ok() ? reply.json() : Json();
}

// Opens the vault, waits for its indexing and completes it, as the interface does.
void open_and_complete(const BridgeProcess& bridge, const fs::path& vault) {
  ok(bridge, "open_vault", {{"path", vault.string()}});
  ASSERT_TRUE(wait_for_indexing(bridge));
  ok(bridge, "complete_vault_indexing");
}

// SQL on the vault's note database from outside the bridge.
void run_sql(const fs::path& vault, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((vault / ".corvel" / "vault.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Notes by title: their paths, backlinks and outlinks (by title), unresolved targets
// (lowered, as a scan stores them), and the graph's edges by title.
Json link_state(const BridgeProcess& bridge) {
  auto sorted = [](Json list) {
    std::sort(list.begin(), list.end());
    return list;
  };
  std::map<std::string, std::string> titles;
  const Json notes = ok(bridge, "list_notes");
  for (const Json& note : notes)
    titles[note["id"]] = note["title"];
  Json state = Json::object();
  for (const Json& note : notes) {
    Json backlinks = Json::array(), outlinks = Json::array();
    for (const Json& source : ok(bridge, "get_backlinks", {{"noteId", note["id"]}}))
      backlinks.push_back(source["title"]);
    for (const Json& target : ok(bridge, "get_outlinks", {{"noteId", note["id"]}}))
      outlinks.push_back(target["title"]);
    state["notes"][note["title"].get<std::string>()] = {{"path", note["filePath"]},
                                                        {"backlinks", sorted(backlinks)},
                                                        {"outlinks", sorted(outlinks)}};
  }
  Json unresolved = Json::array();
  for (const Json& link : ok(bridge, "get_unresolved_links")) {
    std::string target = link["targetTitle"];
    std::transform(target.begin(), target.end(), target.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    unresolved.push_back(Json::array({titles[link["sourceId"]], target}));
  }
  state["unresolved"] = sorted(unresolved);
  Json edges = Json::array();
  const Json graph = ok(bridge, "get_graph_data");
  for (const Json& edge : graph["edges"])
    edges.push_back(Json::array({titles[edge["source"]], titles[edge["target"]]}));
  state["graph"] = sorted(edges);
  return state;
}

std::size_t hits(const BridgeProcess& bridge, const std::string& query) {
  return ok(bridge, "search_notes", {{"query", query}}).size();
}

class StoresInStep : public ::testing::Test {
 protected:
  TempDir vault_;
  BridgeProcess bridge_;
};

TEST_F(StoresInStep, FolderMovesKeepTheirNotes) {
  vault_.write("projects/deep/plan.md", note_text("Plan", "plan words, see [[Notes]]"));
  vault_.write("projects/notes.md", note_text("Notes", "notes words"));
  vault_.write("projects-old/keep.md", note_text("Keep", "keep words"));
  vault_.write("index.md", note_text("Index", "[[Plan]] and [[Notes]]"));
  fs::create_directories(vault_.path() / "archive");
  open_and_complete(bridge_, vault_.path());

  EXPECT_EQ(ok(bridge_, "rename_folder", {{"oldPath", "projects"}, {"newName", "work"}}), "work");
  EXPECT_EQ(ok(bridge_, "move_folder", {{"sourcePath", "work/deep"}, {"destFolder", "archive"}}),
            "archive/deep");
  const Json state = link_state(bridge_);
  EXPECT_EQ(state["notes"]["Plan"]["path"], "archive/deep/plan.md");
  EXPECT_EQ(state["notes"]["Notes"]["path"], "work/notes.md");
  EXPECT_EQ(state["notes"]["Keep"]["path"], "projects-old/keep.md");
  EXPECT_EQ(state["notes"]["Notes"]["backlinks"], Json::array({"Index", "Plan"}));

  for (const Json& note : ok(bridge_, "list_notes")) {
    const Json saved =
        ok(bridge_, "update_note",
           {{"id", note["id"]}, {"content", note_text(note["title"], "saved again")}});
    EXPECT_EQ(saved["filePath"], note["filePath"]);
    EXPECT_TRUE(fs::exists(vault_.path() / note["filePath"].get<std::string>()));
  }
  const Json quick = ok(bridge_, "quick_open", {{"query", "Plan"}});
  ASSERT_EQ(quick.size(), 1u);
  EXPECT_EQ(quick[0]["snippet"], "archive/deep/plan.md");

  const Json before = link_state(bridge_);
  open_and_complete(bridge_, vault_.path());
  EXPECT_EQ(ok(bridge_, "list_notes").size(), 4u);  // each note once
  EXPECT_EQ(link_state(bridge_), before);
}

TEST_F(StoresInStep, AFolderWhoseDatabaseStepFailsStaysWhereItWas) {
  vault_.write("old/note.md", note_text("Note", "text"));
  open_and_complete(bridge_, vault_.path());
  run_sql(vault_.path(),
          "CREATE TRIGGER refuse BEFORE UPDATE OF file_path ON notes "
          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  const Reply refused = bridge_.post("rename_folder", {{"oldPath", "old"}, {"newName", "new"}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.error(), "Database error: refused by the test");
  EXPECT_TRUE(fs::exists(vault_.path() / "old" / "note.md"));
  EXPECT_FALSE(fs::exists(vault_.path() / "new"));
  run_sql(vault_.path(), "DROP TRIGGER refuse");
  const Json note = ok(bridge_, "list_notes")[0];
  EXPECT_EQ(note["filePath"], "old/note.md");
  ok(bridge_, "update_note", {{"id", note["id"]}, {"content", "# Note\n\nkept\n"}});
}

TEST_F(StoresInStep, LinksFollowCreatedRetitledAndDeletedNotes) {
  vault_.write("a.md", note_text("A", "[[B]] [[Missing Note]] [[Cee]]"));
  vault_.write("b.md", note_text("B", "bee"));
  vault_.write("c.md", note_text("C", "[[B]]"));
  open_and_complete(bridge_, vault_.path());
  const auto expect_as_reopened = [&](const char* step) {
    const Json now = link_state(bridge_);
    open_and_complete(bridge_, vault_.path());
    EXPECT_EQ(link_state(bridge_), now) << step;
    return now;
  };

  ok(bridge_, "create_note", {{"title", "Missing Note"}});
  Json state = expect_as_reopened("create");
  EXPECT_EQ(state["notes"]["Missing Note"]["backlinks"], Json::array({"A"}));

  const Json b = ok(bridge_, "get_note_by_title", {{"title", "B"}});
  ok(bridge_, "update_note", {{"id", b["id"]}, {"content", "# Cee\n\nretitled\n"}});
  state = expect_as_reopened("retitle");
  // [[Cee]] names it by its title, [[B]] by its path.
  EXPECT_EQ(state["notes"]["Cee"]["backlinks"], Json::array({"A", "C"}));

  ok(bridge_, "delete_note", {{"id", b["id"]}});
  state = expect_as_reopened("delete");
  EXPECT_EQ(state["notes"]["A"]["outlinks"], Json::array({"Missing Note"}));
  EXPECT_EQ(state["unresolved"], Json::parse(R"([["A","b"],["A","cee"],["C","b"]])"));
}

// Nothing but the search index's commit timer makes the new note searchable; the timer's delay
// is its own tests' to check, the bound here only guards against a hang.
TEST_F(StoresInStep, ANoteCreatedAfterIndexingIsFoundOnceTheTimerCommits) {
  vault_.write("first.md", note_text("First", "first words"));
  open_and_complete(bridge_, vault_.path());
  const auto start = Clock::now();
  ok(bridge_, "create_note",
     {{"title", "Quasar Notes"}, {"content", "# Quasar Notes\n\nxylophonic\n"}});
  bool found = false;
  while (!found && Clock::now() - start < std::chrono::seconds(120)) {
    found = hits(bridge_, "xylophonic") == 1 &&
            ok(bridge_, "quick_open", {{"query", "Quasar"}}).size() == 1;
    if (!found)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(found) << "not found within 120 s";
}

TEST_F(StoresInStep, NotesWrittenWhileALargeVaultIndexesAreFound) {
  // The writes must land while the opening's indexing still runs. A machine that indexed the
  // vault before them gets a vault twice as large, until one is still indexing: how fast the
  // machine is decides the size, never the outcome.
  std::size_t notes = env_count("TESSARY_STEP_NOTES", 3000);
  for (int attempt = 0; attempt < 5; ++attempt, notes *= 2) {
    const fs::path folder = vault_.path() / ("vault-" + std::to_string(attempt));
    bench::generate_vault(folder, notes);
    ok(bridge_, "open_vault", {{"path", folder.string()}});
    const Json first = ok(bridge_, "list_notes")[0];
    ok(bridge_, "update_note",
       {{"id", first["id"]}, {"content", note_text(first["title"], "zanzibarite")}});
    ok(bridge_, "create_note",
       {{"title", "Written Early"}, {"content", "# Written Early\n\nquokkaesque\n"}});
    const bool written_while_indexing =
        ok(bridge_, "get_indexing_status")["isIndexing"].get<bool>();
    ASSERT_TRUE(wait_for_indexing(bridge_));
    ok(bridge_, "complete_vault_indexing");
    EXPECT_EQ(hits(bridge_, "zanzibarite"), 1u);
    EXPECT_EQ(hits(bridge_, "quokkaesque"), 1u);
    if (written_while_indexing)
      return;
  }
  FAIL() << "every vault indexed before the writes; the test proves nothing";
}

TEST_F(StoresInStep, ADamagedIndexIsRebuiltAtTheNextOpening) {
  vault_.write("first.md", note_text("First", "recoverable words"));
  {
    BridgeProcess earlier;
    open_and_complete(earlier, vault_.path());
    ASSERT_EQ(hits(earlier, "recoverable"), 1u);
  }
  const fs::path index = vault_.path() / ".corvel" / "search";
  for (const char* name : {"index.sqlite3-wal", "index.sqlite3-shm"})
    fs::remove(index / name);
  std::ofstream(index / "index.sqlite3", std::ios::trunc) << std::string(8192, 'x');

  open_and_complete(bridge_, vault_.path());
  EXPECT_EQ(hits(bridge_, "recoverable"), 1u);
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(index))
    kept |= entry.path().filename().string().starts_with("index.sqlite3.damaged-");
  EXPECT_TRUE(kept) << "the damaged index was not kept";
}

}  // namespace
}  // namespace tessary::testing
