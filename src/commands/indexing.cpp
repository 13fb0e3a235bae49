#include "commands/indexing.hpp"

#include <malloc.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <limits>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "db/schema.hpp"
#include "search/service.hpp"

namespace tessary::commands {

namespace {

void send(EventSink& events, std::string_view event, std::string payload) {
  try {
    events.emit(event, std::move(payload));
  } catch (...) {
    // A failed send is not the indexing's concern.
  }
}

void send_complete(EventSink& events) {
  send(events, kCompleteEvent, "null");
}

void write_line(const std::string& line) {
  std::cerr << line + "\n" << std::flush;
}

// Gives the memory freed by a phase of the opening back to the system. The allocator keeps
// what a thread frees in that thread's arena for its next allocations, and the phases run on
// different threads (the scan's parse workers, the indexing thread, a command worker), so
// without this each phase's peak would stay resident on top of the next one's.
void release_freed_memory() {
  malloc_trim(0);
}

// Flushes a search service that is being dropped; the failure of a flush is ignored.
void flush_quietly(search::SearchService& service) {
  (void)service.flush();
}

// What one indexing thread owns for its lifetime.
struct IndexingJob {
  std::shared_ptr<EventSink> events;
  std::filesystem::path database_file;
  std::filesystem::path index_folder;
  std::shared_ptr<IndexingState> indexing;
  std::uint32_t total = 0;
  std::function<void(std::stop_token)> before_each_note;
  std::promise<void> finished;
};

// False when the thread was asked to stop before all notes were in.
bool index_notes(search::SearchService& service, const std::vector<models::Note>& notes,
                 const IndexingJob& job, const std::stop_token& stop) {
  const std::size_t n = notes.size();
  // Nothing searches this service while it indexes, so the notes go in the order that the
  // index takes fastest; the progress counts notes as before.
  const std::vector<std::size_t> order = search::SearchService::indexing_order(notes);
  for (std::size_t i = 0; i < n; ++i) {
    if (job.before_each_note) {
      job.before_each_note(stop);
    }
    if (stop.stop_requested()) {
      return false;
    }
    (void)service.index_note_in_bulk(notes[order[i]]);  // a note that fails to index is skipped
    if (i % 10 == 0 || i == n - 1) {
      const auto done = static_cast<std::uint32_t>(
          std::min<std::size_t>(i + 1, std::numeric_limits<std::uint32_t>::max()));
      job.indexing->store_progress(done);
      send_status(*job.events, *job.indexing);
    }
  }
  return true;
}

// Everything but the completion event. A stopped run returns at its next step and leaves the
// indexing status alone: it belongs to the opening that stopped it.
void run_indexing(const IndexingJob& job, const std::stop_token& stop) {
  release_freed_memory();  // what the scan parsed and wrote
  if (stop.stop_requested()) {
    return;
  }
  job.indexing->set_phase("reading");
  send_status(*job.events, *job.indexing);

  std::vector<models::Note> notes;
  {
    auto database = db::Database::open(job.database_file);
    if (!database) {
      write_line("Failed to open database for indexing: " + database.error().message());
      job.indexing->finish();
      return;
    }
    // The notes as `get_all_notes` reads them, but for the tags and frontmatter, which the
    // index does not take.
    auto all = database->get_all_notes_for_indexing();
    if (!all) {
      write_line("Failed to read notes for indexing: " + all.error().message());
      job.indexing->finish();
      return;
    }
    notes = std::move(*all);
  }  // the connection closes before the indexing starts
  if (stop.stop_requested()) {
    return;
  }

  job.indexing->set_phase("indexing");
  job.indexing->store_progress(0);
  send_status(*job.events, *job.indexing);

  bool indexed_all = true;
  {
    auto service =
        search::SearchService::create(job.index_folder, {}, search::DamagedIndex::StartAfresh);
    if (!service) {
      write_line("Failed to create search service: " + service.error().to_string());
    } else {
      // Documents of notes the opening's scan removed go first; a failure leaves them until
      // the next opening, as a note that fails to index is skipped.
      (void)service->remove_notes_other_than(notes);
      // A stopped run's additions need no commit: the opening that stopped it indexes every
      // note again.
      indexed_all = index_notes(*service, notes, job, stop);
      if (indexed_all) {
        flush_quietly(*service);
      }
    }
  }  // the service releases the index folder before the completion event
  notes.clear();
  notes.shrink_to_fit();
  release_freed_memory();
  if (!indexed_all) {
    return;
  }

  job.indexing->set_phase("complete");
  job.indexing->store_progress(job.total);
  job.indexing->finish();
  send_status(*job.events, *job.indexing);
}

// The thread's whole life: an unexpected failure still ends the indexing and tells the
// interface, so nothing waits for a completion that never comes. Every run, stopped or not,
// ends with its completion event, sent once the index folder is free.
void indexing_thread(std::stop_token stop, IndexingJob job) {
  try {
    run_indexing(job, stop);
  } catch (const std::exception& error) {
    write_line(std::string("Indexing stopped: ") + error.what());
    job.indexing->finish();
  } catch (...) {
    job.indexing->finish();
  }
  job.finished.set_value();
  send_complete(*job.events);
}

// The latest opening's indexing run, locked, once its thread has ended: until then the index
// folder is the thread's. Waits with no lock held.
auto lock_ended_run(AppState& state) {
  for (;;) {
    std::shared_future<void> finished;
    {
      auto run = state.indexing_run.lock();
      if (!run->running()) {
        return run;
      }
      finished = run->finished;
    }
    finished.wait();
  }
}

// Brings the notes changed since the opening into the new index: each stored one indexed,
// each gone removed, then one commit. Failures are ignored, as the note change commands
// ignore theirs.
void bring_in_changes(search::SearchService& service, const vault::VaultManager& vault,
                      const std::set<std::string>& ids) {
  if (ids.empty()) {
    return;
  }
  for (const std::string& id : ids) {
    auto note = vault.db().get_note(id);
    if (!note) {
      continue;
    }
    if (*note) {
      (void)service.index_note(**note);
    } else {
      (void)service.remove_note(id);
    }
  }
  (void)service.flush();
}

std::uint32_t note_total(std::int32_t count) {
  return count < 0 ? 0 : static_cast<std::uint32_t>(count);
}

}  // namespace

std::filesystem::path data_folder(const std::string& vault_path) {
  return std::filesystem::path(vault_path) / ".corvel";
}

std::filesystem::path database_file(const std::string& vault_path) {
  return data_folder(vault_path) / "vault.db";
}

std::filesystem::path index_folder(const std::string& vault_path) {
  return data_folder(vault_path) / "search";
}

void send_status(EventSink& events, const IndexingState& indexing) {
  send(events, kStatusEvent, models::dump(to_json(indexing.snapshot())));
}

Answer<models::VaultInfo> open_vault(AppState& state, std::shared_ptr<EventSink> events,
                                     const std::string& path) {
  // One opening at a time: two scans of one vault would wait on each other's transaction.
  std::lock_guard one_opening(state.openings);
  // The slow work first, with no vault part held, while the open vault keeps answering: a
  // folder that cannot be opened or scanned leaves the open vault, its index and its status
  // as they were.
  auto manager = vault::VaultManager::create(path);
  if (!manager) {
    return tl::unexpected(manager.error().to_string());
  }
  if (auto scanned = manager->sync_with_disk(); !scanned) {
    return tl::unexpected(scanned.error().to_string());
  }
  auto info = manager->get_vault_info();
  if (!info) {
    return tl::unexpected(info.error().to_string());
  }
  info->records_rebuilt = manager->set_aside_database();

  // The previous opening's indexing thread stops before this one's starts: it may be
  // indexing this very vault, and an index folder has one writer.
  auto run = state.indexing_run.lock();
  run->stop();

  // Then the open vault closes: the path is recorded and the manager stored as one step, so
  // that of two overlapping openings the same one wins both. The commands' search service
  // belongs to the vault that was open and goes with it, flushed.
  state.indexing->finish();
  {
    std::optional<vault::VaultManager> replaced;
    std::optional<search::SearchService> stale;
    {
      auto vault_path = state.vault_path.lock();
      auto vault = state.vault.lock();
      auto search = state.search.lock();
      *vault_path = path;
      replaced = std::move(*vault);
      *vault = std::move(*manager);
      stale = std::move(*search);
      search->reset();
      state.unindexed.lock()->clear();
    }
    if (stale) {
      flush_quietly(*stale);
    }
  }  // the previous manager, its connection and its search service close here, outside the locks

  // Rebuilt records gave every note a new id; the index, keyed by the old ones, starts afresh
  // (the thread indexes every note again anyway).
  if (info->records_rebuilt) {
    std::error_code ignored;
    std::filesystem::remove_all(index_folder(path), ignored);
  }

  // The status, its event and the indexing thread.
  const std::uint32_t total = note_total(info->note_count);
  state.indexing->start("preparing", total);
  send_status(*events, *state.indexing);

  IndexingJob job{
      events, database_file(path), index_folder(path), state.indexing, total, run->before_each_note,
      {}};
  run->finished = job.finished.get_future().share();
  try {
    run->thread = std::jthread(indexing_thread, std::move(job));
  } catch (const std::system_error& error) {
    // Without a thread nothing indexes; end the indexing as a failed one so the interface
    // completes the opening.
    write_line(std::string("Failed to start indexing: ") + error.what());
    state.indexing->finish();
    send_complete(*events);
  }
  return std::move(*info);
}

Answer<void> complete_vault_indexing(AppState& state) {
  // The service is created only once the latest opening's thread has left the index folder,
  // and before the next opening can start another; the graph loads under the same hold.
  auto run = lock_ended_run(state);
  std::string path;
  {
    auto recorded = state.vault_path.lock();
    if (!recorded->has_value()) {
      return tl::unexpected(std::string(kNoVaultPath));
    }
    path = **recorded;
  }

  bool held = false;
  { held = state.search.lock()->has_value(); }
  if (!held) {
    auto created =
        search::SearchService::create(index_folder(path), {}, search::DamagedIndex::StartAfresh);
    if (!created) {
      return tl::unexpected(created.error().to_string());
    }
    std::optional<search::SearchService> replaced;
    {
      // Store the service only while the recorded path still names its vault: an opening of
      // another vault that recorded its path meanwhile must not inherit this one's index.
      // The vault part is held from bringing in the notes changed meanwhile until the service
      // is stored, so no change falls between the two.
      auto recorded = state.vault_path.lock();
      if (*recorded == path) {
        auto vault = state.vault.lock();
        auto search = state.search.lock();
        auto unindexed = state.unindexed.lock();
        if (vault->has_value()) {
          bring_in_changes(*created, **vault, *unindexed);
        }
        unindexed->clear();
        replaced = std::move(*search);
        *search = std::move(*created);
        // On the service's own thread, beside the graph's loading below.
        (*search)->warm_up();
      }
    }
  }

  {
    auto vault = state.vault.lock();
    if (!vault->has_value()) {
      return tl::unexpected(std::string(kVaultNotOpened));
    }
    auto graph = state.graph.write();
    auto loaded = graph->load_from_db((*vault)->db());
    if (!loaded) {
      return tl::unexpected(loaded.error().message());
    }
  }
  release_freed_memory();  // the rows the graph was loaded from, once no lock is held
  return {};
}

IndexingStatus get_indexing_status(AppState& state) {
  return state.indexing->snapshot();
}

}  // namespace tessary::commands
