// libFuzzer target: the search query parser on arbitrary bytes. The first byte picks the
// default fields; the rest is the query. Besides the sanitizers' checks it asserts that every
// expression the parser makes is one that FTS5 accepts: the text a user types can never
// carry FTS5 syntax, so a search never fails on the engine's side.
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "search/query.hpp"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

// An empty in-memory table with the index's two searchable columns.
sqlite3_stmt* match_statement() {
  static sqlite3_stmt* statement = [] {
    sqlite3* db = nullptr;
    check(sqlite3_open(":memory:", &db) == SQLITE_OK);
    check(sqlite3_exec(db,
                       "CREATE VIRTUAL TABLE fts USING fts5(title, content);"
                       "INSERT INTO fts VALUES ('plan of the week', 'words and more words');",
                       nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT count(*) FROM fts WHERE fts MATCH ?1", -1, &stmt,
                             nullptr) == SQLITE_OK);
    return stmt;
  }();
  return statement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tessary::search::kContentColumn;
  using tessary::search::kTitleColumn;
  if (size == 0)
    return 0;
  static constexpr std::array<std::string_view, 2> kBoth = {kTitleColumn, kContentColumn};
  std::span<const std::string_view> fields(kBoth);
  switch (data[0] % 3) {
    case 1:
      fields = fields.first(1);
      break;
    case 2:
      fields = fields.last(1);
      break;
    default:
      break;
  }
  const std::string_view query(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto expression = tessary::search::to_fts5_query(query, fields);
  if (!expression) {
    check(!expression.error().empty());
    return 0;
  }
  if (!*expression)
    return 0;
  sqlite3_stmt* stmt = match_statement();
  sqlite3_reset(stmt);
  sqlite3_bind_text(stmt, 1, (*expression)->data(), static_cast<int>((*expression)->size()),
                    SQLITE_TRANSIENT);
  const int step = sqlite3_step(stmt);
  check(step == SQLITE_ROW);
  sqlite3_reset(stmt);
  return 0;
}
