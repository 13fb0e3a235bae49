/*
 * Looks up entries by binary search over the sorted keys and inflates their Brotli blobs into
 * strings. serve falls back to the page when no key matches a path.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace tessary::shell {

const AssetEntry* AssetTable::find(std::string_view key) const {
  const auto entries = data_.entries;
  // Correct only when the entries are sorted by byte order. string_view's < compares bytes, so
  // "/a" sorts before "/b" and before "/index.html".
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries.end() || it->key != key)
    return nullptr;
  return &*it;
}

tl::expected<std::string, std::string> AssetTable::decompress(const AssetEntry& entry) const {
  if (entry.blob >= data_.blobs.size()) {
    return tl::unexpected("Asset " + std::string(entry.key) + " has no blob");
  }
  const AssetBlob& blob = data_.blobs[entry.blob];
  // The output buffer is sized to the recorded length. Output that would be longer fails to
  // decode, and shorter output is caught by the size check below.
  std::string out(blob.original_size, '\0');
  std::size_t out_size = out.size();
  const auto result = BrotliDecoderDecompress(blob.size, blob.data, &out_size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != blob.original_size) {
    return tl::unexpected("Asset " + std::string(entry.key) + " does not decompress");
  }
  return out;
}

tl::expected<Asset, std::string> AssetTable::serve(std::string_view path) const {
  const AssetEntry* entry = find(path);
  // An unknown path, such as a client-side route, is served the page, and the returned key is then
  // the page's key.
  if (entry == nullptr)
    entry = find(kPageKey);
  if (entry == nullptr)
    return tl::unexpected(std::string("The asset table has no page"));
  auto bytes = decompress(*entry);
  if (!bytes)
    return tl::unexpected(bytes.error());
  return Asset{std::string(entry->key), std::string(entry->mime_type), std::move(*bytes)};
}

}  // namespace tessary::shell
