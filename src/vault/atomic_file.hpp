// Whole-file writes that a reader never sees half done.
//
// The text goes into a temporary file with a hidden name ('.' first, so a vault scan never
// reads it) in the destination's own folder; it is flushed to disk and then renamed over
// the destination in one step. A replaced file keeps its permission bits; a new file gets
// 0666 before the process's file-creation mask. When the destination is a symbolic link,
// the file the link leads to is replaced and the link itself stays.
//
// Stateless; safe from any thread. Concurrent writers of one file leave one complete text.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>
#include <tl/expected.hpp>

namespace tessary::vault::atomic_file {

enum class Mode {
  CreateNew,  // fails with "file exists" when something is already at the path
  Replace,    // replaces the file, or creates it when missing
};

tl::expected<void, std::error_code> write(const std::filesystem::path& path,
                                          std::string_view contents, Mode mode);

// Where a write to `path` lands: `path` itself, or the end of its chain of symbolic links
// (relative links are taken from the folder holding the link). Fails on a chain of more
// than 40 links.
tl::expected<std::filesystem::path, std::error_code> resolve_links(
    const std::filesystem::path& path);

}  // namespace tessary::vault::atomic_file
