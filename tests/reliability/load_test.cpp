// Many clients at once through tessary-bridge, mixing reads and writes for a bounded time on
// a generated vault: every request is answered (none left hanging, so no deadlock), every
// answer is a success (each client deletes and moves only what it created, so no failure is
// an expected one), the note count adds up afterwards, and the bridge's resident memory after
// the run stays within a margin of what it was after a warm-up round of the same mix.
//
// Bounds: TESSARY_LOAD_NOTES notes (default 1000; 10000 by hand), TESSARY_LOAD_CLIENTS
// clients (default 8) and TESSARY_LOAD_SECONDS seconds of load (default 4).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridge_process.hpp"
#include "commands/command_harness.hpp"
#include "vault_generator.hpp"

namespace tessary::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A client's tally of one run.
struct Tally {
  std::size_t requests = 0;
  std::size_t created = 0;
  std::size_t deleted = 0;
  std::map<std::string, std::size_t> failures;  // "<command>: <status> <body>" -> count
};

class LoadClient {
 public:
  LoadClient(const BridgeProcess& bridge, const std::vector<std::string>& ids, unsigned seed)
      : bridge_(bridge), ids_(ids), random_(seed), seed_(seed) {}

  // At least kLeastSteps steps, however slow the machine, so that every client's mix meets
  // every other's; then more until `duration` has passed.
  static constexpr int kLeastSteps = 10;
  void run_for(Clock::duration duration, Tally& tally) {
    const auto deadline = Clock::now() + duration;
    for (int done = 0; done < kLeastSteps || Clock::now() < deadline; ++done)
      step(tally);
    // Leave nothing of this client behind but what the tally counts.
    while (!mine_.empty())
      remove_one(tally);
  }

 private:
  void call(const std::string& command, const Json& args, Tally& tally, Json* result = nullptr) {
    ++tally.requests;
    const Reply reply = bridge_.post(command, args, std::chrono::seconds(60));
    if (!reply.ok()) {
      const std::string body = reply.body.substr(0, 120);
      ++tally.failures[command + ": " + std::to_string(reply.status) + " " + body];
      return;
    }
    if (result != nullptr)
      *result = reply.json();
  }

  const std::string& any_id() { return ids_[random_() % ids_.size()]; }

  void remove_one(Tally& tally) {
    Json ignored;
    call("delete_note", {{"id", mine_.back()}}, tally, &ignored);
    mine_.pop_back();
    ++tally.deleted;
  }

  void step(Tally& tally) {
    static const char* const kWords[] = {"note", "alpha", "project", "meeting", "idea", "plan"};
    const unsigned pick = random_() % 100;
    if (pick < 25) {
      call("get_note", {{"id", any_id()}}, tally);
    } else if (pick < 40) {
      call("search_notes", {{"query", kWords[random_() % 6]}, {"limit", 20}}, tally);
    } else if (pick < 50) {
      call("quick_open", {{"query", kWords[random_() % 6]}, {"limit", 10}}, tally);
    } else if (pick < 58) {
      call("get_backlinks", {{"noteId", any_id()}}, tally);
    } else if (pick < 64) {
      call("get_neighbors", {{"noteId", any_id()}}, tally);
    } else if (pick < 67) {
      call("get_vault_info", Json::object(), tally);
    } else if (pick < 69) {
      call("get_file_tree", Json::object(), tally);
    } else if (pick < 70) {
      call("get_graph_statistics", Json::object(), tally);
    } else if (pick < 82) {
      const std::string title = "Load " + std::to_string(seed_) + " " + std::to_string(++serial_);
      Json created;
      call("create_note", {{"title", title}, {"content", "# " + title + "\n\nsee [[Note 3]]\n"}},
           tally, &created);
      if (created.is_object()) {
        mine_.push_back(created["id"].get<std::string>());
        ++tally.created;
      }
    } else if (pick < 94) {
      if (mine_.empty())
        return;
      const std::string& id = mine_[random_() % mine_.size()];
      call("update_note",
           {{"id", id}, {"content", "# Load " + id + "\n\nidea " + std::to_string(serial_) + "\n"}},
           tally);
    } else if (!mine_.empty()) {
      remove_one(tally);
    }
  }

  const BridgeProcess& bridge_;
  const std::vector<std::string>& ids_;
  std::mt19937 random_;
  unsigned seed_;
  unsigned serial_ = 0;
  std::vector<std::string> mine_;
};

TEST(Load, ManyClientsMixingReadsAndWrites) {
  const std::size_t notes = env_count("TESSARY_LOAD_NOTES", 1000);
  const std::size_t clients = env_count("TESSARY_LOAD_CLIENTS", 8);
  const auto duration = std::chrono::seconds(env_count("TESSARY_LOAD_SECONDS", 4));
  TempDir vault;
  bench::generate_vault(vault.path(), notes);

  BridgeProcess bridge;
  ASSERT_TRUE(bridge.post("open_vault", {{"path", vault.str()}}).ok());
  ASSERT_TRUE(wait_for_indexing(bridge));
  ASSERT_TRUE(bridge.post("complete_vault_indexing", Json::object()).ok());
  const Reply listed = bridge.post("list_notes", Json::object());
  ASSERT_TRUE(listed.ok());
  std::vector<std::string> ids;
  for (const Json& note : listed.json())
    ids.push_back(note["id"].get<std::string>());
  ASSERT_EQ(ids.size(), notes);

  auto round = [&](Clock::duration length, unsigned seed_base) {
    std::vector<Tally> tallies(clients);
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        LoadClient client(bridge, ids, seed_base + static_cast<unsigned>(c));
        client.run_for(length, tallies[c]);
      });
    }
    for (auto& thread : threads)
      thread.join();
    Tally total;
    for (const Tally& tally : tallies) {
      total.requests += tally.requests;
      total.created += tally.created;
      total.deleted += tally.deleted;
      for (const auto& [failure, count] : tally.failures)
        total.failures[failure] += count;
    }
    return total;
  };

  const Tally warm_up = round(duration / 4, 1000);
  EXPECT_TRUE(warm_up.failures.empty());
  const std::size_t rss_before = bridge.rss_kib();
  const Tally run = round(duration, 2000);
  const std::size_t rss_after = bridge.rss_kib();

  for (const auto& [failure, count] : run.failures)
    ADD_FAILURE() << count << " x " << failure;
  EXPECT_GT(run.requests, clients);
  EXPECT_EQ(run.created, run.deleted);
  const Reply info = bridge.post("get_vault_info", Json::object());
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.json()["noteCount"].get<std::size_t>(), notes);

  // Memory: the caches settled in the warm-up; the run may add a little, not a leak's worth.
  std::printf("load: %zu requests from %zu clients; RSS %zu KiB before, %zu KiB after\n",
              run.requests, clients, rss_before, rss_after);
  EXPECT_LE(rss_after, rss_before + rss_before / 2 + 64 * 1024);
  EXPECT_EQ(bridge.stop(), 0);
}

}  // namespace
}  // namespace tessary::testing
