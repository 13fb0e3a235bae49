/*
 * Renders the indexing status as JSON, keeps indexing progress in atomics plus a phase under its
 * mutex, polls and stops the indexing thread, and routes each changed note to the held search
 * service or, with none held, into the set of unindexed ids.
 */
#include "commands/app_state.hpp"

#include <chrono>
#include <utility>

namespace tessary::commands {

// ---- Indexing status ----

models::Json to_json(const IndexingStatus& status) {
  models::Json json = models::Json::object();
  json["isIndexing"] = status.is_indexing;
  json["phase"] = status.phase;
  json["progress"] = status.progress;
  json["total"] = status.total;
  return json;
}

void IndexingState::start(std::string_view phase, std::uint32_t total) {
  // A snapshot taken between these stores may already see the flag set while progress and total
  // still hold the previous run's values.
  is_indexing_.store(true);
  progress_.store(0);
  total_.store(total);
  std::lock_guard lock(phase_mutex_);
  phase_.assign(phase);
}

void IndexingState::set_phase(std::string_view phase) {
  std::lock_guard lock(phase_mutex_);
  phase_.assign(phase);
}

void IndexingState::finish() {
  is_indexing_.store(false);
  std::lock_guard lock(phase_mutex_);
  phase_ = "complete";
}

void IndexingState::store_progress(std::uint32_t progress) {
  progress_.store(progress);
}

IndexingStatus IndexingState::snapshot() const {
  IndexingStatus status;
  status.is_indexing = is_indexing_.load();
  {
    std::lock_guard lock(phase_mutex_);
    status.phase = phase_;
  }
  status.progress = progress_.load();
  status.total = total_.load();
  return status;
}

bool IndexingRun::running() const {
  // An invalid future means no opening has started a thread yet; the zero wait only polls, so this
  // never blocks.
  return finished.valid() &&
         finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void IndexingRun::stop() {
  if (thread.joinable()) {
    thread.request_stop();
    thread.join();
  }
}

AppState::AppState()
    : indexing(std::make_shared<IndexingState>()), graph(graph::GraphEngine::create()) {}

void index_changed_note(AppState& state, std::optional<search::SearchService>& search,
                        const models::Note& note) {
  if (search) {
    (void)search->index_note(note);
    return;
  }
  // The id waits here until complete_vault_indexing brings it into the new index; this set is a
  // leaf, taken while the caller still holds search.
  state.unindexed.lock()->insert(note.id);
}

void remove_changed_note(AppState& state, std::optional<search::SearchService>& search,
                         const std::string& id) {
  if (search) {
    (void)search->remove_note(id);
    return;
  }
  state.unindexed.lock()->insert(id);
}

}  // namespace tessary::commands
