#include "commands/note_changes.hpp"

#include <utility>

namespace tessary::commands {

namespace {

// The node's outgoing edges as stored now. A failed read leaves the node without outgoing
// edges until its next change or the next load.
void refresh_outgoing_edges(graph::GraphEngine& graph, const vault::VaultManager& vault,
                            const std::string& id) {
  // A failed read leaves the node without outgoing edges until the next update or load.
  auto outlinks = vault.db().get_outlinks(id);
  graph.replace_outgoing_edges(id, outlinks ? *outlinks : std::vector<models::Edge>{});
}

// The notes whose links the change processed again bring their edges along.
void refresh_relinked(graph::GraphEngine& graph, const vault::VaultManager& vault) {
  for (const std::string& id : vault.relinked()) {
    refresh_outgoing_edges(graph, vault, id);
  }
}

// After the vault manager stored a note's new text: its node, its outgoing edges, those of
// the notes relinked with it, and its document. REQUIRES: `vault` is the held vault part.
void follow_update(AppState& state, const vault::VaultManager& vault, const models::Note& note) {
  auto graph = state.graph.write();
  graph->update_node(note);
  refresh_outgoing_edges(*graph, vault, note.id);
  refresh_relinked(*graph, vault);
  auto search = state.search.lock();
  index_changed_note(state, *search, note);
}

}  // namespace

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
  auto graph = state.graph.write();
  graph->add_node(*note);
  refresh_outgoing_edges(*graph, **vault, note->id);
  refresh_relinked(*graph, **vault);
  auto search = state.search.lock();
  index_changed_note(state, *search, *note);
  return std::move(*note);
}

Answer<models::Note> get_note(AppState& state, const std::string& id) {
  auto vault = state.vault.lock();
  if (!vault->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  auto refreshed = (*vault)->refresh_from_disk(id);
  if (!refreshed) {
    return tl::unexpected(refreshed.error().to_string());
  }
  if (refreshed->changed) {
    follow_update(state, **vault, refreshed->note);
  }
  return std::move(refreshed->note);
}

Answer<models::Note> update_note(AppState& state, const std::string& id, const std::string& content,
                                 bool overwrite, const std::optional<std::string>& base_hash) {
  auto vault = state.vault.lock();
  if (!vault->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  std::optional<std::string_view> base;
  if (base_hash) {
    base = *base_hash;
  }
  auto note = (*vault)->update_note(
      id, content, overwrite ? vault::OnDiskChange::Overwrite : vault::OnDiskChange::Refuse, base);
  if (!note) {
    return tl::unexpected(note.error().to_string());
  }
  follow_update(state, **vault, *note);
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
  refresh_relinked(*graph, **vault);
  auto search = state.search.lock();
  remove_changed_note(state, *search, id);
  return {};
}

}  // namespace tessary::commands
