/*
 * Wraps the SQLite C API in two move-only handles: `Connection` owns an `sqlite3` handle and a
 * bounded cache of prepared statements keyed by their SQL text, and `Statement` is a prepared
 * statement that binds parameters, steps and reads typed columns. `Connection::prepare` hands out
 * a cached statement marked in use; when the `Statement` is destroyed or reassigned, `release`
 * resets it, clears its bindings and frees the slot instead of finalizing it. A statement prepared
 * outside the cache is finalized on release. An optional statement hook is asked before `exec` and
 * before a statement starts a run, and can make either fail with its own error. The column readers
 * fail with a conversion error naming the column and the stored type when the type does not match.
 */
#include "db/sqlite.hpp"

#include <sqlite3.h>

#include <limits>
#include <mutex>

namespace tessary::db {

// Ties the code that `DbError::conversion` carries, per the message, to SQLite's
// `SQLITE_MISMATCH`, so a different number fails the build.
static_assert(SQLITE_MISMATCH == 20, "DbError::conversion carries SQLITE_MISMATCH");

// Runs the process-wide set-up at most once, however many connections are opened. `sqlite3_config`
// only takes effect before `sqlite3_initialize`, hence the order.
void sqlite_global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Fails harmlessly (SQLITE_MISUSE) when the library was already initialised elsewhere.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
  });
}

namespace {

// Names a column's storage class for error messages; any code but the four listed reads as NULL.
const char* kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : stmt_(other.stmt_), slot_(other.slot_), hook_(other.hook_) {
  // The moved-from statement is left empty, so its destructor neither resets nor finalizes
  // anything.
  other.stmt_ = nullptr;
  other.slot_ = nullptr;
}

// Releases the statement held before taking the other's; the self-check keeps a self-move from
// releasing the statement it would then keep.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = other.stmt_;
    slot_ = other.slot_;
    hook_ = other.hook_;
    other.stmt_ = nullptr;
    other.slot_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  release();
}

// A statement with a cache slot goes back to the cache; one without is finalized. Either way the
// handle is emptied, so a second call does nothing.
void Statement::release() {
  if (stmt_ == nullptr) {
    return;
  }
  if (slot_ != nullptr) {
    // Back to the cache: a reset statement holds no read or write lock.
    sqlite3_reset(stmt_);
    // Clearing sets every parameter to NULL, so the cached statement keeps no pointer to texts
    // bound without a copy, and its next user starts from no bindings.
    sqlite3_clear_bindings(stmt_);
    // Only from here can `Connection::prepare` hand this slot out again.
    slot_->in_use = false;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
  slot_ = nullptr;
}

DbError Statement::error(int code) const {
  sqlite3* db = sqlite3_db_handle(stmt_);
  // The connection reports extended codes; the code a call returned is used when the
  // connection's own last error has been overwritten since.
  int extended = sqlite3_extended_errcode(db);
  // Compares the primary code in the low byte. For example, a call returning `SQLITE_CONSTRAINT`
  // (19) while the connection reports 2067 (19 in the low byte) gives 2067; if the connection's
  // error has changed to another code, the bare 19 is kept.
  if ((extended & 0xff) != (code & 0xff)) {
    extended = code;
  }
  return DbError::sqlite(extended, sqlite3_errmsg(db));
}

// Builds a message such as "Column 2 (title): expected TEXT, found INTEGER"; a column without a
// name shows as "?".
DbError Statement::wrong_kind(int column, std::string_view expected) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string message = "Column ";
  message += std::to_string(column);
  message += " (";
  message += name != nullptr ? name : "?";
  message += "): expected ";
  message += expected;
  message += ", found ";
  message += kind_name(sqlite3_column_type(stmt_, column));
  return DbError::conversion(std::move(message));
}

// Copies texts (`SQLITE_TRANSIENT`), so the caller's buffer may go away right after the call.
// Indexes start at 1.
tl::expected<void, DbError> Statement::bind_at(int index, const SqlValue& value) {
  return bind_value(index, value, true);
}

// The last branch takes the text alternative. With `copy` false the text is bound `SQLITE_STATIC`,
// so its storage must outlive every step that reads it.
tl::expected<void, DbError> Statement::bind_value(int index, const SqlValue& value, bool copy) {
  int rc = std::visit(
      [&](const auto& v) -> int {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return sqlite3_bind_null(stmt_, index);
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return sqlite3_bind_int64(stmt_, index, v);
        } else if constexpr (std::is_same_v<V, double>) {
          return sqlite3_bind_double(stmt_, index, v);
        } else {
          return sqlite3_bind_text64(stmt_, index, v.data(), v.size(),
                                     copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
        }
      },
      value.get());
  if (rc != SQLITE_OK) {
    return tl::unexpected(error(rc));
  }
  return {};
}

