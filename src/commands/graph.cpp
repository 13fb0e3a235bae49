/*
 * Each graph command takes the graph's read lock for a single engine call and returns its result,
 * so readers run together and only a writer, such as the graph's loading, makes them wait.
 */
#include "commands/graph.hpp"

#include <cstddef>
#include <limits>

#include "models/text_buffers.hpp"

namespace tessary::commands {

models::GraphData get_graph_data(AppState& state) {
  // The engine's records are views into it: copied while the read lock is still held.
  return state.graph.read()->get_graph_data().owned();
}

std::string get_graph_data_json(AppState& state) {
  // The JSON is written straight into this buffer under the read lock, without first copying the
  // graph into a GraphData.
  std::string out = models::take_text_buffer();
  state.graph.read()->write_graph_data_json(out);
  return out;
}

models::GraphData get_subgraph(AppState& state, const std::string& center_id, std::uint64_t depth) {
  // A depth past what size_t holds reaches every node all the same.
  const auto hops = static_cast<std::size_t>(
      std::min<std::uint64_t>(depth, std::numeric_limits<std::size_t>::max()));
  return state.graph.read()->get_subgraph(center_id, hops);
}

std::vector<std::string> get_neighbors(AppState& state, const std::string& note_id) {
  return state.graph.read()->get_neighbors(note_id);
}

std::optional<std::vector<std::string>> find_shortest_path(AppState& state,
                                                           const std::string& from_id,
                                                           const std::string& to_id) {
  return state.graph.read()->shortest_path(from_id, to_id);
}

std::int32_t get_link_count(AppState& state, const std::string& note_id) {
  const std::uint32_t count = state.graph.read()->get_link_count(note_id);
  // A count past INT32_MAX, say 3000000000, is clamped to 2147483647 rather than wrapping to a
  // negative value.
  return static_cast<std::int32_t>(
      std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max()));
}

models::GraphStatistics get_graph_statistics(AppState& state) {
  return state.graph.read()->get_statistics();
}

}  // namespace tessary::commands
