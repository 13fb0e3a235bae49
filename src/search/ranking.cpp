#include "search/ranking.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/tokenizer.hpp"

namespace tessary::search {

namespace {

// FTS5's bm25() parameters.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
// A row-length blob holds one varint (at most 9 bytes) per column.
constexpr int kMaxSizeBlob = 64;

struct Function {
  sqlite3* db = nullptr;
  std::string docsize_table;
};

// What a query computes once: as FTS5's bm25() does, per phrase.
struct QueryData {
  std::vector<double> idf;
  std::vector<double> frequency;
  double average_length = 0;
  sqlite3_blob* sizes = nullptr;  // the docsize row of the current match, opened lazily
  bool sizes_failed = false;

  ~QueryData() {
    if (sizes != nullptr)
      sqlite3_blob_close(sizes);
  }
};

int count_row(const Fts5ExtensionApi*, Fts5Context*, void* count) {
  ++*static_cast<sqlite3_int64*>(count);
  return SQLITE_OK;
}

int query_data(const Fts5ExtensionApi* api, Fts5Context* fts, QueryData** out) {
  *out = static_cast<QueryData*>(api->xGetAuxdata(fts, 0));
  if (*out != nullptr)
    return SQLITE_OK;
  auto data = std::make_unique<QueryData>();
  const int phrases = api->xPhraseCount(fts);
  sqlite3_int64 rows = 0;
  sqlite3_int64 tokens = 0;
  int rc = api->xRowCount(fts, &rows);
  if (rc == SQLITE_OK)
    rc = api->xColumnTotalSize(fts, -1, &tokens);
  if (rc != SQLITE_OK)
    return rc;
  data->average_length = static_cast<double>(tokens) / static_cast<double>(rows);
  data->frequency.assign(static_cast<std::size_t>(phrases), 0.0);
  for (int i = 0; i < phrases; ++i) {
    sqlite3_int64 hits = 0;
    rc = api->xQueryPhrase(fts, i, &hits, count_row);
    if (rc != SQLITE_OK)
      return rc;
    double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    if (idf <= 0.0)
      idf = 1e-6;
    data->idf.push_back(idf);
  }
  // FTS5 owns the data from here on, and destroys it at once when it cannot keep it.
  QueryData* kept = data.release();
  rc = api->xSetAuxdata(fts, kept, [](void* p) { delete static_cast<QueryData*>(p); });
  if (rc != SQLITE_OK)
    return rc;
  *out = kept;
  return SQLITE_OK;
}

// SQLite's varint, as FTS5 writes the column lengths. Returns the bytes read, 0 when cut off.
int read_varint(const unsigned char* p, int size, std::uint32_t* value) {
  std::uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (i >= size)
      return 0;
    if (i == 8) {
      v = (v << 8) | p[i];
      *value = static_cast<std::uint32_t>(v);
      return 9;
    }
    v = (v << 7) | (p[i] & 0x7f);
    if ((p[i] & 0x80) == 0) {
      *value = static_cast<std::uint32_t>(v);
      return i + 1;
    }
  }
  return 0;
}

// The row's length in tokens over all columns, read from the docsize row through the query's
// blob handle; false when that is not possible (the caller then asks FTS5).
bool row_length_from_blob(const Fts5ExtensionApi* api, Fts5Context* fts, const Function& function,
                          QueryData& data, int* length) {
  if (data.sizes_failed)
    return false;
  const sqlite3_int64 rowid = api->xRowid(fts);
  const int rc = data.sizes == nullptr
                     ? sqlite3_blob_open(function.db, "main", function.docsize_table.c_str(), "sz",
                                         rowid, 0, &data.sizes)
                     : sqlite3_blob_reopen(data.sizes, rowid);
  if (rc != SQLITE_OK) {
    if (data.sizes != nullptr) {
      sqlite3_blob_close(data.sizes);
      data.sizes = nullptr;
    }
    data.sizes_failed = true;
    return false;
  }
  unsigned char blob[kMaxSizeBlob];
  const int size = sqlite3_blob_bytes(data.sizes);
  if (size > kMaxSizeBlob || sqlite3_blob_read(data.sizes, blob, size, 0) != SQLITE_OK)
    return false;
  const int columns = api->xColumnCount(fts);
  int offset = 0;
  int total = 0;
  for (int column = 0; column < columns; ++column) {
    std::uint32_t value = 0;
    const int read = read_varint(blob + offset, size - offset, &value);
    if (read == 0)
      return false;
    offset += read;
    total += static_cast<int>(value);
  }
  if (offset != size)
    return false;
  *length = total;
  return true;
}

// Mirrors FTS5's bm25(), operation for operation, so that the doubles are identical.
void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int,
          sqlite3_value**) {
  const auto& function = *static_cast<const Function*>(api->xUserData(fts));
  QueryData* data = nullptr;
  int rc = query_data(api, fts, &data);
  const int phrases = static_cast<int>(data != nullptr ? data->idf.size() : 0);
  for (int i = 0; rc == SQLITE_OK && i < phrases; ++i) {
    double frequency = 0.0;
    Fts5PhraseIter it;
    int column = 0;
    int offset = 0;
    rc = api->xPhraseFirst(fts, i, &it, &column, &offset);
    for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &it, &column, &offset))
      frequency += 1.0;
    data->frequency[static_cast<std::size_t>(i)] = frequency;
  }
  int length = 0;
  if (rc == SQLITE_OK && !row_length_from_blob(api, fts, function, *data, &length))
    rc = api->xColumnSize(fts, -1, &length);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  const double d = static_cast<double>(length);
  double score = 0.0;
  for (int i = 0; i < phrases; ++i) {
    const double f = data->frequency[static_cast<std::size_t>(i)];
    const double num = f * (kK1 + 1.0);
    const double den = f + kK1 * (1 - kB + kB * d / data->average_length);
    score += data->idf[static_cast<std::size_t>(i)] * (num / den);
  }
  sqlite3_result_double(context, -1.0 * score);
}

}  // namespace

tl::expected<void, std::string> register_ranking(sqlite3* db, const std::string& table) {
  auto api = fts5_api_of(db);
  if (!api)
    return tl::make_unexpected(api.error());
  auto* function = new Function{db, table + "_docsize"};
  if ((*api)->xCreateFunction(*api, kRankFunctionName, function, rank,
                              [](void* p) { delete static_cast<Function*>(p); }) != SQLITE_OK) {
    return tl::make_unexpected(std::string(sqlite3_errmsg(db)));
  }
  return {};
}

}  // namespace tessary::search
