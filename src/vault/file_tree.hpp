// The vault's file tree: folders and markdown files below a folder, hidden entries left out,
// each folder's entries in one of the six orders of `SortOrder`.
//
// Symbolic links are followed: a link to a folder shows and is walked as a folder, except a
// link back into the folders above it, which shows as a folder but is not walked again.
// Stateless; safe from any thread. The file system is read afresh on every call.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tl/expected.hpp>

#include "models/note.hpp"
#include "vault/file_system.hpp"
#include "vault/sort_order.hpp"

namespace tessary::vault::file_tree {

struct Timestamp {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  auto operator<=>(const Timestamp&) const = default;
};

// What the order looks at for one entry of a folder. Times are the entry's own (a symbolic
// link's, not its target's); absent when they cannot be read.
struct EntryKey {
  std::string name;           // the raw bytes of the name
  bool is_directory = false;  // following links
  std::optional<Timestamp> modified;
  std::optional<Timestamp> created;
};

// The name as the tree shows it: a file's without its final ".md", a folder's whole.
std::string_view shown_name(const EntryKey& key);

// Whether `a` goes before `b`: folders before files, then by the order. The name orders
// compare shown names as raw bytes, the full names breaking a tie; "-desc" of times puts
// entries without a time last, "-asc" puts them first.
bool comes_before(const EntryKey& a, const EntryKey& b, SortOrder order);

// The node of `path` (a folder or a file) named `name`, its "path" relative to `vault` (the
// empty text when it does not lie below it). Folders are listed through `file_system`. Fails
// with the system's error when a folder cannot be listed.
tl::expected<models::FileTreeNode, std::error_code> build(const FileSystem& file_system,
                                                          const std::filesystem::path& path,
                                                          std::string name, SortOrder order,
                                                          const std::filesystem::path& vault);
// Appends the JSON text of `build`'s node as the walk goes, without making the records; the
// same text, or the same error with `out` left as it was.
tl::expected<void, std::error_code> write_json(const FileSystem& file_system,
                                               const std::filesystem::path& path, std::string name,
                                               SortOrder order, const std::filesystem::path& vault,
                                               std::string& out);

}  // namespace tessary::vault::file_tree
