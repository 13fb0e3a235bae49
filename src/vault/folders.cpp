// VaultManager's folder operations, file tree, vault information and note list. Renaming and
// moving a folder change the stored paths of the notes under it with it; the title index
// stays.
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "models/json.hpp"
#include "models/unicode.hpp"
#include "vault/file_tree.hpp"
#include "vault/manager.hpp"
#include "vault/paths.hpp"

namespace tessary::vault {

namespace fs = std::filesystem;

namespace {

enum class Kind { Missing, Folder, Other };

// What is at the path, following symbolic links.
Kind kind_of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return Kind::Missing;
  }
  return S_ISDIR(status.st_mode) ? Kind::Folder : Kind::Other;
}

tl::unexpected<VaultError> refuse(std::string message) {
  return tl::unexpected(VaultError::invalid_path(std::move(message)));
}

tl::unexpected<VaultError> io_error(const std::error_code& error) {
  return tl::unexpected(VaultError::io(error.message()));
}

// The first checks of creating and deleting a folder: the trimmed path, refused when empty,
// holding ".." or a NUL, or lying outside the vault as written.
VaultResult<std::string> checked_folder_path(const fs::path& vault, std::string_view folder_path) {
  std::string trimmed = paths::trim_folder_path(folder_path);
  if (trimmed.empty()) {
    return refuse("Folder path cannot be empty");
  }
  if (paths::has_dot_dot(trimmed) || paths::has_nul(trimmed)) {
    return refuse("Invalid folder path");
  }
  const fs::path path = vault / trimmed;
  if (!paths::starts_with(path, vault)) {
    return refuse("Path must be within vault");
  }
  return trimmed;
}

}  // namespace

VaultResult<std::string> VaultManager::create_folder(std::string_view folder_path) const {
  auto checked = checked_folder_path(vault_path_, folder_path);
  if (!checked) {
    return checked;
  }
  const std::string& trimmed = *checked;
  if (paths::has_hidden_component(trimmed)) {
    return refuse(std::string(paths::kHiddenFolderMessage));
  }
  const fs::path path = vault_path_ / trimmed;
  // A folder on the way may be a link; it must not lead into a hidden folder.
  if (auto refused = paths::write_refusal({path}, vault_path_, "Path must be within vault")) {
    return refuse(std::move(*refused));
  }
  if (kind_of(path) != Kind::Missing) {
    return refuse("Folder already exists: " + trimmed);
  }
  if (auto ec = files_->create_folders(path)) {
    return io_error(ec);
  }
  return trimmed;
}

VaultResult<void> VaultManager::delete_folder(std::string_view folder_path) const {
  auto checked = checked_folder_path(vault_path_, folder_path);
  if (!checked) {
    return tl::unexpected(checked.error());
  }
  const fs::path path = vault_path_ / *checked;
  if (auto refused = paths::write_refusal({path}, vault_path_, "Path must be within vault")) {
    return refuse(std::move(*refused));
  }
  const Kind kind = kind_of(path);
  if (kind == Kind::Missing) {
    return refuse("Folder does not exist");
  }
  if (kind != Kind::Folder) {
    return refuse("Path is not a directory");
  }
  // Only an empty folder goes; the file system refuses any other.
  if (auto ec = files_->remove_folder(path)) {
    return io_error(ec);
  }
  return {};
}

VaultResult<Relocation> VaultManager::rename_folder(std::string_view old_path,
                                                    std::string_view new_name) {
  const std::string trimmed = paths::trim_folder_path(old_path);
  const std::string name = paths::trim_white_space(new_name);
  if (trimmed.empty()) {
    return refuse("Old path cannot be empty");
  }
  if (name.empty()) {
    return refuse("New name cannot be empty");
  }
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      paths::has_dot_dot(name) || paths::has_nul(name)) {
    return refuse("Invalid folder name");
  }
  if (paths::has_dot_dot(trimmed) || paths::has_nul(trimmed)) {
    return refuse("Invalid folder path");
  }
  if (paths::has_hidden_component(trimmed) || name.starts_with('.')) {
    return refuse(std::string(paths::kHiddenFolderMessage));
  }
  const fs::path path = vault_path_ / trimmed;
  // The rename acts on the entry itself (a link is renamed, not followed), in its parent.
  if (!paths::starts_with(path, vault_path_)) {
    return refuse("Path must be within vault");
  }
  if (auto refused =
          paths::write_refusal({path.parent_path()}, vault_path_, "Path must be within vault")) {
    return refuse(std::move(*refused));
  }
  const Kind kind = kind_of(path);
  if (kind == Kind::Missing) {
    return refuse("Folder does not exist: " + trimmed);
  }
  if (kind != Kind::Folder) {
    return refuse("Path is not a directory");
  }
  const fs::path parent = path.has_parent_path() ? path.parent_path() : vault_path_;
  const fs::path target = parent / name;
  if (kind_of(target) != Kind::Missing) {
    return refuse("A folder with name '" + name + "' already exists");
  }
  return relocate(path, target);
}

