#include "vault/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "models/unicode.hpp"
#include "vault/paths.hpp"

namespace tessary::vault::file_tree {

namespace fs = std::filesystem;
using paths::FolderId;
using paths::has_markdown_extension;

namespace {

// -1 when a goes first, 1 when b does, 0 when they are equal; an absent time goes last.
int compare_newest_first(const std::optional<Timestamp>& a, const std::optional<Timestamp>& b) {
  if (a && b) {
    return *a > *b ? -1 : (*b > *a ? 1 : 0);
  }
  if (a.has_value() != b.has_value()) {
    return a ? -1 : 1;
  }
  return 0;
}

struct Entry {
  EntryKey key;
  fs::path path;
  std::optional<FolderId> folder_id;
};

Entry read_entry(const fs::path& folder, std::string name) {
  Entry entry;
  entry.path = folder / name;
  entry.key.name = std::move(name);
  struct stat status {};
  if (::stat(entry.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    entry.key.is_directory = true;
    entry.folder_id = FolderId{status.st_dev, status.st_ino};
  }
  struct statx own {};
  if (::statx(AT_FDCWD, entry.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &own) ==
      0) {
    if ((own.stx_mask & STATX_MTIME) != 0) {
      entry.key.modified = Timestamp{own.stx_mtime.tv_sec, own.stx_mtime.tv_nsec};
    }
    if ((own.stx_mask & STATX_BTIME) != 0) {
      entry.key.created = Timestamp{own.stx_btime.tv_sec, own.stx_btime.tv_nsec};
    }
  }
  return entry;
}

tl::expected<models::FileTreeNode, std::error_code> build_node(const fs::path& path,
                                                               std::string name, SortOrder order,
                                                               const fs::path& vault,
                                                               std::vector<FolderId>& ancestry,
                                                               bool walk_into) {
  models::FileTreeNode node;
  node.name = std::move(name);
  if (auto relative = paths::strip_prefix(path, vault)) {
    node.path = models::unicode::to_valid_utf8(*relative);
  }
  struct stat status {};
  node.is_directory = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (!node.is_directory || !walk_into) {
    return node;
  }

  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    return tl::unexpected(std::error_code(errno, std::system_category()));
  }
  std::vector<Entry> entries;
  while (const dirent* raw = ::readdir(dir)) {
    std::string_view entry_name = raw->d_name;
    if (entry_name == "." || entry_name == ".." || entry_name.front() == '.') {
      continue;  // hidden entries, the data folder among them, never show
    }
    entries.push_back(read_entry(path, std::string(entry_name)));
  }
  ::closedir(dir);

  std::stable_sort(entries.begin(), entries.end(), [order](const Entry& a, const Entry& b) {
    return comes_before(a.key, b.key, order);
  });

  ancestry.push_back({status.st_dev, status.st_ino});
  for (Entry& entry : entries) {
    if (!entry.key.is_directory && !has_markdown_extension(entry.key.name)) {
      continue;
    }
    // A link back to a folder above shows as a folder but is not walked again.
    const bool loops = entry.folder_id && std::find(ancestry.begin(), ancestry.end(),
                                                    *entry.folder_id) != ancestry.end();
    auto child = build_node(entry.path, models::unicode::to_valid_utf8(entry.key.name), order,
                            vault, ancestry, !loops);
    if (!child) {
      return child;
    }
    node.children.push_back(std::move(*child));
  }
  ancestry.pop_back();
  return node;
}

}  // namespace

bool comes_before(const EntryKey& a, const EntryKey& b, SortOrder order) {
  if (a.is_directory != b.is_directory) {
    return a.is_directory;
  }
  switch (order) {
    case SortOrder::NameAsc:
      return a.name < b.name;
    case SortOrder::NameDesc:
      return b.name < a.name;
    case SortOrder::ModifiedDesc:
      return compare_newest_first(a.modified, b.modified) < 0;
    case SortOrder::ModifiedAsc:
      return compare_newest_first(a.modified, b.modified) > 0;
    case SortOrder::CreatedDesc:
      return compare_newest_first(a.created, b.created) < 0;
    case SortOrder::CreatedAsc:
      return compare_newest_first(a.created, b.created) > 0;
  }
  return false;
}

tl::expected<models::FileTreeNode, std::error_code> build(const fs::path& path, std::string name,
                                                          SortOrder order, const fs::path& vault) {
  std::vector<FolderId> ancestry;
  return build_node(path, std::move(name), order, vault, ancestry, true);
}

}  // namespace tessary::vault::file_tree
