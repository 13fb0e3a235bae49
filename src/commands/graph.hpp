// The graph commands: queries of the in-memory link graph under the graph's read lock.
//
// The graph always exists (empty until a vault's indexing completes), so these bodies never
// fail; they run alongside each other and wait only for a writer. Thread-safe through
// `AppState::graph`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/vault.hpp"
#include "models/edge.hpp"

namespace tessary::commands {

models::GraphData get_graph_data(AppState& state);
// The JSON text of get_graph_data, written straight from the graph.
std::string get_graph_data_json(AppState& state);
models::GraphData get_subgraph(AppState& state, const std::string& center_id, std::uint64_t depth);
std::vector<std::string> get_neighbors(AppState& state, const std::string& note_id);
std::optional<std::vector<std::string>> find_shortest_path(AppState& state,
                                                           const std::string& from_id,
                                                           const std::string& to_id);
std::int32_t get_link_count(AppState& state, const std::string& note_id);
models::GraphStatistics get_graph_statistics(AppState& state);

}  // namespace tessary::commands
