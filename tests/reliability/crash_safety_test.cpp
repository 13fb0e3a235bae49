// tessary-bridge killed with SIGKILL at random points: while "open_vault" scans a large
// vault, while the background indexing runs, and during a burst of "update_note" from several
// clients. After every kill the bridge is started again and reopens the vault: the note
// database passes `PRAGMA integrity_check`, so does every SQLite file of the search index,
// every note file holds exactly one of the versions written to it (never a truncated mix),
// every note is found again, and the search index opens (or is rebuilt) and answers.
//
// Bounds: TESSARY_CRASH_NOTES notes (default 2000) and TESSARY_CRASH_ROUNDS kills in each
// of the three phases (default 2); raise them to run longer by hand. The kill points and the
// updates' texts come from one seed, printed at the start and with every failure; set
// TESSARY_CRASH_SEED to it to run the same schedule again (the kills land where the machine's
// timing puts those delays).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge_process.hpp"
#include "commands/command_harness.hpp"
#include "vault_generator.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// "ok", or what the check found.
std::string integrity_of(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    result = std::string("cannot open: ") + sqlite3_errmsg(db);
  } else {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
      result = std::string("cannot check: ") + sqlite3_errmsg(db);
    }
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      if (!result.empty())
        result += "; ";
      result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

bool is_sqlite_file(const fs::path& file) {
  return read_file(file).rfind(std::string("SQLite format 3\0", 16), 0) == 0;
}

class CrashSafety : public ::testing::Test {
 protected:
  CrashSafety()
      : notes_(env_count("TESSARY_CRASH_NOTES", 2000)),
        seed_(static_cast<unsigned>(env_count("TESSARY_CRASH_SEED", std::random_device{}()))),
        random_(seed_) {
    std::cout << "crash schedule seed " << seed_ << " (TESSARY_CRASH_SEED=" << seed_
              << " replays it)" << std::endl;
    bench::generate_vault(vault_.path(), notes_);
    for (std::size_t i = 0; i < notes_; ++i) {
      bench::GeneratedNote note = bench::generated_note(i, notes_);
      versions_[note.relative_path].insert(std::move(note.content));
    }
  }

  // Reopens the vault in a new bridge and checks everything a kill must not have harmed.
  // Returns how long the opening took.
  Clock::duration verify(const std::string& after) {
    SCOPED_TRACE("after a kill " + after);
    BridgeProcess bridge;
    const auto start = Clock::now();
    const Reply opened = bridge.post("open_vault", {{"path", vault_.str()}});
    const auto took = Clock::now() - start;
    EXPECT_TRUE(opened.ok()) << opened.status << " " << opened.body;
    EXPECT_TRUE(wait_for_indexing(bridge)) << "indexing did not finish";
    const Reply completed = bridge.post("complete_vault_indexing", Json::object());
    EXPECT_TRUE(completed.ok()) << completed.body;

    const Reply listed = bridge.post("list_notes", Json::object());
    EXPECT_TRUE(listed.ok()) << listed.body;
    std::set<std::string> found;
    if (listed.ok()) {
      for (const Json& note : listed.json())
        found.insert(note["filePath"].get<std::string>());
    }
    std::size_t missing = 0;
    for (const auto& [path, contents] : versions_) {
      if (!found.contains(path) && ++missing <= 5)
        ADD_FAILURE() << "not found again: " << path;
      const std::string on_disk = read_file(vault_.path() / path);
      if (!contents.contains(on_disk))
        ADD_FAILURE() << path << " holds none of its versions (" << on_disk.size() << " bytes)";
    }
    EXPECT_EQ(missing, 0u);
    // No stray note file: a temporary file left by a kill is hidden, so no scan reads it.
    for (const auto& entry : fs::recursive_directory_iterator(vault_.path())) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.front() != '.' && entry.path().extension() == ".md" &&
          entry.path().string().find("/.") == std::string::npos) {
        EXPECT_TRUE(versions_.contains(fs::relative(entry.path(), vault_.path()).string()))
            << entry.path();
      }
    }
    const Reply searched = bridge.post("search_notes", {{"query", "note"}, {"limit", 5}});
    EXPECT_TRUE(searched.ok()) << searched.body;
    EXPECT_EQ(bridge.stop(), 0);

    const fs::path data = vault_.path() / ".corvel";
    EXPECT_EQ(integrity_of(data / "vault.db"), "ok");
    for (const auto& entry : fs::recursive_directory_iterator(data / "search")) {
      if (entry.is_regular_file() && is_sqlite_file(entry.path())) {
        EXPECT_EQ(integrity_of(entry.path()), "ok") << entry.path();
      }
    }
    return took;
  }

  std::chrono::milliseconds random_delay(Clock::duration bound) {
    const auto most = std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(bound).count());
    return std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(0, most)(random_));
  }

  TempDir vault_;
  const std::size_t notes_;
  const unsigned seed_;
  std::mt19937 random_;
  std::mutex versions_mutex_;
  std::map<std::string, std::set<std::string>> versions_;
};

