#include "search/ranking.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "search/tokenizer.hpp"

namespace tessary::search {

namespace {

// FTS5's bm25() parameters.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
// A row-length blob holds one varint (at most 9 bytes) per column.
constexpr int kMaxSizeBlob = 64;
// Matches a query looks up one by one before it loads the lengths of all rows: a query with
// few matches never pays for reading the whole table.
constexpr std::size_t kLookupsBeforeLoading = 256;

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

// A docsize blob's `columns` lengths, appended to `out`; false, with nothing appended, when the
// blob is not one.
bool read_column_lengths(const unsigned char* blob, int size, int columns,
                         std::vector<std::uint32_t>& out) {
  int offset = 0;
  const std::size_t before = out.size();
  for (int column = 0; column < columns; ++column) {
    std::uint32_t value = 0;
    const int read = read_varint(blob + offset, size - offset, &value);
    if (read == 0) {
      out.resize(before);
      return false;
    }
    offset += read;
    out.push_back(value);
  }
  if (offset != size) {
    out.resize(before);
    return false;
  }
  return true;
}

// The length of every row, read in one pass over the docsize table by the first query that
// needs many of them, and kept while the database is unchanged: a commit by any connection
// changes the pager's data version, which each query compares inside its own read transaction.
class RowLengths {
 public:
  // REQUIRES: called by a query, inside its read transaction, before any `find`.
  void begin_query(sqlite3* db) {
    fresh_ = loaded_ && data_version(db) == std::optional<unsigned>(version_);
    cursor_ = 0;
  }

  bool fresh() const { return fresh_; }
  std::size_t size() const { return rowids_.size(); }

  // The column lengths of `rowid` (`columns` of them), looked up from where the previous lookup
  // of the query ended: FTS5 yields matches in ascending rowid order. REQUIRES: fresh().
  const std::uint32_t* find(std::int64_t rowid) {
    std::size_t step = 1;
    std::size_t low = cursor_;
    std::size_t high = cursor_;
    while (high < rowids_.size() && rowids_[high] < rowid) {
      low = high + 1;
      high += step;
      step *= 2;
    }
    high = std::min(high, rowids_.size());
    const auto it = std::lower_bound(rowids_.begin() + static_cast<std::ptrdiff_t>(low),
                                     rowids_.begin() + static_cast<std::ptrdiff_t>(high), rowid);
    cursor_ = static_cast<std::size_t>(it - rowids_.begin());
    if (it == rowids_.end() || *it != rowid)
      return nullptr;
    return lengths_.data() + cursor_ * columns_;
  }

  // Reads every row's length of `table` (a docsize table of `columns` columns); false, with
  // nothing kept, when that fails. REQUIRES: inside the read transaction of the current query.
  bool load(sqlite3* db, const std::string& table, int columns) {
    loaded_ = fresh_ = false;
    rowids_.clear();
    lengths_.clear();
    const auto version = data_version(db);
    if (!version)
      return false;
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT rowid, sz FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
      return false;
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw,
                                                                               &sqlite3_finalize);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(raw, 1));
      if (!read_column_lengths(blob, sqlite3_column_bytes(raw, 1), columns, lengths_))
        break;
      rowids_.push_back(sqlite3_column_int64(raw, 0));
    }
    if (rc != SQLITE_DONE) {
      rowids_.clear();
      lengths_.clear();
      return false;
    }
    rowids_.shrink_to_fit();
    lengths_.shrink_to_fit();
    version_ = *version;
    columns_ = static_cast<std::size_t>(columns);
    loaded_ = fresh_ = true;
    cursor_ = 0;
    return true;
  }

 private:
  static std::optional<unsigned> data_version(sqlite3* db) {
    unsigned version = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
      return std::nullopt;
    return version;
  }

  bool loaded_ = false;
  bool fresh_ = false;
  unsigned version_ = 0;
  std::size_t cursor_ = 0;
  std::size_t columns_ = 0;
  std::vector<std::int64_t> rowids_;    // ascending
  std::vector<std::uint32_t> lengths_;  // `columns_` per row, in the order of `rowids_`
};

}  // namespace

// What the function keeps per connection.
struct RankingFunction {
  sqlite3* db = nullptr;
  std::string docsize_table;
  RowLengths lengths;
};

namespace {

// How a phrase's instances are counted in a query.
enum class Counting : unsigned char {
  Unchecked,  // not yet compared with FTS5's own iteration
  Direct,     // over the position list, checked against FTS5's iteration on one row
  Iterated,   // through xPhraseNext, when the direct count disagreed
};

// What one query keeps, owned by FTS5 as the query's auxiliary data.
struct QueryData {
  sqlite3_blob* sizes = nullptr;  // the docsize row of the current match, opened lazily
  bool sizes_failed = false;
  std::size_t lookups = 0;  // lengths looked up one by one
  std::vector<Counting> counting;
  std::vector<std::uint32_t> lengths;  // the current match's, when not from the table

