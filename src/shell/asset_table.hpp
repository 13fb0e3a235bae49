// The interface's files built into the executable: Brotli-compressed blobs (identical files
// share one), keyed by page path ("/index.html", "/assets/..."), with their MIME types and the
// SHA-256 digests of the scripts. The data is generated at build time by the asset-pack tool
// and never changes; an AssetTable only reads it, so it is safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace tessary::shell {

struct AssetBlob {
  const unsigned char* data;
  std::size_t size;           // compressed
  std::size_t original_size;  // decompressed
};

struct AssetEntry {
  std::string_view key;
  std::size_t blob;  // index into AssetTableData::blobs
  std::string_view mime_type;
};

struct ScriptDigest {
  std::string_view key;
  std::string_view sha256;  // "sha256-" and the base64 digest
};

// Entries sorted by key (byte order).
struct AssetTableData {
  std::span<const AssetBlob> blobs;
  std::span<const AssetEntry> entries;
  std::span<const ScriptDigest> script_digests;
};

struct Asset {
  std::string key;  // the entry served, "/index.html" for the fallback
  std::string mime_type;
  std::string bytes;
};

class AssetTable {
 public:
  static constexpr std::string_view kPageKey = "/index.html";

  explicit AssetTable(const AssetTableData& data) : data_(data) {}

  // The entry with exactly this key, or null.
  const AssetEntry* find(std::string_view key) const;

  // The decompressed file for a request path; "/" and any path that no key names give the
  // page. Error: the table has no page, or a blob does not decompress.
  tl::expected<Asset, std::string> serve(std::string_view path) const;

  tl::expected<std::string, std::string> decompress(const AssetEntry& entry) const;

  const AssetTableData& data() const { return data_; }

 private:
  AssetTableData data_;
};

}  // namespace tessary::shell
