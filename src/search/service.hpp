// SearchService: the full-text index of one vault's notes in an index folder, kept in an
// SQLite database with an FTS5 table, plus ranked search with snippets and quick open.
//
// Ownership: the service owns the index's writer connection and the folder's writer lock
// file, both released when the service is destroyed; at most one service per folder exists
// at a time, in this process or any other. Additions are collected in an open transaction and
// committed in batches (see `index_note`); searches see the last commit only. A timer thread
// of the service commits additions that have waited 5 seconds with nothing else committing
// them; it stops with the service.
//
// Thread-safety: every operation may be called from any thread. Writes are serialised by the
// writer mutex (then the last-commit mutex, in that order); searches take neither and run on
// reader connections of their own, beside a writer.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "models/note.hpp"
#include "search/error.hpp"
#include "search/result.hpp"

namespace tessary::search {

// How a field of the index is indexed. Every field is stored.
enum class FieldKind {
  Exact,  // one term: the whole value, neither split nor lower-cased
  Text,   // split into words by the analyzer, with positions (phrases) and norms (BM25)
};

struct SchemaField {
  std::string name;
  FieldKind kind = FieldKind::Text;

  bool operator==(const SchemaField&) const = default;
};

struct Schema {
  std::vector<SchemaField> fields;

  // The position of the named field, if the schema has it.
  std::optional<std::size_t> field(std::string_view name) const;
  bool operator==(const Schema&) const = default;
};

// What `SearchService::create` does with a folder whose index cannot be opened.
enum class DamagedIndex {
  Refuse,       // fail with SearchError::Engine
  StartAfresh,  // move the index files aside (kept, named with the time) and create a new one
};

class SearchService {
 public:
  // The monotonic clock the commit policy and its timer read; tests pass their own. The timer
  // thread calls it too, so it must be safe to call from any thread.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Opens the index in `folder`, or creates the folder (with its parents) and a new index
  // when the folder does not exist, then takes the folder's writer lock. Fails with
  // SearchError::Engine when the folder exists but holds no readable index (unless `damaged`
  // says to start afresh, which one line on standard error reports), or when another service
  // holds the lock. A default `clock` is std::chrono::steady_clock.
  static tl::expected<SearchService, SearchError> create(
      const std::filesystem::path& folder, Clock clock = {},
      DamagedIndex damaged = DamagedIndex::Refuse);

  // The four stored fields, in order: "id" (exact), "title", "content" (text),
  // "file_path" (exact).
  static Schema build_schema();

  // The positions of `notes` in the order in which indexing them costs least: documents in
  // ascending rowid order extend the engine's pending segment, while a rowid below the last
  // one written makes it start another. The index holds the same documents in any order.
  static std::vector<std::size_t> indexing_order(const std::vector<models::Note>& notes);

  SearchService(SearchService&&) noexcept;
  SearchService& operator=(SearchService&&) noexcept;
  ~SearchService();

  // Replaces the note's document (by id). Commits when this is at least the 100th addition
  // since the last commit, or when 5 whole seconds or more have passed since it; otherwise
  // the timer commits it 5 seconds after the first addition still uncommitted, at the latest.
  tl::expected<void, SearchError> index_note(const models::Note& note);
  // Replaces the note's document as `index_note` does, but commits only every 5,000th pending
  // addition and never from the timer (`flush` commits the rest): for a service that nothing
  // searches while it fills, the opening's indexing. Each commit flushes the engine's pending
  // terms into a segment of their own, and merging those segments was most of the cost of
  // indexing a vault a hundred notes at a time.
  tl::expected<void, SearchError> index_note_in_bulk(const models::Note& note);
  // Removes the document of every note whose id is not among `notes`, and commits at once
  // when it removed any (pending additions included): an index kept across openings still
  // holds the documents of notes that are gone since.
  tl::expected<void, SearchError> remove_notes_other_than(const std::vector<models::Note>& notes);
  // Removes the note's document and commits at once, pending additions included. An id
  // without a document still commits and succeeds.
  tl::expected<void, SearchError> remove_note(std::string_view note_id);
  // Commits the pending additions; does nothing when there are none.
  tl::expected<void, SearchError> flush();

  // Has the service's own thread open a reader and load what a first search would otherwise
  // read on first use, so that the first search costs what the next ones do; returns at once.
  // A search that comes meanwhile opens a reader of its own, as it would without this.
  void warm_up();

  // Words are sought in title and content; best `limit` hits by BM25, each with a snippet of
  // its content around the first query word.
  tl::expected<std::vector<NoteSearchResult>, SearchError> search(std::string_view query,
                                                                  std::size_t limit) const;
  // Titles only, the last word as a prefix (the text followed by "*" unless it already holds
  // one; the plain text when that does not parse); the snippet is the stored file path.
  tl::expected<std::vector<NoteSearchResult>, SearchError> quick_search(std::string_view query,
                                                                        std::size_t limit) const;

 private:
  struct State;
  explicit SearchService(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace tessary::search