  ~QueryData() {
    if (sizes != nullptr)
      sqlite3_blob_close(sizes);
  }
};

int count_row(const Fts5ExtensionApi*, Fts5Context*, void* count) {
  ++*static_cast<sqlite3_int64*>(count);
  return SQLITE_OK;
}

double inverse_document_frequency(sqlite3_int64 rows, sqlite3_int64 hits) {
  double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
  if (idf <= 0.0)
    idf = 1e-6;
  return idf;
}

}  // namespace

// The function's access to a collector's fields.
struct CollectorAccess {
  // The query's constants, on its first match. A disjunction's IDFs wait for `best`.
  static int start(MatchCollector& c, const Fts5ExtensionApi* api, Fts5Context* fts) {
    c.started_ = true;
    c.phrases_ = static_cast<std::size_t>(api->xPhraseCount(fts));
    c.columns_ = static_cast<std::size_t>(api->xColumnCount(fts));
    int rc = api->xRowCount(fts, &c.rows_);
    if (rc != SQLITE_OK)
      return rc;
    c.average_lengths_.clear();
    for (std::size_t column = 0; column < c.columns_; ++column) {
      sqlite3_int64 tokens = 0;
      rc = api->xColumnTotalSize(fts, static_cast<int>(column), &tokens);
      if (rc != SQLITE_OK)
        return rc;
      c.average_lengths_.push_back(static_cast<double>(tokens) / static_cast<double>(c.rows_));
    }
    c.idf_.clear();
    for (std::size_t i = 0; !c.disjunction_ && i < c.phrases_; ++i) {
      sqlite3_int64 hits = 0;
      rc = api->xQueryPhrase(fts, static_cast<int>(i), &hits, count_row);
      if (rc != SQLITE_OK)
        return rc;
      c.idf_.push_back(inverse_document_frequency(c.rows_, hits));
    }
    return SQLITE_OK;
  }

  static bool started(const MatchCollector& c) { return c.started_; }
  static std::size_t phrases(const MatchCollector& c) { return c.phrases_; }
  static std::size_t columns(const MatchCollector& c) { return c.columns_; }

  // The current match's place for its `phrases` x `columns` counts, zeroed.
  static std::uint32_t* add_frequencies(MatchCollector& c) {
    const std::size_t at = c.frequencies_.size();
    c.frequencies_.resize(at + c.phrases_ * c.columns_, 0);
    return c.frequencies_.data() + at;
  }
  static void add(MatchCollector& c, std::int64_t rowid, const std::uint32_t* lengths) {
    c.rowids_.push_back(rowid);
    c.lengths_.insert(c.lengths_.end(), lengths, lengths + c.columns_);
  }
};

namespace {

int query_data(const Fts5ExtensionApi* api, Fts5Context* fts, RankingFunction& function,
               MatchCollector& collector, QueryData** out) {
  *out = static_cast<QueryData*>(api->xGetAuxdata(fts, 0));
  if (*out != nullptr)
    return SQLITE_OK;
  if (const int rc = CollectorAccess::start(collector, api, fts); rc != SQLITE_OK)
    return rc;
  function.lengths.begin_query(function.db);
  auto data = std::make_unique<QueryData>();
  data->counting.assign(CollectorAccess::phrases(collector), Counting::Unchecked);
  // FTS5 owns the data from here on, and destroys it at once when it cannot keep it.
  QueryData* kept = data.release();
  if (const int rc =
          api->xSetAuxdata(fts, kept, [](void* p) { delete static_cast<QueryData*>(p); });
      rc != SQLITE_OK) {
    return rc;
  }
  *out = kept;
  return SQLITE_OK;
}

// The instances of the phrase in the current row per column (`columns` counts, added to), as
// FTS5's xPhraseFirst / xPhraseNext would iterate them.
int iterated_instances(const Fts5ExtensionApi* api, Fts5Context* fts, int phrase, int columns,
                       std::uint32_t* counts) {
  Fts5PhraseIter it;
  int column = 0;
  int offset = 0;
  int rc = api->xPhraseFirst(fts, phrase, &it, &column, &offset);
  for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &it, &column, &offset)) {
    if (column < columns)
      ++counts[column];
  }
  return rc;
}

