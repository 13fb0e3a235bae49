// The command layer's shared state: `AppState`, the indexing progress it holds, and the
// answer type of every command body.
//
// `AppState` is created once at start-up and lives as long as the process; every command body
// reaches it from a worker thread of the task runtime. Each of its parts is guarded on its own
// (see the table on `AppState`). A body that holds several parts at once takes them in the
// order vault, graph, search and keeps them until it answers; the vault-path part is a leaf
// taken only alone or innermost. `IndexingState` is shared by reference count with every
// indexing thread; its phase lock is the innermost lock of all.
//
// Every body answers its value or an error text (`Answer<T>`); the dispatcher turns the value
// into JSON after the body has released its locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tl/expected.hpp>

#include "commands/guarded.hpp"
#include "graph/engine.hpp"
#include "models/json.hpp"
#include "models/note.hpp"
#include "search/service.hpp"
#include "vault/manager.hpp"

namespace tessary::commands {

// A command's result: its value, or the error text the interface sees.
template <typename T>
using Answer = tl::expected<T, std::string>;

inline constexpr std::string_view kVaultNotOpened = "Vault not opened";
inline constexpr std::string_view kSearchNotInitialized = "Search service not initialized";
inline constexpr std::string_view kNoVaultPath = "No vault path set";

// A copy of the four indexing values, taken field by field.
struct IndexingStatus {
  bool is_indexing = false;
  std::string phase;
  std::uint32_t progress = 0;
  std::uint32_t total = 0;

  bool operator==(const IndexingStatus&) const = default;
};

// {"isIndexing","phase","progress","total"}.
models::Json to_json(const IndexingStatus& status);

// The progress of the background indexing. Thread-safe: the counters and the running flag are
// sequentially consistent atomics written without a lock; the phase text is under its own
// mutex, held only while the text is replaced or copied. A snapshot is therefore consistent
// field by field, not as a whole.
class IndexingState {
 public:
  IndexingState() = default;
  IndexingState(const IndexingState&) = delete;
  IndexingState& operator=(const IndexingState&) = delete;

  // Running flag true, progress 0, total `total`, in that order; then the phase.
  void start(std::string_view phase, std::uint32_t total);
  // Replaces the phase; counters and flag untouched.
  void set_phase(std::string_view phase);
  // Running flag false, then phase "complete"; progress and total keep their values.
  void finish();
  // The indexing thread's own progress stores.
  void store_progress(std::uint32_t progress);
  IndexingStatus snapshot() const;

 private:
  mutable std::mutex phase_mutex_;
  std::string phase_ = "idle";
  std::atomic<std::uint32_t> progress_{0};
  std::atomic<std::uint32_t> total_{0};
  std::atomic<bool> is_indexing_{false};
};

// The indexing thread of the latest successful opening. The thread stops at its next note or
// phase when asked to (the next opening asks, then joins it); a stopped thread leaves the
// indexing status to the opening that stopped it and sends only its completion event.
struct IndexingRun {
  std::jthread thread;
  // Ready once the thread has released the index folder; invalid before the first opening.
  std::shared_future<void> finished;
  // Run before each note is indexed, with the thread's stop token; empty in the application.
  // A seam for tests that need an indexing that is still running. Each opening's thread takes
  // the step set when it starts.
  std::function<void(std::stop_token)> before_each_note;

  bool running() const;
  // Asks the thread to stop and waits for it; nothing when no thread runs.
  void stop();
};

// The application state.
//
// | part         | holds                                  | guard              | at start |
// |--------------|----------------------------------------|--------------------|----------|
// | indexing     | the shared IndexingState               | its own fields     | "idle"   |
// | vault        | the open vault's VaultManager, if any  | mutex              | absent   |
// | graph        | the GraphEngine                        | reader-writer lock | empty    |
// | search       | the commands' SearchService, if any    | mutex              | absent   |
// | vault_path   | the path of the last successful open   | mutex              | absent   |
// | unindexed    | ids of notes changed while no search   | mutex              | empty    |
// |              | service was held                       |                    |          |
// | openings     | nothing: held for a whole "open_vault" | mutex              |          |
// | indexing_run | the latest opening's indexing thread   | mutex              | none     |
//
// `indexing` is never replaced, so every indexing thread of the process reports into it.
// `unindexed` is a leaf, taken innermost: a note changed while the vault is still indexing
// may be missed by the indexing thread, so "complete_vault_indexing" brings these notes into
// the new index before it stores the service.
//
// `openings` runs one opening at a time, so no opening's scan waits on another's transaction.
// `indexing_run` comes before every other part: an opening stops and joins the thread of the
// one before under it, and "complete_vault_indexing" creates its search service under it once
// that thread has ended, so the index folder always has one writer of this instance at most.
struct AppState {
  AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The state with the values at start, as the start-up sequence makes it once.
  static std::unique_ptr<AppState> create() { return std::make_unique<AppState>(); }

  const std::shared_ptr<IndexingState> indexing;
  Guarded<std::optional<vault::VaultManager>> vault;
  SharedGuarded<graph::GraphEngine> graph;
  Guarded<std::optional<search::SearchService>> search;
  Guarded<std::optional<std::string>> vault_path;
  Guarded<std::set<std::string>> unindexed;
  std::mutex openings;
  // Last, so that it is destroyed first: its thread is stopped and joined.
  Guarded<IndexingRun> indexing_run;
};

// The note's document in the commands' search service, or, with no service held, its id
// recorded in `state.unindexed`. Index failures are ignored. REQUIRES: `search` is the held
// search part of `state`.
void index_changed_note(AppState& state, std::optional<search::SearchService>& search,
                        const models::Note& note);
// The same for a deleted note: its document removed, or its id recorded.
void remove_changed_note(AppState& state, std::optional<search::SearchService>& search,
                         const std::string& id);

}  // namespace tessary::commands
