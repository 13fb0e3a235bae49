// A deterministic generator of test vaults for benchmarks.
//
// `generate_vault` writes N markdown notes into nested folders (up to three levels), with
// frontmatter of several shapes (none, tags and type, aliases, typed properties, a YAML list
// as text), headings, body text and a few wiki links per note, some to existing titles or
// aliases, some to titles no note has. The same N always gives the same files, byte for byte.
// Stateless; safe from any thread as long as two calls do not share a folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessary::bench {

// The text of note `index` of a vault of `count` notes, and its path relative to the vault.
struct GeneratedNote {
  std::string relative_path;
  std::string content;
};
GeneratedNote generated_note(std::size_t index, std::size_t count);

// Writes the vault into `folder` (created when missing). Existing files are overwritten.
void generate_vault(const std::filesystem::path& folder, std::size_t count);

// A cached vault of `count` notes under `cache_root`, generated on first use: the folder
// `cache_root/vault-<count>`, marked complete by a hidden stamp file.
std::filesystem::path cached_vault(const std::filesystem::path& cache_root, std::size_t count);

}  // namespace tessary::bench