// The same count read from the phrase's position list, which xPhraseFirst leaves between the
// iterator's two pointers after the first instance. In FTS5's position-list format an instance
// is one varint (its offset from the one before, plus 2) and a change of column is the varint 1
// followed by the column's number and the varint of the column's first instance.
int direct_instances(const Fts5ExtensionApi* api, Fts5Context* fts, int phrase, int columns,
                     std::uint32_t* counts) {
  Fts5PhraseIter it;
  int column = 0;
  int offset = 0;
  const int rc = api->xPhraseFirst(fts, phrase, &it, &column, &offset);
  if (rc != SQLITE_OK || column < 0)
    return rc;
  const unsigned char* const end = it.b;
  const auto skip_varint = [end](const unsigned char* p) {
    while (p < end && (*p & 0x80) != 0)
      ++p;
    return p < end ? p + 1 : end;
  };
  // Instances are counted in a run per column and added when the column changes.
  std::uint32_t run = 1;
  for (const unsigned char* p = it.a; p < end; ++run) {
    if (*p == 0x01) {
      if (column < columns)
        counts[column] += run;
      run = 0;
      std::uint32_t next = 0;
      const int read = read_varint(p + 1, static_cast<int>(end - p - 1), &next);
      p = read == 0 ? end : p + 1 + read;
      column = static_cast<int>(next);
    }
    p = skip_varint(p);
  }
  if (column < columns)
    counts[column] += run;
  return SQLITE_OK;
}

// Counts directly once a row with instances showed that the direct count agrees with FTS5's,
// column for column.
int count_instances(const Fts5ExtensionApi* api, Fts5Context* fts, int phrase, int columns,
                    Counting& counting, std::uint32_t* counts) {
  if (counting == Counting::Direct)
    return direct_instances(api, fts, phrase, columns, counts);
  const int rc = iterated_instances(api, fts, phrase, columns, counts);
  if (rc != SQLITE_OK || counting == Counting::Iterated)
    return rc;
  std::vector<std::uint32_t> direct(static_cast<std::size_t>(columns), 0);
  if (std::all_of(counts, counts + columns, [](std::uint32_t n) { return n == 0; }))
    return rc;
  if (const int direct_rc = direct_instances(api, fts, phrase, columns, direct.data());
      direct_rc != SQLITE_OK) {
    return direct_rc;
  }
  counting =
      std::equal(direct.begin(), direct.end(), counts) ? Counting::Direct : Counting::Iterated;
  return SQLITE_OK;
}

// The row's length in tokens in each column, read from the docsize row through the query's
// blob handle; false when that is not possible (the caller then asks FTS5).
bool row_lengths_from_blob(const Fts5ExtensionApi* api, Fts5Context* fts,
                           const RankingFunction& function, QueryData& data,
                           std::vector<std::uint32_t>& lengths) {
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
  lengths.clear();
  return read_column_lengths(blob, size, api->xColumnCount(fts), lengths);
}

// The current row's length: from the table of all lengths when it is fresh, or once this
// query has looked up enough rows one by one to make loading it worth while (tried once per
// query); otherwise through the blob handle, and from FTS5 itself when neither serves.
int row_lengths(const Fts5ExtensionApi* api, Fts5Context* fts, RankingFunction& function,
                QueryData& data, const std::uint32_t** out) {
  RowLengths& lengths = function.lengths;
  if (!lengths.fresh() && ++data.lookups == kLookupsBeforeLoading)
    lengths.load(function.db, function.docsize_table, api->xColumnCount(fts));
  if (lengths.fresh()) {
    if (const std::uint32_t* found = lengths.find(api->xRowid(fts))) {
      *out = found;
      return SQLITE_OK;
    }
  }
  if (row_lengths_from_blob(api, fts, function, data, data.lengths)) {
    *out = data.lengths.data();
    return SQLITE_OK;
  }
  const int columns = api->xColumnCount(fts);
  data.lengths.assign(static_cast<std::size_t>(columns), 0);
  *out = data.lengths.data();
  for (int column = 0; column < columns; ++column) {
    int length = 0;
    if (const int rc = api->xColumnSize(fts, column, &length); rc != SQLITE_OK)
      return rc;
    data.lengths[static_cast<std::size_t>(column)] = static_cast<std::uint32_t>(length);
  }
  return SQLITE_OK;
}

