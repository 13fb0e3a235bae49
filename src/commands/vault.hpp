// The bodies of the vault commands: those that read the vault or change folders and note
// locations. The shared state they work on, and its lock order, is in commands/app_state.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "commands/app_state.hpp"
#include "models/edge.hpp"
#include "models/json.hpp"
#include "models/note.hpp"
#include "models/property.hpp"
#include "vault/sort_order.hpp"

namespace tessary::commands {

// The comparison of "query_notes_by_property"; read only from JSON, by exact match.
enum class QueryOperator { Exists, Equals, Contains };

// "exists", "equals" or "contains"; any other text is an error naming the three.
tl::expected<QueryOperator, std::string> query_operator_from_str(std::string_view text);

// ---- The vault commands that read the vault or change folders and note locations. Each locks
// the vault part alone and answers "Vault not opened" when no manager is held. ----

Answer<models::VaultInfo> get_vault_info(AppState& state);
Answer<std::optional<models::Note>> get_note_by_title(AppState& state, const std::string& title);
Answer<std::vector<models::NoteSummary>> list_notes(AppState& state);
Answer<models::FileTreeNode> get_file_tree(AppState& state,
                                           std::optional<vault::SortOrder> sort_order);
// The JSON texts of the two answers above, written without making the records first.
Answer<std::string> list_notes_json(AppState& state);
Answer<std::string> get_file_tree_json(AppState& state, std::optional<vault::SortOrder> sort_order);
Answer<std::string> create_folder(AppState& state, const std::string& folder_path);
// The folder commands that move notes change their stored paths and their documents' paths
// in the search index too: they take the vault part, then the search part.
Answer<std::string> rename_folder(AppState& state, const std::string& old_path,
                                  const std::string& new_name);
Answer<void> delete_folder(AppState& state, const std::string& folder_path);
Answer<std::string> move_folder(AppState& state, const std::string& source_path,
                                const std::string& dest_folder);
Answer<models::Note> move_note(AppState& state, const std::string& note_id,
                               const std::string& dest_folder);
Answer<std::vector<models::NoteSummary>> get_backlinks(AppState& state, const std::string& note_id);
Answer<std::vector<models::NoteSummary>> get_outlinks(AppState& state, const std::string& note_id);
Answer<std::vector<models::UnresolvedLink>> get_unresolved_links(AppState& state);
Answer<std::optional<models::FrontmatterData>> get_frontmatter(AppState& state,
                                                               const std::string& note_id);
Answer<std::optional<models::PropertyValue>> get_property(AppState& state,
                                                          const std::string& note_id,
                                                          const std::string& key);
Answer<std::vector<models::NoteProperty>> get_properties(AppState& state,
                                                         const std::string& note_id);
Answer<std::vector<models::NoteSummary>> query_notes_by_property(
    AppState& state, const std::string& key, const std::optional<std::string>& value,
    std::optional<QueryOperator> op);
Answer<std::vector<models::NoteSummary>> query_notes_by_tag(AppState& state,
                                                            const std::string& tag);
Answer<std::optional<models::Note>> get_note_by_title_or_alias(AppState& state,
                                                               const std::string& name);

}  // namespace tessary::commands
