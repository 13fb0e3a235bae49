#include "commands/note_changes.hpp"

#include <utility>

namespace tessary::commands {

Answer<models::Note> create_note(AppState& state, const std::string& title,
                                 const std::optional<std::string>& content,
                                 const std::optional<std::string>& folder) {
  auto vault = state.vault.lock();
  if (!vault->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  std::optional<std::string_view> folder_view;
  if (folder) {
    folder_view = *folder;
  }
  auto note = (*vault)->create_note(title, content, folder_view);
  if (!note) {
    return tl::unexpected(note.error().to_string());
  }
  // Only the node: the note's links enter the graph at its next update or the next load.
  auto graph = state.graph.write();
  graph->add_node(*note);
  auto search = state.search.lock();
  if (search->has_value()) {
    (void)(*search)->index_note(*note);
  }
  return std::move(*note);
}

Answer<models::Note> update_note(AppState& state, const std::string& id,
                                 const std::string& content) {
  auto vault = state.vault.lock();
  if (!vault->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  auto note = (*vault)->update_note(id, content);
  if (!note) {
    return tl::unexpected(note.error().to_string());
  }
  auto graph = state.graph.write();
  graph->update_node(*note);
  // A failed read leaves the node without outgoing edges until the next update or load.
  auto outlinks = (*vault)->db().get_outlinks(id);
  graph->replace_outgoing_edges(id, outlinks ? *outlinks : std::vector<models::Edge>{});
  auto search = state.search.lock();
  if (search->has_value()) {
    (void)(*search)->index_note(*note);
  }
  return std::move(*note);
}

Answer<void> delete_note(AppState& state, const std::string& id) {
  auto vault = state.vault.lock();
  if (!vault->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  if (auto deleted = (*vault)->delete_note(id); !deleted) {
    return tl::unexpected(deleted.error().to_string());
  }
  auto graph = state.graph.write();
  graph->remove_node(id);
  auto search = state.search.lock();
  if (search->has_value()) {
    (void)(*search)->remove_note(id);
  }
  return {};
}

}  // namespace tessary::commands
