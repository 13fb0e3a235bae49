/*
 * These are the bodies of the vault commands that read the vault or change folders and note
 * locations. Every command runs inside with_vault, which holds the vault lock for the whole body
 * and answers kVaultNotOpened when no manager is held. Results become answers through
 * vault_answer, which gives the VaultError's display text, or db_answer, which gives the DbError
 * as a vault database error or as its bare message. rename_folder, move_folder and move_note also
 * refresh the graph edges of relinked notes and re-add the moved notes to the search part. They
 * take the graph lock when any note was relinked, then the search lock, all while still under the
 * vault lock.
 */
#include "commands/vault.hpp"

#include <utility>

#include "models/text_buffers.hpp"

namespace tessary::commands {

// Only the exact lowercase text matches, so "Equals" or " exists" is an error, and the error text
// quotes the input between backticks.
tl::expected<QueryOperator, std::string> query_operator_from_str(std::string_view text) {
  if (text == "exists")
    return QueryOperator::Exists;
  if (text == "equals")
    return QueryOperator::Equals;
  if (text == "contains")
    return QueryOperator::Contains;
  return tl::unexpected("unknown operator `" + std::string(text) +
                        "`, expected one of `exists`, `equals`, `contains`");
}

// ---- Vault commands ----

namespace {

// This gives a DbError the display text of a vault database error, so these commands read like the
// vault manager's own database failures.
std::string wrapped(const db::DbError& error) {
  return vault::VaultError::database(error.message()).to_string();
}

// Runs `body` on the open vault's manager under the vault lock, or answers "Vault not opened".
// Error texts are made inside `body`, so while the lock is still held.
template <typename Body>
auto with_vault(AppState& state, Body&& body)
    -> decltype(body(std::declval<vault::VaultManager&>())) {
  // The lock lives until the body returns, so every lock the body takes, graph or search, nests
  // inside the vault lock.
  auto manager = state.vault.lock();
  if (!manager->has_value()) {
    return tl::unexpected(std::string(kVaultNotOpened));
  }
  // The body's declared return type is the command's answer type, and the kVaultNotOpened error
  // above converts into it for every Answer<T>.
  return body(**manager);
}

// A vault-manager result as an answer: the value, or the VaultError's display text.
template <typename T>
Answer<T> vault_answer(tl::expected<T, vault::VaultError> result) {
  if (!result) {
    return tl::unexpected(result.error().to_string());
  }
  // Answer<void> carries no value, so a successful void result becomes an empty success.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// A database result as an answer, with the error either wrapped as a vault database error or
// bare.
enum class DbText { Wrapped, Bare };

template <typename T>
Answer<T> db_answer(db::DbResult<T> result, DbText text) {
  if (!result) {
    // The choice is made per command: title lookups, links and unresolved links wrap the error,
    // while property, tag and alias queries pass the database message unchanged, so the same
    // database failure reads differently by command.
    return tl::unexpected(text == DbText::Wrapped ? wrapped(result.error())
                                                  : result.error().message());
  }
  return std::move(*result);
}

}  // namespace

Answer<models::VaultInfo> get_vault_info(AppState& state) {
  return with_vault(state, [](vault::VaultManager& m) -> Answer<models::VaultInfo> {
    return vault_answer(m.get_vault_info());
  });
}

Answer<std::optional<models::Note>> get_note_by_title(AppState& state, const std::string& title) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::optional<models::Note>> {
    return db_answer(m.db().get_note_by_title(title), DbText::Wrapped);
  });
}

Answer<std::vector<models::NoteSummary>> list_notes(AppState& state) {
  return with_vault(state, [](vault::VaultManager& m) -> Answer<std::vector<models::NoteSummary>> {
    return vault_answer(m.list_notes());
  });
}

Answer<models::FileTreeNode> get_file_tree(AppState& state,
                                           std::optional<vault::SortOrder> sort_order) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<models::FileTreeNode> {
    return vault_answer(m.get_file_tree(sort_order));
  });
}

