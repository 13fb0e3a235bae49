#include "vault/file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "models/json.hpp"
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
  std::optional<FolderId> folder_id;
};

// Only the four time orders compare times.
bool orders_by_time(SortOrder order) {
  return order != SortOrder::NameAsc && order != SortOrder::NameDesc;
}

// What the listing's type tells without asking the system: a plain file, a socket or a device
// is no folder, also when links are followed. Links and unknown types are looked at.
bool surely_not_a_folder(unsigned char type) {
  return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

// Reads the entry's metadata relative to its open folder, so that the system resolves one
// name rather than the whole path again. Returns none for an entry the tree leaves out: a
// file that is not markdown.
std::optional<Entry> read_entry(int folder_fd, std::string name, unsigned char type,
                                bool with_times) {
  Entry entry;
  struct stat status {};
  if (!surely_not_a_folder(type) && ::fstatat(folder_fd, name.c_str(), &status, 0) == 0 &&
      S_ISDIR(status.st_mode)) {
    entry.key.is_directory = true;
    entry.folder_id = FolderId{status.st_dev, status.st_ino};
  }
  if (!entry.key.is_directory && !has_markdown_extension(name)) {
    return std::nullopt;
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

// The entries the tree shows of one folder, in the order; the system's error when the folder
// cannot be listed.
tl::expected<std::vector<Entry>, std::error_code> read_folder(const FileSystem& file_system,
                                                              const fs::path& path,
                                                              SortOrder order) {
  auto listing = file_system.list_folder(path);
  if (!listing) {
    return tl::unexpected(listing.error());
  }
  std::vector<Entry> entries;
  const bool with_times = orders_by_time(order);
  while (auto raw = listing->next()) {
    if (raw->name.front() == '.') {
      continue;  // hidden entries, the data folder among them, never show
    }
    if (auto entry = read_entry(listing->fd(), std::string(raw->name), raw->type, with_times)) {
      entries.push_back(std::move(*entry));
    }
  }
  // Stable, so that entries that compare equal keep the listing's order. Leaving the other
  // files out before sorting keeps the order of those shown.
  std::stable_sort(entries.begin(), entries.end(), [order](const Entry& a, const Entry& b) {
    return comes_before(a.key, b.key, order);
  });
  return entries;
}

// One walk of the tree, handing each node to a sink as it is reached: open(name, path,
// is_directory) before the node's children, close() after them.
template <typename Sink>
class Walk {
 public:
  Walk(const FileSystem& file_system, const fs::path& vault, SortOrder order, Sink& sink)
      : file_system_(file_system), vault_(vault), order_(order), sink_(sink) {}

  // `relative` is the node's path below the vault as bytes, none when it lies elsewhere;
  // `known` what the folder above already read of the node (its folder identity, or none when
  // it is no folder); when `known` is empty the node's path is looked at here.
  tl::expected<void, std::error_code> node(const fs::path& path, std::string name,
                                           const std::optional<std::string>& relative,
                                           bool walk_into,
                                           std::optional<std::optional<FolderId>> known) {
    std::optional<FolderId> folder;
    if (known) {
      folder = *known;
    } else if (struct stat status{};
               ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      folder = FolderId{status.st_dev, status.st_ino};
    }
    sink_.open(std::move(name),
               relative ? models::unicode::to_valid_utf8(*relative) : std::string(),
               folder.has_value());
    if (folder && walk_into) {
      auto entries = read_folder(file_system_, path, order_);
      if (!entries) {
        return tl::unexpected(entries.error());
      }
      ancestry_.push_back(*folder);
      for (Entry& entry : *entries) {
        if (auto walked = child(path, relative, entry); !walked) {
          return walked;
        }
      }
      ancestry_.pop_back();
    }
    sink_.close();
    return {};
  }

 private:
  tl::expected<void, std::error_code> child(const fs::path& folder,
                                            const std::optional<std::string>& folder_relative,
                                            Entry& entry) {
    // A link back to a folder above shows as a folder but is not walked again.
    const bool loops = entry.folder_id && std::find(ancestry_.begin(), ancestry_.end(),
                                                    *entry.folder_id) != ancestry_.end();
    const bool walk_into = entry.folder_id && !loops;
    // Below the vault a child's relative path is its folder's and its own name; a walk that
    // began elsewhere compares the whole path with the vault's.
    std::optional<std::string> relative;
    fs::path path;
    if (walk_into || !folder_relative) {
      path = folder / entry.key.name;
    }
    if (folder_relative) {
      relative.emplace(*folder_relative);
      if (!relative->empty()) {
        relative->push_back('/');
      }
      relative->append(entry.key.name);
    } else {
      relative = paths::strip_prefix(path, vault_);
    }
    return node(path, models::unicode::to_valid_utf8(entry.key.name), relative, walk_into,
                std::optional<std::optional<FolderId>>(std::in_place, entry.folder_id));
  }

  const FileSystem& file_system_;
  const fs::path& vault_;
  SortOrder order_;
  Sink& sink_;
  std::vector<FolderId> ancestry_;
};

// Builds the records.
class RecordSink {
 public:
  void open(std::string name, std::string path, bool is_directory) {
    models::FileTreeNode node{std::move(name), std::move(path), is_directory, {}};
    // The node being filled stays where it is: its parent gets no other child until it closes.
    if (open_.empty()) {
      root_ = std::move(node);
      open_.push_back(&root_);
    } else {
      open_.push_back(&open_.back()->children.emplace_back(std::move(node)));
    }
  }
  void close() { open_.pop_back(); }
  models::FileTreeNode take() { return std::move(root_); }

 private:
  models::FileTreeNode root_;
  std::vector<models::FileTreeNode*> open_;
};

// Writes the JSON form of the records as the walk goes.
class JsonSink {
 public:
  explicit JsonSink(std::string& out) : out_(out) {}
  void open(const std::string& name, const std::string& path, bool is_directory) {
    if (!has_children_.empty()) {
      if (has_children_.back() != 0) {
        out_ += ',';
      }
      has_children_.back() = 1;
    }
    const std::size_t needed = kNodeText + 6 * (name.size() + path.size());
    if (out_.capacity() - out_.size() < needed) {
      // Doubling, so that the text is copied a bounded number of times in all.
      models::reserve_text(out_, std::max(out_.size(), kMinGrowth) + needed);
    }
    out_ += "{\"name\":";
    models::append_json_string(out_, name);
    out_ += ",\"path\":";
    models::append_json_string(out_, path);
    out_ += is_directory ? ",\"isDirectory\":true,\"children\":["
                         : ",\"isDirectory\":false,\"children\":[";
    has_children_.push_back(0);
  }
  void close() {
    out_ += "]}";
    has_children_.pop_back();
  }

 private:
  // The node's text besides its name and path, which escaping can make six times longer.
  static constexpr std::size_t kNodeText = 64;
  static constexpr std::size_t kMinGrowth = 64 * 1024;
  std::string& out_;
  std::vector<char> has_children_;  // per open node: whether a child was written yet
};

}  // namespace

std::string_view shown_name(const EntryKey& key) {
  constexpr std::string_view kMarkdown = ".md";
  std::string_view name = key.name;
  if (!key.is_directory && name.size() > kMarkdown.size() && name.ends_with(kMarkdown)) {
    name.remove_suffix(kMarkdown.size());
  }
  return name;
}

bool comes_before(const EntryKey& a, const EntryKey& b, SortOrder order) {
  if (a.is_directory != b.is_directory) {
    return a.is_directory;
  }
  // The name orders compare what the tree shows; the full names settle a tie.
  const auto by_name = [](const EntryKey& x, const EntryKey& y) {
    const auto shown = shown_name(x).compare(shown_name(y));
    return shown != 0 ? shown < 0 : x.name < y.name;
  };
  switch (order) {
    case SortOrder::NameAsc:
      return by_name(a, b);
    case SortOrder::NameDesc:
      return by_name(b, a);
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

tl::expected<models::FileTreeNode, std::error_code> build(const FileSystem& file_system,
                                                          const fs::path& path, std::string name,
                                                          SortOrder order, const fs::path& vault) {
  RecordSink sink;
  Walk walk(file_system, vault, order, sink);
  if (auto walked =
          walk.node(path, std::move(name), paths::strip_prefix(path, vault), true, std::nullopt);
      !walked) {
    return tl::unexpected(walked.error());
  }
  return sink.take();
}

tl::expected<void, std::error_code> write_json(const FileSystem& file_system, const fs::path& path,
                                               std::string name, SortOrder order,
                                               const fs::path& vault, std::string& out) {
  const std::size_t start = out.size();
  JsonSink sink(out);
  Walk walk(file_system, vault, order, sink);
  auto walked =
      walk.node(path, std::move(name), paths::strip_prefix(path, vault), true, std::nullopt);
  if (!walked) {
    out.resize(start);
  }
  return walked;
}

}  // namespace tessary::vault::file_tree
