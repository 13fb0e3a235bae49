// Ranking of full-text matches by BM25 over fields (k1 = 1.2, b = 0.75, every column weighted 1):
// a match's score is the sum, over the query's phrases and the columns that hold them, of
//   idf(phrase) * f * (k1 + 1) / (f + k1 * (1 - b + b * length / average length))
// where f is the phrase's instances in that column, length the column's length in the row and
// average length the column's average over the index, so a word in a one-word title outranks
// the same word in a longer title whatever the bodies hold (FTS5's built-in bm25() normalises
// by the whole row). idf(phrase) = ln((rows - hits + 0.5) / (hits + 0.5)), at least 1e-6, with
// hits the rows holding the phrase, as bm25() counts them. Matches are ordered by score,
// highest first, with equal scores in the order FTS5 yields the matches (by rowid).
//
// A query collects instead of sorting in SQL: its WHERE clause calls the FTS5 auxiliary function
// "tessary_collect" with a `MatchCollector` bound as a pointer, and the function records every
// match's rowid, column lengths and instances of each phrase per column, returning false so that no
// row leaves the statement. Once the statement is done, `MatchCollector::best` scores the matches
// and keeps the best N. Per match that costs a count over the phrase's position list and a lookup
// in the connection's table of row lengths, where bm25() runs an SQL statement per row and SQL
// sorts every match.
//
// Registered per connection, like the tokenizer; the connection must outlive its statements.
// Each connection keeps the row lengths it loaded (16 bytes a row) until a commit changes the
// database. A collector serves one statement at a time, on one thread; it keeps its buffers
// (24 bytes or so a match and phrase) from one statement to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

struct sqlite3;

namespace tessary::search {

inline constexpr const char* kCollectFunctionName = "tessary_collect";
// The pointer type under which a `MatchCollector*` is bound for the function.
inline constexpr const char* kCollectorPointerType = "tessary-match-collector";

struct RankedMatch {
  std::int64_t rowid = 0;
  double score = 0;
};

class MatchCollector {
 public:
  // Empties the collector for the next statement. `disjunction`: the query joins its phrases
  // with OR alone, so every document holding a phrase is a match, and each phrase's document
  // count (for its IDF) is counted among the matches rather than by a pass over the phrase's
  // own matches.
  void reset(bool disjunction);

  // Makes room for `matches` matches of a one-word query over `columns` columns and writes the
  // memory once, so that the first query with that many matches does not wait on the system's
  // fresh pages.
  void prepare(std::size_t matches, std::size_t columns);

  // The best `limit` matches, highest score first, equal scores in rowid order.
  // REQUIRES: the statement that fed the collector is done.
  std::vector<RankedMatch> best(std::size_t limit) const;

 private:
  friend struct CollectorAccess;

  bool disjunction_ = false;
  bool started_ = false;
  std::size_t phrases_ = 0;
  std::size_t columns_ = 0;
  std::vector<double> average_lengths_;  // per column
  long long rows_ = 0;                   // documents in the index
  std::vector<double> idf_;              // per phrase; for a disjunction only once `best` runs
  // Per match, in the order FTS5 yields them: rowid, `columns_` lengths in tokens, and
  // `phrases_` x `columns_` instance counts (phrase-major).
  std::vector<std::int64_t> rowids_;
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint32_t> frequencies_;
};

// What the function keeps for one connection (its table of row lengths); owned by the
// connection, gone when it closes.
struct RankingFunction;

// Registers the function on the connection for the FTS5 table `table` (its row lengths are
// read from the table's "<table>_docsize" shadow table). Fails with SQLite's message.
tl::expected<RankingFunction*, std::string> register_ranking(sqlite3* db, const std::string& table);

// Loads the table of row lengths that the first query with many matches would load, for a table
// of `columns` indexed columns; answers the number of rows, none when that fails, and queries
// then load it themselves.
// REQUIRES: inside a read transaction of the function's connection, on the thread using it.
std::optional<std::size_t> load_row_lengths(RankingFunction& function, int columns);

}  // namespace tessary::search