// Binds from parameter 1 in order; the first failure stops the loop and leaves the earlier
// parameters bound.
tl::expected<void, DbError> Statement::bind(std::initializer_list<SqlValue> values) {
  int index = 1;
  for (const SqlValue& value : values) {
    if (auto bound = bind_at(index++, value); !bound) {
      return bound;
    }
  }
  return {};
}

// The values' texts are not copied: they must stay alive until the statement has finished
// stepping.
tl::expected<void, DbError> Statement::bind_borrowed(std::initializer_list<SqlValue> values) {
  int index = 1;
  for (const SqlValue& value : values) {
    if (auto bound = bind_value(index++, value, false); !bound) {
      return bound;
    }
  }
  return {};
}

tl::expected<bool, DbError> Statement::step() {
  // The hook is asked only while the statement is not mid-run, so a query is checked once per run
  // and not once per row. A hook failure is returned without stepping.
  if (hook_ != nullptr && sqlite3_stmt_busy(stmt_) == 0) {
    if (auto failure = (*hook_)(sqlite3_sql(stmt_))) {
      return tl::unexpected(std::move(*failure));
    }
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  return tl::unexpected(error(rc));
}

// Steps to the end and discards any rows; the first error stops it.
tl::expected<void, DbError> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) {
      return tl::unexpected(row.error());
    }
    if (!*row) {
      return {};
    }
  }
}

// NULL gives none. Any other non-text type is an error and is not converted, so an INTEGER read as
// text fails.
tl::expected<std::optional<std::string>, DbError> Statement::optional_text(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) {
    return std::nullopt;
  }
  if (type != SQLITE_TEXT) {
    return tl::unexpected(wrong_kind(column, "TEXT"));
  }
  // The text is fetched before its byte count, so the size is the UTF-8 length of that same text.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return std::string(data != nullptr ? data : "", static_cast<std::size_t>(size));
}

// The view points into SQLite's row buffer and lasts only until the statement steps or resets.
tl::expected<std::string_view, DbError> Statement::text_view(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    return tl::unexpected(wrong_kind(column, "TEXT"));
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string_view(data, static_cast<std::size_t>(size))
                         : std::string_view();
}

tl::expected<std::optional<std::string_view>, DbError> Statement::optional_text_view(
    int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return std::nullopt;
  }
  return text_view(column);
}

tl::expected<void, DbError> Statement::expect_text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    return tl::unexpected(wrong_kind(column, "TEXT"));
  }
  return {};
}

tl::expected<void, DbError> Statement::expect_optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return {};
  }
  return expect_text(column);
}

// NULL is an error here, with the same wording as a wrong type.
tl::expected<std::string, DbError> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return tl::unexpected(wrong_kind(column, "TEXT"));
  }
  return optional_text(column).map([](auto value) { return std::move(*value); });
}

tl::expected<std::optional<std::int64_t>, DbError> Statement::optional_int64(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) {
    return std::nullopt;
  }
  if (type != SQLITE_INTEGER) {
    return tl::unexpected(wrong_kind(column, "INTEGER"));
  }
  return sqlite3_column_int64(stmt_, column);
}

tl::expected<std::int64_t, DbError> Statement::int64(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return tl::unexpected(wrong_kind(column, "INTEGER"));
  }
  return optional_int64(column).map([](auto value) { return *value; });
}

// Reads 64 bits and then narrows. For example, 3000000000 fails with an out-of-range conversion
// error rather than wrapping.
tl::expected<std::optional<std::int32_t>, DbError> Statement::optional_int32(int column) const {
  auto wide = optional_int64(column);
  if (!wide) {
    return tl::unexpected(wide.error());
  }
  if (!*wide) {
    return std::nullopt;
  }
  std::int64_t value = **wide;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    const char* name = sqlite3_column_name(stmt_, column);
    return tl::unexpected(DbError::conversion(
        "Column " + std::to_string(column) + " (" + (name != nullptr ? name : "?") + "): integer " +
        std::to_string(value) + " out of range for a 32-bit value"));
  }
  return static_cast<std::int32_t>(value);
}

tl::expected<std::int32_t, DbError> Statement::int32(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return tl::unexpected(wrong_kind(column, "INTEGER"));
  }
  return optional_int32(column).map([](auto value) { return *value; });
}

// An INTEGER is accepted and widened, so 5 reads as 5.0; text is not converted.
tl::expected<std::optional<double>, DbError> Statement::optional_real(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) {
    return std::nullopt;
  }
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
    return tl::unexpected(wrong_kind(column, "REAL"));
  }
  return sqlite3_column_double(stmt_, column);
}

tl::expected<double, DbError> Statement::real(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return tl::unexpected(wrong_kind(column, "REAL"));
  }
  return optional_real(column).map([](auto value) { return *value; });
}

