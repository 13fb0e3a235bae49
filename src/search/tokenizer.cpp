#include "search/tokenizer.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "search/analyzer.hpp"

namespace tessary::search {

namespace {

// The tokenizer has no per-table options or state; FTS5 still wants an instance pointer.
struct Instance {};

int create(void*, const char**, int argc, Fts5Tokenizer** out) {
  if (argc != 0)
    return SQLITE_ERROR;
  *out = reinterpret_cast<Fts5Tokenizer*>(new Instance);
  return SQLITE_OK;
}

void destroy(Fts5Tokenizer* tokenizer) {
  delete reinterpret_cast<Instance*>(tokenizer);
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int tokenize(Fts5Tokenizer*, void* context, int, const char* text, int length,
             TokenCallback token) {
  if (length <= 0)
    return SQLITE_OK;
  const auto size = static_cast<std::size_t>(length);
  int rc = SQLITE_OK;
  for_each_word(std::string_view(text, size), [&](const AnalyzedWord& word) {
    // Offsets refer to the normalised text when normalisation changed it; FTS5 uses them
    // only for highlighting, so keeping them inside the input is all that matters.
    const int start = static_cast<int>(std::min(word.start, size));
    const int end = static_cast<int>(std::min(word.end, size));
    rc = token(context, 0, word.text.data(), static_cast<int>(word.text.size()), start, end);
    return rc == SQLITE_OK;
  });
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

tl::expected<fts5_api*, std::string> fts5_api_of(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) {
    return tl::make_unexpected(std::string(sqlite3_errmsg(db)));
  }
  fts5_api* api = nullptr;
  sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (api == nullptr)
    return tl::make_unexpected(std::string("FTS5 is not available"));
  return api;
}

tl::expected<void, std::string> register_tokenizer(sqlite3* db) {
  auto api = fts5_api_of(db);
  if (!api)
    return tl::make_unexpected(api.error());
  fts5_tokenizer methods{create, destroy, tokenize};
  if ((*api)->xCreateTokenizer(*api, kTokenizerName, nullptr, &methods, nullptr) != SQLITE_OK) {
    return tl::make_unexpected(std::string(sqlite3_errmsg(db)));
  }
  return {};
}

}  // namespace tessary::search
