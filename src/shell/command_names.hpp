// The names of the backend commands that the page may invoke: the one list the shell's
// permission check consults, the same names as the command table's (a test holds the two
// equal). Read-only data, safe from any thread.
#pragma once

#include <array>
#include <string_view>

namespace tessary::shell {

inline constexpr std::array<std::string_view, 33> kCommandNames = {
    // commands::vault
    "open_vault", "complete_vault_indexing", "get_indexing_status", "get_vault_info", "create_note",
    "get_note", "get_note_by_title", "update_note", "delete_note", "list_notes", "get_file_tree",
    "create_folder", "rename_folder", "delete_folder", "move_folder", "move_note", "get_backlinks",
    "get_outlinks", "get_unresolved_links", "get_frontmatter", "get_property", "get_properties",
    "query_notes_by_property", "query_notes_by_tag", "get_note_by_title_or_alias",
    // commands::graph
    "get_graph_data", "get_subgraph", "get_neighbors", "find_shortest_path", "get_link_count",
    "get_graph_statistics",
    // commands::search
    "search_notes", "quick_open"};

// Exact, case-sensitive match against the names.
constexpr bool is_command_name(std::string_view name) {
  for (std::string_view known : kCommandNames) {
    if (known == name)
      return true;
  }
  return false;
}

}  // namespace tessary::shell