TEST_F(CrashSafety, KillsDuringOpeningIndexingAndUpdatesLoseNothing) {
  SCOPED_TRACE("TESSARY_CRASH_SEED=" + std::to_string(seed_));
  const std::size_t rounds = env_count("TESSARY_CRASH_ROUNDS", 2);
  // The first opening scans every file; later ones find them stored. Both are bounds for
  // the kill points of the opening.
  const Clock::duration first_open = verify("that never happened");
  const Clock::duration open_bound = std::max(first_open, verify("that never happened"));

  for (std::size_t round = 0; round < rounds; ++round) {
    // During "open_vault": a database file freshly removed makes the scan write every row.
    if (round % 2 == 0)
      fs::remove_all(vault_.path() / ".corvel");
    {
      BridgeProcess bridge;
      std::thread opener([&] { bridge.post("open_vault", {{"path", vault_.str()}}); });
      std::this_thread::sleep_for(random_delay(first_open));
      bridge.kill_now();
      opener.join();
    }
    verify("during open_vault, round " + std::to_string(round));

    // During the background indexing.
    {
      BridgeProcess bridge;
      ASSERT_TRUE(bridge.post("open_vault", {{"path", vault_.str()}}).ok());
      std::this_thread::sleep_for(random_delay(open_bound));
      bridge.kill_now();
    }
    verify("during indexing, round " + std::to_string(round));

    // During a burst of updates from several clients, of texts large enough that a write
    // takes a while.
    {
      BridgeProcess bridge;
      ASSERT_TRUE(bridge.post("open_vault", {{"path", vault_.str()}}).ok());
      const Reply listed = bridge.post("list_notes", Json::object());
      ASSERT_TRUE(listed.ok());
      std::vector<std::pair<std::string, std::string>> notes;  // id, path
      for (const Json& note : listed.json())
        notes.emplace_back(note["id"].get<std::string>(), note["filePath"].get<std::string>());
      std::atomic<bool> stop{false};
      std::vector<std::thread> writers;
      for (unsigned w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
          std::mt19937 local(static_cast<unsigned>(seed_ + round * 100 + w));
          for (unsigned n = 0; !stop; ++n) {
            const auto& [id, path] = notes[local() % notes.size()];
            std::string content =
                "# Rewritten " + std::to_string(w) + "-" + std::to_string(n) + "\n\n";
            content += std::string(1000 + local() % 200000, static_cast<char>('a' + w));
            content += "\n[[Note 1]] end\n";
            {
              std::lock_guard lock(versions_mutex_);
              versions_[path].insert(content);
            }
            if (bridge
                    .post("update_note", {{"id", id}, {"content", content}},
                          std::chrono::seconds(10))
                    .status == 0)
              return;
          }
        });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100) +
                                  random_delay(std::chrono::milliseconds(500)));
      bridge.kill_now();
      stop = true;
      for (auto& writer : writers)
        writer.join();
    }
    verify("during updates, round " + std::to_string(round));
    if (HasFailure())
      return;
  }
}

}  // namespace
}  // namespace tessary::testing
