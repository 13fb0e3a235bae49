// The search commands: ranked full-text search and quick open over the commands' search
// service, under `AppState::search`. Both answer "Search service not initialized" until a
// vault's indexing has completed. Thread-safe through the state's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault.hpp"
#include "search/result.hpp"

namespace tessary::commands {

inline constexpr std::uint64_t kDefaultSearchLimit = 20;
inline constexpr std::size_t kQuickOpenLimit = 10;

// `limit` none means 20; a limit of 0 answers an empty list.
Answer<std::vector<search::NoteSearchResult>> search_notes(AppState& state,
                                                           const std::string& query,
                                                           std::optional<std::uint64_t> limit);
Answer<std::vector<search::NoteSearchResult>> quick_open(AppState& state, const std::string& query);

}  // namespace tessary::commands
