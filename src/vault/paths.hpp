// Path helpers of the vault manager: paths as text, the component-wise containment test, the
// trimming rules for folder arguments, the file-name slug of a note title and the quoting of
// paths in diagnostic lines.
//
// Paths are handled as the bytes the caller wrote: nothing here touches the file system or
// resolves ".", ".." or symbolic links, except `resolves_within`, which asks the file system
// where a path really leads. All functions are safe from any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::vault::paths {

// The path as UTF-8 text, every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string to_text(const std::filesystem::path& path);

// The components of a path as written: a leading "/" for an absolute path, then every part
// between separators; empty parts and "." parts after the first are left out, so "a//b/./c/"
// and "a/b/c" have the same components. ".." is kept as it is.
std::vector<std::string> components(const std::filesystem::path& path);
// Whether `path` begins, component by component, with `base`.
bool starts_with(const std::filesystem::path& path, const std::filesystem::path& base);
// The rest of `path` after `base` as a '/'-separated relative path (native bytes), or none
// when `base` is not a component-wise prefix of `path`. The empty path when they are equal.
std::optional<std::string> strip_prefix(const std::filesystem::path& path,
                                        const std::filesystem::path& base);
// The last component's bytes, or none for a path that has none (empty, "/", or ending in
// "..").
std::optional<std::string> last_component(const std::filesystem::path& path);

// Every '/' removed at both ends, then every '\' at both ends (two passes, in that order).
std::string trim_folder_path(std::string_view text);
// Every '/' removed at both ends.
std::string trim_slashes(std::string_view text);
// Unicode white space removed at both ends.
std::string trim_white_space(std::string_view text);
// Whether a part of the text between '/' or '\\' separators is exactly ".." (a parent folder);
// "v1..v2" is an ordinary name.
bool has_dot_dot(std::string_view text);
// Whether the text holds a NUL byte, which the system would take as the end of the path.
bool has_nul(std::string_view text);
// Whether any '/'-separated part of the text other than "." begins with '.': a hidden folder
// (the data folder `.corvel` among them), which no scan or file tree shows.
bool has_hidden_component(std::string_view text);
// The refusal of a folder argument with such a part: notes written there would vanish from
// the vault at its next opening.
inline constexpr std::string_view kHiddenFolderMessage = "A folder name cannot begin with a dot";

// Whether `path`, with the symbolic links along the part of it that exists resolved, still
// lies within the real location of `root` (component by component). A joined path that is
// within the vault as written can still lead out of it through a link inside the vault; the
// operations that create, move or remove entries check this too. A path or root that cannot
// be resolved counts as outside.
bool resolves_within(const std::filesystem::path& path, const std::filesystem::path& root);

// The file-name slug of a note title: every character that is neither alphanumeric (Unicode
// classes) nor a blank, '-' or '_' becomes '_'; blanks at both ends are removed; the other
// blanks become '-'; the result is lowered by the full Unicode mapping.
std::string slugify(std::string_view title);

// A markdown file's name: it ends in ".md" or ".markdown" after at least one other character.
bool has_markdown_extension(std::string_view name);

// A folder's identity on disk, to notice a walk coming back through a symbolic link.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

// The path's bytes between double quotes, with '"', '\\', line feed, carriage return, tab and
// NUL written as backslash escapes, other control characters as "\u{..}" and bytes that are
// not UTF-8 as "\x..", so that one path always stays on one line of a diagnostic.
std::string debug_quote(std::string_view bytes);

}  // namespace tessary::vault::paths
