// The note change commands "create_note", "update_note" and "delete_note": the only commands
// that keep the vault's three stores in step (files and database through the VaultManager,
// the in-memory link graph, the full-text index).
//
// Locks: each takes the vault part, then the graph for writing, then the search part, and
// holds them until it answers. A failure of the vault manager answers its display text with
// only the vault part taken; graph and index are then untouched. Index failures are ignored.
#pragma once

#include <optional>
#include <string>

#include "commands/vault.hpp"

namespace tessary::commands {

Answer<models::Note> create_note(AppState& state, const std::string& title,
                                 const std::optional<std::string>& content,
                                 const std::optional<std::string>& folder);
Answer<models::Note> update_note(AppState& state, const std::string& id,
                                 const std::string& content);
Answer<void> delete_note(AppState& state, const std::string& id);

}  // namespace tessary::commands
