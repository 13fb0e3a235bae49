// The build step that turns the built interface folder into the source of an asset table:
// every file compressed with Brotli, identical files stored once, SHA-256 digests of the
// scripts recorded. Used by the asset-pack tool at build time; single-threaded, no state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace tessary::shell::asset_pack {

struct PackedBlob {
  std::string compressed;
  std::size_t original_size = 0;
};

struct PackedFile {
  std::string key;  // "/" and the '/'-separated path below the folder
  std::size_t blob = 0;
  std::string mime_type;
};

struct PackedDigest {
  std::string key;
  std::string sha256;  // "sha256-" and base64
};

struct PackedTable {
  std::vector<PackedBlob> blobs;
  std::vector<PackedFile> files;  // sorted by key
  std::vector<PackedDigest> script_digests;
};

// Every regular file below `folder` (symbolic links are refused: the table holds only what
// the interface build wrote). Error: the folder cannot be read, or it has no index.html.
tl::expected<PackedTable, std::string> pack_directory(const std::filesystem::path& folder);

// C++ source defining `const tessary::shell::AssetTableData& <function_name>()`.
// REQUIRES: function_name is a C++ identifier.
std::string generate_source(const PackedTable& table, std::string_view function_name);

}  // namespace tessary::shell::asset_pack