VaultResult<Relocation> VaultManager::move_folder(std::string_view source_path,
                                                  std::string_view destination) {
  const std::string source_text = paths::trim_folder_path(source_path);
  const std::string destination_text = paths::trim_folder_path(destination);
  if (source_text.empty()) {
    return refuse("Source path cannot be empty");
  }
  if (paths::has_dot_dot(source_text) || paths::has_dot_dot(destination_text) ||
      paths::has_nul(source_text) || paths::has_nul(destination_text)) {
    return refuse("Invalid path");
  }
  if (paths::has_hidden_component(source_text) || paths::has_hidden_component(destination_text)) {
    return refuse(std::string(paths::kHiddenFolderMessage));
  }
  const fs::path source = vault_path_ / source_text;
  const Kind source_kind = kind_of(source);
  if (source_kind == Kind::Missing) {
    return refuse("Source folder does not exist: " + source_text);
  }
  if (source_kind != Kind::Folder) {
    return refuse("Source is not a directory");
  }
  const fs::path folder = destination_text.empty() ? vault_path_ : vault_path_ / destination_text;
  const Kind folder_kind = kind_of(folder);
  if (folder_kind == Kind::Missing) {
    return refuse("Destination folder does not exist: " + destination_text);
  }
  if (folder_kind != Kind::Folder) {
    return refuse("Destination is not a directory");
  }
  // The source entry moves itself out of its parent; the destination is entered.
  if (!paths::starts_with(source, vault_path_) || !paths::starts_with(folder, vault_path_)) {
    return refuse("Paths must be within vault");
  }
  if (auto refused = paths::write_refusal({source.parent_path(), folder}, vault_path_,
                                          "Paths must be within vault")) {
    return refuse(std::move(*refused));
  }
  if (paths::starts_with(folder, source)) {
    return refuse("Cannot move folder into itself");
  }
  const auto name = paths::last_component(source);
  if (!name) {
    return refuse("Invalid source folder name");
  }
  const fs::path target = folder / *name;
  if (kind_of(target) != Kind::Missing) {
    return refuse("A folder with name '" + models::unicode::to_valid_utf8(*name) +
                  "' already exists in destination");
  }
  return relocate(source, target);
}

namespace {

std::string root_name(const fs::path& vault) {
  const auto last = paths::last_component(vault);
  return last && models::unicode::is_valid_utf8(*last) ? *last : std::string("Vault");
}

}  // namespace

VaultResult<models::FileTreeNode> VaultManager::get_file_tree(
    std::optional<SortOrder> order) const {
  return build_file_tree(vault_path_, root_name(vault_path_), order.value_or(SortOrder::NameAsc));
}

VaultResult<void> VaultManager::write_file_tree_json(std::optional<SortOrder> order,
                                                     std::string& out) const {
  // The tree shows about one entry per stored note: room for that many, so that the text is
  // allocated once in the usual case; a failed count only leaves the text to grow.
  constexpr std::size_t kTypicalEntry = 128;
  if (auto count = db_.get_note_count(); count && *count > 0) {
    models::reserve_text(out, static_cast<std::size_t>(*count) * kTypicalEntry);
  }
  auto written = file_tree::write_json(*files_, vault_path_, root_name(vault_path_),
                                       order.value_or(SortOrder::NameAsc), vault_path_, out);
  if (!written) {
    return io_error(written.error());
  }
  return {};
}

VaultResult<models::FileTreeNode> VaultManager::build_file_tree(const fs::path& path,
                                                                std::string name,
                                                                SortOrder order) const {
  auto tree = file_tree::build(*files_, path, std::move(name), order, vault_path_);
  if (!tree) {
    return io_error(tree.error());
  }
  return std::move(*tree);
}

VaultResult<models::VaultInfo> VaultManager::get_vault_info() const {
  models::VaultInfo info;
  const auto last = paths::last_component(vault_path_);
  info.name = last && models::unicode::is_valid_utf8(*last) ? *last : std::string("Unnamed Vault");
  info.path = paths::to_text(vault_path_);
  auto notes = db_.get_note_count();
  if (!notes) {
    return tl::unexpected(VaultError::database(notes.error().message()));
  }
  auto edges = db_.get_edge_count();
  if (!edges) {
    return tl::unexpected(VaultError::database(edges.error().message()));
  }
  info.note_count = *notes;
  info.edge_count = *edges;
  return info;
}

VaultResult<std::vector<models::NoteSummary>> VaultManager::list_notes() const {
  auto summaries = db_.get_all_note_summaries();
  if (!summaries) {
    return tl::unexpected(VaultError::database(summaries.error().message()));
  }
  return std::move(*summaries);
}

VaultResult<void> VaultManager::write_note_list_json(std::string& out) const {
  // The rows are read in the table's order, cheaper than in the list's order (which seeks from
  // the index to every row): each summary is written at the end of `out`, then the texts are
  // joined after them in the list's order, and the first copies are cut away. One buffer, so
  // that the kept one from an earlier answer serves without growing.
  struct Written {
    db::NoteListPlace place;
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  const std::size_t start = out.size();
  std::vector<Written> written;
  // Room for the usual summary twice, so that the text is allocated once; the count's own
  // failure leaves it to the list's read to report.
  constexpr std::size_t kTypicalSummary = 256;
  if (auto count = db_.get_note_count(); count && *count > 0) {
    written.reserve(static_cast<std::size_t>(*count));
    models::reserve_text(out, 2 * written.capacity() * kTypicalSummary + 2);
  }
  auto listed = db_.for_each_note_summary_in_table_order([&](const models::NoteSummary& summary,
                                                             std::string_view aliases_json,
                                                             db::NoteListPlace place) {
    const std::size_t offset = out.size();
    models::write_json(out, summary, aliases_json);
    written.push_back({place, offset, out.size() - offset});
  });
  if (!listed) {
    out.resize(start);
    return tl::unexpected(VaultError::database(listed.error().message()));
  }
  std::sort(written.begin(), written.end(),
            [](const Written& a, const Written& b) { return a.place.precedes(b.place); });
  const std::size_t texts = out.size() - start;
  // Reserved before the joins, which copy from the same buffer.
  models::reserve_text(out, texts + written.size() + 2);
  out += '[';
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    out.append(out, written[i].offset, written[i].size);
  }
  out += ']';
  out.erase(start, texts);
  return {};
}

}  // namespace tessary::vault
