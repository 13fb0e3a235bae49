#include "vault/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Only the four time orders compare times.
bool orders_by_time(SortOrder order) {
  return order != SortOrder::NameAsc && order != SortOrder::NameDesc;
}

// Reads the entry's metadata relative to its open folder, so that the system resolves one
// name rather than the whole path again.
Entry read_entry(int folder_fd, const fs::path& folder, std::string name, bool with_times) {
  Entry entry;
  entry.path = folder / name;
  struct stat status {};
  if (::fstatat(folder_fd, name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
    entry.key.is_directory = true;
    entry.folder_id = FolderId{status.st_dev, status.st_ino};
  }
  struct statx own {};
  if (with_times &&
      ::statx(folder_fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &own) == 0) {
    if ((own.stx_mask & STATX_MTIME) != 0) {
      entry.key.modified = Timestamp{own.stx_mtime.tv_sec, own.stx_mtime.tv_nsec};
    }
    if ((own.stx_mask & STATX_BTIME) != 0) {
      entry.key.created = Timestamp{own.stx_btime.tv_sec, own.stx_btime.tv_nsec};
    }
  }
  entry.key.name = std::move(name);
  return entry;
}

// `known` holds what the folder above already read of the node (its folder identity, or none
// when it is no folder); when `known` is empty the node's path is looked at here.
tl::expected<models::FileTreeNode, std::error_code> build_node(
    const fs::path& path, std::string name, SortOrder order, const fs::path& vault,
    std::vector<FolderId>& ancestry, bool walk_into, std::optional<std::optional<FolderId>> known) {
  models::FileTreeNode node;
  node.name = std::move(name);
  if (auto relative = paths::strip_prefix(path, vault)) {
    node.path = models::unicode::to_valid_utf8(*relative);
  }
  std::optional<FolderId> folder;
  if (known) {
    folder = *known;
  } else if (struct stat status{}; ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    folder = FolderId{status.st_dev, status.st_ino};
  }
  node.is_directory = folder.has_value();
  if (!node.is_directory || !walk_into) {
    return node;
  }

  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    const std::error_code error(errno, std::system_category());
    if (fd >= 0) {
      ::close(fd);
    }
    return tl::unexpected(error);
  }
  std::vector<Entry> entries;
  const bool with_times = orders_by_time(order);
  while (const dirent* raw = ::readdir(dir)) {
    std::string_view entry_name = raw->d_name;
    if (entry_name == "." || entry_name == ".." || entry_name.front() == '.') {
      continue;  // hidden entries, the data folder among them, never show
    }
    entries.push_back(read_entry(::dirfd(dir), path, std::string(entry_name), with_times));
  }
  ::closedir(dir);

  std::stable_sort(entries.begin(), entries.end(), [order](const Entry& a, const Entry& b) {
    return comes_before(a.key, b.key, order);
  });

  ancestry.push_back(*folder);
  for (Entry& entry : entries) {
    if (!entry.key.is_directory && !has_markdown_extension(entry.key.name)) {
      continue;
    }
    // A link back to a folder above shows as a folder but is not walked again.
    const bool loops = entry.folder_id && std::find(ancestry.begin(), ancestry.end(),
                                                    *entry.folder_id) != ancestry.end();
    auto child = build_node(entry.path, models::unicode::to_valid_utf8(entry.key.name), order,
                            vault, ancestry, !loops,
                            std::optional<std::optional<FolderId>>(std::in_place, entry.folder_id));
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
  return build_node(path, std::move(name), order, vault, ancestry, true, std::nullopt);
}

}  // namespace tessary::vault::file_tree
