/*
 * Both search commands lock the state's search part, answer kSearchNotInitialized when it holds no
 * service, and pass any SearchError from the service on as its display text through answer.
 */
#include "commands/search.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tessary::commands {

namespace {

Answer<std::vector<search::NoteSearchResult>> answer(
    tl::expected<std::vector<search::NoteSearchResult>, search::SearchError> found) {
  if (!found) {
    return tl::unexpected(found.error().to_string());
  }
  return std::move(*found);
}

}  // namespace

Answer<std::vector<search::NoteSearchResult>> search_notes(AppState& state,
                                                           const std::string& query,
                                                           std::optional<std::uint64_t> limit) {
  const std::uint64_t wanted = limit.value_or(kDefaultSearchLimit);
  auto service = state.search.lock();
  if (!service->has_value()) {
    return tl::unexpected(std::string(kSearchNotInitialized));
  }
  // This check comes after the service check, so a limit of 0 still answers the not-initialized
  // error until indexing completes, and a missing limit means 20.
  if (wanted == 0) {
    return std::vector<search::NoteSearchResult>{};
  }
  // Clamp to what the index's own row limit holds; no vault comes near it.
  const auto capped = static_cast<std::size_t>(
      std::min<std::uint64_t>(wanted, std::numeric_limits<std::int64_t>::max()));
  // A limit of 2^64−1 reaches the service as 2^63−1, and any limit up to 2^63−1 passes unchanged.
  return answer((*service)->search(query, capped));
}

Answer<std::vector<search::NoteSearchResult>> quick_open(AppState& state,
                                                         const std::string& query) {
  auto service = state.search.lock();
  if (!service->has_value()) {
    return tl::unexpected(std::string(kSearchNotInitialized));
  }
  // This always asks for kQuickOpenLimit (10) results, and it has no zero-limit shortcut like
  // search_notes.
  return answer((*service)->quick_search(query, kQuickOpenLimit));
}

}  // namespace tessary::commands
