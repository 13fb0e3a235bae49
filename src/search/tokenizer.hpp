// The FTS5 tokenizer "tessary_words", which feeds the index (and FTS5's own parsing of the
// quoted strings in a query) with the words of `search/analyzer.hpp`.
//
// FTS5 looks tokenizers up per connection, so every connection that reads or writes the
// index registers it before its first statement. Registration is thread-safe as long as the
// connection itself is used by one thread at a time.
#pragma once

#include <string>
#include <tl/expected.hpp>

struct sqlite3;
struct fts5_api;

namespace tessary::search {

inline constexpr const char* kTokenizerName = "tessary_words";

// Registers the tokenizer on the connection. Fails with SQLite's message (for instance when
// the library was built without FTS5).
tl::expected<void, std::string> register_tokenizer(sqlite3* db);

// The connection's FTS5 interface, for registering tokenizers and functions.
tl::expected<fts5_api*, std::string> fts5_api_of(sqlite3* db);

}  // namespace tessary::search