Answer<std::string> list_notes_json(AppState& state) {
  return with_vault(state, [](vault::VaultManager& m) -> Answer<std::string> {
    // The JSON is written into this buffer and the whole text is the answer; on a failed write the
    // error text is answered instead.
    std::string out = models::take_text_buffer();
    if (auto written = m.write_note_list_json(out); !written) {
      return tl::unexpected(written.error().to_string());
    }
    return out;
  });
}

Answer<std::string> get_file_tree_json(AppState& state,
                                       std::optional<vault::SortOrder> sort_order) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::string> {
    std::string out = models::take_text_buffer();
    if (auto written = m.write_file_tree_json(sort_order, out); !written) {
      return tl::unexpected(written.error().to_string());
    }
    return out;
  });
}

Answer<std::string> create_folder(AppState& state, const std::string& folder_path) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::string> {
    return vault_answer(m.create_folder(folder_path));
  });
}

namespace {

// Notes whose links a move processed again (links by a path that was moved from or to) bring
// their edges along. A failed read leaves the node without outgoing edges until the next load.
void refresh_relinked_edges(AppState& state, const vault::VaultManager& m) {
  // This skips the graph write lock entirely when the change relinked no note.
  if (m.relinked().empty()) {
    return;
  }
  auto graph = state.graph.write();
  for (const std::string& id : m.relinked()) {
    auto outlinks = m.db().get_outlinks(id);
    graph->replace_outgoing_edges(id, outlinks ? *outlinks : std::vector<models::Edge>{});
  }
}

// The moved notes' documents take their new paths, committed at once; a failed addition is
// ignored, as in the note change commands.
Answer<std::string> relocated(AppState& state, const vault::VaultManager& m,
                              vault::VaultResult<vault::Relocation> moved) {
  // A failed move answers its error before the graph or the index is touched.
  if (!moved) {
    return tl::unexpected(moved.error().to_string());
  }
  refresh_relinked_edges(state, m);
  // This is taken after refresh_relinked_edges has released its graph lock, with the vault lock
  // still held.
  auto search = state.search.lock();
  for (const models::Note& note : moved->moved) {
    // This is called for each moved note whether or not a search service is held; only the flush
    // below checks for one.
    index_changed_note(state, *search, note);
  }
  // Quick open shows the paths: the new ones at once.
  if (search->has_value()) {
    (void)(*search)->flush();
  }
  // This answers the path held in the Relocation, once edges and documents are updated.
  return std::move(moved->path);
}

}  // namespace

Answer<std::string> rename_folder(AppState& state, const std::string& old_path,
                                  const std::string& new_name) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::string> {
    return relocated(state, m, m.rename_folder(old_path, new_name));
  });
}

Answer<void> delete_folder(AppState& state, const std::string& folder_path) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<void> {
    // This answers the vault manager's result alone, and touches neither the graph nor the search
    // part.
    return vault_answer(m.delete_folder(folder_path));
  });
}

Answer<std::string> move_folder(AppState& state, const std::string& source_path,
                                const std::string& dest_folder) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::string> {
    return relocated(state, m, m.move_folder(source_path, dest_folder));
  });
}

Answer<models::Note> move_note(AppState& state, const std::string& note_id,
                               const std::string& dest_folder) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<models::Note> {
    auto note = m.move_note(note_id, dest_folder);
    if (!note) {
      return tl::unexpected(note.error().to_string());
    }
    // Only the relinked notes' edges are read again here, and the note's document is added without
    // the flush that relocated does.
    refresh_relinked_edges(state, m);
    auto search = state.search.lock();
    index_changed_note(state, *search, *note);
    return std::move(*note);
  });
}

Answer<std::vector<models::NoteSummary>> get_backlinks(AppState& state,
                                                       const std::string& note_id) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::vector<models::NoteSummary>> {
    return db_answer(m.db().get_backlink_notes(note_id), DbText::Wrapped);
  });
}

Answer<std::vector<models::NoteSummary>> get_outlinks(AppState& state, const std::string& note_id) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::vector<models::NoteSummary>> {
    return db_answer(m.db().get_outlink_notes(note_id), DbText::Wrapped);
  });
}