// tessary_collect(fts, collector): records the current match in the collector; always false.
void collect(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
             sqlite3_value** argv) {
  auto* collector =
      argc == 1
          ? static_cast<MatchCollector*>(sqlite3_value_pointer(argv[0], kCollectorPointerType))
          : nullptr;
  if (collector == nullptr) {
    sqlite3_result_error(context, "tessary_collect() needs a match collector", -1);
    return;
  }
  auto& function = *static_cast<RankingFunction*>(api->xUserData(fts));
  QueryData* data = nullptr;
  int rc = query_data(api, fts, function, *collector, &data);
  const std::size_t phrases = CollectorAccess::phrases(*collector);
  const int columns = static_cast<int>(CollectorAccess::columns(*collector));
  std::uint32_t* counts = rc == SQLITE_OK ? CollectorAccess::add_frequencies(*collector) : nullptr;
  for (std::size_t i = 0; rc == SQLITE_OK && i < phrases; ++i) {
    rc = count_instances(api, fts, static_cast<int>(i), columns, data->counting[i],
                         counts + i * static_cast<std::size_t>(columns));
  }
  const std::uint32_t* lengths = nullptr;
  if (rc == SQLITE_OK)
    rc = row_lengths(api, fts, function, *data, &lengths);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  CollectorAccess::add(*collector, api->xRowid(fts), lengths);
  sqlite3_result_int(context, 0);
}

}  // namespace

void MatchCollector::reset(bool disjunction) {
  disjunction_ = disjunction;
  started_ = false;
  phrases_ = 0;
  columns_ = 0;
  average_lengths_.clear();
  rows_ = 0;
  idf_.clear();
  rowids_.clear();
  lengths_.clear();
  frequencies_.clear();
}

void MatchCollector::prepare(std::size_t matches, std::size_t columns) {
  rowids_.assign(matches, 0);
  lengths_.assign(matches * columns, 0);
  frequencies_.assign(matches * columns, 0);
  reset(false);
}

std::vector<RankedMatch> MatchCollector::best(std::size_t limit) const {
  const std::size_t matches = rowids_.size();
  if (!started_ || matches == 0 || limit == 0)
    return {};
  std::vector<double> idf = idf_;
  if (disjunction_) {
    idf.clear();
    for (std::size_t i = 0; i < phrases_; ++i) {
      sqlite3_int64 hits = 0;
      for (std::size_t m = 0; m < matches; ++m) {
        const std::uint32_t* counts = frequencies_.data() + (m * phrases_ + i) * columns_;
        hits += std::any_of(counts, counts + columns_, [](std::uint32_t n) { return n > 0; });
      }
      idf.push_back(inverse_document_frequency(rows_, hits));
    }
  }
  const auto better = [](const RankedMatch& a, const RankedMatch& b) {
    return a.score > b.score || (a.score == b.score && a.rowid < b.rowid);
  };
  // A heap of the best so far, the worst of them on top.
  const std::size_t kept = std::min(limit, matches);
  std::vector<RankedMatch> best;
  best.reserve(kept);
  for (std::size_t m = 0; m < matches; ++m) {
    // Each column's instances against that column's length and average length; a column
    // without instances adds nothing.
    double score = 0.0;
    for (std::size_t i = 0; i < phrases_; ++i) {
      for (std::size_t column = 0; column < columns_; ++column) {
        const std::uint32_t count = frequencies_[(m * phrases_ + i) * columns_ + column];
        if (count == 0)
          continue;
        const double f = static_cast<double>(count);
        const double d = static_cast<double>(lengths_[m * columns_ + column]);
        const double num = f * (kK1 + 1.0);
        const double den = f + kK1 * (1 - kB + kB * d / average_lengths_[column]);
        score += idf[i] * (num / den);
      }
    }
    const RankedMatch match{rowids_[m], score};
    if (best.size() < kept) {
      best.push_back(match);
      std::push_heap(best.begin(), best.end(), better);
    } else if (better(match, best.front())) {
      std::pop_heap(best.begin(), best.end(), better);
      best.back() = match;
      std::push_heap(best.begin(), best.end(), better);
    }
  }
  std::sort_heap(best.begin(), best.end(), better);
  return best;
}

tl::expected<RankingFunction*, std::string> register_ranking(sqlite3* db,
                                                             const std::string& table) {
  auto api = fts5_api_of(db);
  if (!api)
    return tl::make_unexpected(api.error());
  auto* function = new RankingFunction{db, table + "_docsize", {}};
  if ((*api)->xCreateFunction(*api, kCollectFunctionName, function, collect, [](void* p) {
        delete static_cast<RankingFunction*>(p);
      }) != SQLITE_OK) {
    return tl::make_unexpected(std::string(sqlite3_errmsg(db)));
  }
  return function;
}

std::optional<std::size_t> load_row_lengths(RankingFunction& function, int columns) {
  if (!function.lengths.load(function.db, function.docsize_table, columns))
    return std::nullopt;
  return function.lengths.size();
}

}  // namespace tessary::search
