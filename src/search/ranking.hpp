// The FTS5 ranking function "tessary_bm25": the same score as FTS5's built-in bm25() (k1 = 1.2,
// b = 0.75, every column weighted 1), bit for bit, at a fraction of its cost per matching row.
//
// The built-in function looks every row's length up with an SQL statement and builds a table
// of all phrase instances first; this one reads the length through one incremental-blob handle
// per query and counts the instances of each phrase directly. It is what makes ranking every
// match of a common word affordable. Registered per connection, like the tokenizer; the
// connection must outlive its statements.
#pragma once

#include <string>
#include <tl/expected.hpp>

struct sqlite3;

namespace tessary::search {

inline constexpr const char* kRankFunctionName = "tessary_bm25";

// Registers the function on the connection for the FTS5 table `table` (its row lengths are
// read from the table's "<table>_docsize" shadow table). Fails with SQLite's message.
tl::expected<void, std::string> register_ranking(sqlite3* db, const std::string& table);

}  // namespace tessary::search