// ---- Connection ----

tl::expected<Connection, DbError> Connection::open(const std::string& filename, int flags) {
  // The global set-up runs before the first connection exists.
  sqlite_global_init();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(filename.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // On failure `sqlite3_open_v2` may still return a handle; its message is the more specific one
    // then, and the handle must still be closed.
    DbError error = db != nullptr
                        ? DbError::sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db))
                        : DbError::sqlite(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return tl::unexpected(std::move(error));
  }
  return Connection(db);
}

// The source cache is cleared explicitly because a moved-from map need not be empty. Otherwise the
// old owner's `close` would finalize statements that now belong here.
Connection::Connection(Connection&& other) noexcept
    : db_(other.db_),
      hook_(std::move(other.hook_)),
      cache_(std::move(other.cache_)),
      use_clock_(other.use_clock_) {
  other.db_ = nullptr;
  other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Releases this connection's own statements and handle before taking the other's.
    close();
    db_ = other.db_;
    hook_ = std::move(other.hook_);
    cache_ = std::move(other.cache_);
    use_clock_ = other.use_clock_;
    other.db_ = nullptr;
    other.cache_.clear();
  }
  return *this;
}

Connection::~Connection() {
  close();
}

// Finalizes every cached statement first. `sqlite3_close_v2` defers the close while any statement
// is still unfinalized.
void Connection::close() {
  for (auto& [text, slot] : cache_) {
    sqlite3_finalize(slot->stmt);
  }
  cache_.clear();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

DbError Connection::last_error() const {
  return DbError::sqlite(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

// The hook sees the whole text. `sqlite3_exec` runs each statement in it in order and stops at the
// first error.
tl::expected<void, DbError> Connection::exec(const std::string& sql) {
  if (hook_) {
    if (auto failure = (*hook_)(sql)) {
      return tl::unexpected(std::move(*failure));
    }
  }
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return tl::unexpected(last_error());
  }
  return {};
}

tl::expected<Statement, DbError> Connection::prepare(std::string_view sql) {
  // Counts calls to `prepare`; a slot's `last_used` is the count at its latest handout, which
  // decides eviction.
  ++use_clock_;
  auto found = cache_.find(sql);
  // An idle cached statement is reused as it is, since `release` reset it and cleared its
  // bindings.
  if (found != cache_.end() && !found->second->in_use) {
    Statement::CacheSlot& slot = *found->second;
    slot.in_use = true;
    slot.last_used = use_clock_;
    return Statement(slot.stmt, &slot, hook_.get());
  }

  // When the text is cached but in use, for example the same query run inside its own row loop, a
  // separate statement is prepared and finalized on release. Only texts not yet cached are
  // prepared persistent.
  bool cacheable = found == cache_.end();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              cacheable ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return tl::unexpected(last_error());
  }
  if (stmt == nullptr) {
    // Only white space or a comment: nothing to run, and no statement to hand out.
    return tl::unexpected(DbError::sqlite(SQLITE_MISUSE, "not an SQL statement"));
  }
  if (!cacheable) {
    return Statement(stmt, nullptr, hook_.get());
  }

  // At capacity, the idle slot with the smallest `last_used` is evicted. If every slot is in use,
  // the new statement is handed out uncached.
  if (cache_.size() >= kCacheCapacity) {
    auto oldest = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (!it->second->in_use &&
          (oldest == cache_.end() || it->second->last_used < oldest->second->last_used)) {
        oldest = it;
      }
    }
    if (oldest == cache_.end()) {
      return Statement(stmt, nullptr, hook_.get());
    }
    sqlite3_finalize(oldest->second->stmt);
    cache_.erase(oldest);
  }
  // The slot is heap-allocated so that its address, held by the `Statement`, stays fixed when the
  // map rehashes.
  auto slot = std::make_unique<Statement::CacheSlot>();
  slot->stmt = stmt;
  slot->in_use = true;
  slot->last_used = use_clock_;
  Statement handle(stmt, slot.get(), hook_.get());
  cache_.emplace(std::string(sql), std::move(slot));
  return handle;
}

// Autocommit off means an explicit transaction is open.
bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

void Connection::set_statement_hook(StatementHook hook) {
  // Statements handed out before keep the old hook's address: none may be alive.
  hook_ = hook ? std::make_unique<const StatementHook>(std::move(hook)) : nullptr;
}

// A locked database is retried for up to this many milliseconds before a call fails with
// `SQLITE_BUSY`.
void Connection::set_busy_timeout(int milliseconds) {
  sqlite3_busy_timeout(db_, milliseconds);
}

// Makes the calls themselves return extended result codes, not only `sqlite3_extended_errcode`.
void Connection::enable_extended_result_codes() {
  sqlite3_extended_result_codes(db_, 1);
}

}  // namespace tessary::db
