// The note change commands "create_note", "update_note" and "delete_note": the only commands
// that keep the vault's three stores in step (files and database through the VaultManager,
// the in-memory link graph, the full-text index).
//
// Each brings the graph in step with the links the vault manager stored: the note's own
// outgoing edges, and those of the other notes whose links it processed again because the
// change gave or took a title or alias they name.
//
// Locks: each takes the vault part, then the graph for writing, then the search part, and
// holds them until it answers. A failure of the vault manager answers its display text with
// only the vault part taken; graph and index are then untouched. Index failures are ignored;
// while no search service is held (the vault is still indexing) the note's id is recorded
// for "complete_vault_indexing".
//
// "get_note" belongs here too: it answers the file's current text, and when another program
// changed the file it first takes the new text in, bringing the three stores in step as an
// update does; a note whose file is gone or holds no text answers "Note file is gone: " or
// "Note file is not readable text: " and the note's path, never the stored text. "update_note"
// writes nothing over a file another program changed unless told to overwrite it; it then
// answers "Note changed on disk: " and the note's path. Given `base_hash` (the content hash of
// the version the text was based on), it judges the file against that version instead of the
// stored hash, which any "get_note" moves on.
#pragma once

#include <optional>
#include <string>

#include "commands/vault.hpp"

namespace tessary::commands {

Answer<models::Note> create_note(AppState& state, const std::string& title,
                                 const std::optional<std::string>& content,
                                 const std::optional<std::string>& folder);
Answer<models::Note> get_note(AppState& state, const std::string& id);
Answer<models::Note> update_note(AppState& state, const std::string& id, const std::string& content,
                                 bool overwrite = false,
                                 const std::optional<std::string>& base_hash = std::nullopt);
Answer<void> delete_note(AppState& state, const std::string& id);

}  // namespace tessary::commands
