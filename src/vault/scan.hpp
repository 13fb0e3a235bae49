// The file side of a vault scan: listing the vault's markdown files and reading and parsing
// them in parallel. Nothing here touches the database or the title index; the vault manager
// stores the results on its own thread.
//
// Which files count: no component of the path below the vault folder may begin with '.' (the
// vault folder's own path may run through hidden folders); the path must be a regular file
// once symbolic links are followed; its extension must be exactly "md" or "markdown". Links to
// folders are walked into; a link that leads back into its own ancestry, a broken link and an
// unreadable folder are left out without a message.
//
// Thread-safety: the functions share no state. `read_and_parse` runs its tasks on the oneTBB
// pool (on plain threads in a ThreadSanitizer build), from a thread of its own for each batch,
// and returns when all of them have finished.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "db/schema.hpp"
#include "parser/parser.hpp"
#include "vault/file_system.hpp"

namespace tessary::vault::scan {

// One markdown file read and parsed during a scan.
struct ParsedFileData {
  std::string relative_path;  // '/'-separated, bytes that are not UTF-8 replaced by U+FFFD
  std::string content;
  parser::ParsedNote parsed;
  // Worked out on the pool too, so that the store step does not repeat it on one thread:
  std::string content_hash;                  // `Note::compute_hash` of the content
  std::vector<std::string> lowered_targets;  // each of `parsed.links`' targets, lowered
  // `db::Database::frontmatter_columns` of `parsed.frontmatter_data`: the column's text and the
  // property rows' values.
  db::FrontmatterColumns frontmatter_columns;
  // The text was known to be stored as it is, so only its links were read into `parsed`.
  bool links_only = false;
};

// Whether the text at a vault-relative path with this hash is stored as it is.
using StoredAsIs = std::function<bool(const std::string& relative_path, const std::string& hash)>;

// The markdown files under the vault folder, in the order the walk meets them (each folder's
// entries in the order the folder listing gives them, a sub-folder walked when it is met).
// Folders are listed through `file_system`. When `unlisted` is given it receives the places the
// walk could not look into: the vault folder or a folder below it that could not be listed, and
// an entry whose kind could not be read. A broken or looping link is no such place: nothing is
// there.
std::vector<std::filesystem::path> list_markdown_files(
    const FileSystem& file_system, const std::filesystem::path& vault,
    std::vector<std::filesystem::path>* unlisted = nullptr);

// The whole file as text, read through `file_system`. Fails with the system's error text, or with
// "stream did not contain valid UTF-8" when the bytes are not UTF-8.
tl::expected<std::string, std::string> read_text_file(const FileSystem& file_system,
                                                      const std::filesystem::path& path);

// Takes one batch of parsed files; false stops the storing (see read_and_parse). What it leaves
// in the batch is freed later on the pool's side.
using StoreBatch = std::function<bool(std::vector<ParsedFileData>& batch)>;

// The files per batch that read_and_parse hands over.
inline constexpr std::size_t kParseBatch = 256;

// Reads (through `file_system`) and parses every file in parallel, in batches of `batch_size`
// files taken in the order of `files`, and hands each batch, in that order and on the calling
// thread, to `store`, while the pool reads and parses the next batch: storing overlaps parsing. A
// batch keeps the order of its files. A file that cannot be read costs one "Error reading " line on
// standard error and is left out; so is, silently, a file that does not lie under `vault`. Of a
// file that `stored_as_is` (called on the pool's threads) accepts, only the links are read. Once
// `store` has returned false it is not called again, but every file is still read, so that each
// unreadable one has its line; the call returns when all batches are done.
void read_and_parse(const FileSystem& file_system, const std::filesystem::path& vault,
                    const std::vector<std::filesystem::path>& files, const StoredAsIs& stored_as_is,
                    const StoreBatch& store, std::size_t batch_size = kParseBatch);

// The line written for a file that cannot be read, line feed included.
std::string error_reading_line(const std::filesystem::path& path, std::string_view error);

}  // namespace tessary::vault::scan