Answer<std::vector<models::UnresolvedLink>> get_unresolved_links(AppState& state) {
  return with_vault(state,
                    [](vault::VaultManager& m) -> Answer<std::vector<models::UnresolvedLink>> {
                      return db_answer(m.db().get_all_unresolved_links(), DbText::Wrapped);
                    });
}

Answer<std::optional<models::FrontmatterData>> get_frontmatter(AppState& state,
                                                               const std::string& note_id) {
  return with_vault(
      state, [&](vault::VaultManager& m) -> Answer<std::optional<models::FrontmatterData>> {
        // The stored record is read directly: an outer failure is a database error, and an empty
        // inner result means there is no such note.
        auto note = m.db().get_note(note_id);
        if (!note) {
          return tl::unexpected(wrapped(note.error()));
        }
        // An absent note is an error here, whereas get_note_by_title answers an empty optional.
        if (!*note) {
          return tl::unexpected(vault::VaultError::note_not_found(note_id).to_string());
        }
        return std::move((*note)->frontmatter);
      });
}

Answer<std::optional<models::PropertyValue>> get_property(AppState& state,
                                                          const std::string& note_id,
                                                          const std::string& key) {
  return with_vault(state,
                    [&](vault::VaultManager& m) -> Answer<std::optional<models::PropertyValue>> {
                      // A missing property is a successful empty answer, not an error; a found one
                      // is converted with to_property_value, and a read failure answers the bare
                      // database message.
                      auto property = m.db().get_note_property(note_id, key);
                      if (!property) {
                        return tl::unexpected(property.error().message());
                      }
                      if (!*property) {
                        return std::optional<models::PropertyValue>();
                      }
                      return std::optional<models::PropertyValue>((*property)->to_property_value());
                    });
}

Answer<std::vector<models::NoteProperty>> get_properties(AppState& state,
                                                         const std::string& note_id) {
  return with_vault(state,
                    [&](vault::VaultManager& m) -> Answer<std::vector<models::NoteProperty>> {
                      return db_answer(m.db().get_note_properties(note_id), DbText::Bare);
                    });
}

Answer<std::vector<models::NoteSummary>> query_notes_by_property(
    AppState& state, const std::string& key, const std::optional<std::string>& value,
    std::optional<QueryOperator> op) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::vector<models::NoteSummary>> {
    // A missing value compares as the empty string, so equals with no value asks for notes whose
    // property equals the empty string; exists ignores the value.
    const std::string compared = value.value_or(std::string());
    // No operator means exists.
    switch (op.value_or(QueryOperator::Exists)) {
      case QueryOperator::Equals:
        return db_answer(m.db().query_notes_by_property_equals(key, compared), DbText::Bare);
      case QueryOperator::Contains:
        return db_answer(m.db().query_notes_by_property_contains(key, compared), DbText::Bare);
      case QueryOperator::Exists:
        // Exists breaks out to the query after the switch, so every path ends in a return without
        // a default label.
        break;
    }
    return db_answer(m.db().query_notes_by_property_exists(key), DbText::Bare);
  });
}

Answer<std::vector<models::NoteSummary>> query_notes_by_tag(AppState& state,
                                                            const std::string& tag) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::vector<models::NoteSummary>> {
    return db_answer(m.db().query_notes_by_tag(tag), DbText::Bare);
  });
}

Answer<std::optional<models::Note>> get_note_by_title_or_alias(AppState& state,
                                                               const std::string& name) {
  return with_vault(state, [&](vault::VaultManager& m) -> Answer<std::optional<models::Note>> {
    // The title is tried first and the alias only when no note has that title, so a name that is
    // one note's title and another's alias answers the titled note. Both failures answer the bare
    // database message.
    auto by_title = m.db().get_note_by_title(name);
    if (!by_title) {
      return tl::unexpected(by_title.error().message());
    }
    if (*by_title) {
      return std::move(*by_title);
    }
    return db_answer(m.db().get_note_by_alias(name), DbText::Bare);
  });
}

}  // namespace tessary::commands
