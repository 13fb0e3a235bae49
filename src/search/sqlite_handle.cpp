/*
 * Wraps SQLite's C handles in move-only owners. SqliteDb::open creates a connection, and prepare
 * hands out statements that keep the raw connection pointer only to read its error message. Every
 * failing call returns sqlite3_errmsg text through tl::expected. A move nulls the source's handle,
 * so the moved-from object's destructor finalises or closes nothing.
 */
#include "search/sqlite_handle.hpp"

#include <sqlite3.h>

#include <utility>

namespace tessary::search {

// Only the statement handle is nulled in the source; the copied connection pointer is used just
// for error text.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(other.db_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    // The statement this object already holds is finalised before it takes over the other one.
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(stmt_);
}

std::string SqliteStatement::error() const {
  return sqlite3_errmsg(db_);
}

tl::expected<void, std::string> SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away once the call
  // returns.
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    return tl::make_unexpected(error());
  }
  return {};
}

tl::expected<void, std::string> SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
    return tl::make_unexpected(error());
  return {};
}

tl::expected<void, std::string> SqliteStatement::bind_pointer(int index, void* pointer,
                                                              const char* type) {
  // With no destructor passed, SQLite never frees the pointer, and the caller keeps ownership.
  if (sqlite3_bind_pointer(stmt_, index, pointer, type, nullptr) != SQLITE_OK)
    return tl::make_unexpected(error());
  return {};
}

tl::expected<bool, std::string> SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  // Any code other than ROW or DONE, such as a busy or constraint error, becomes the connection's
  // message.
  return tl::make_unexpected(error());
}

void SqliteStatement::reset() {
  // sqlite3_reset keeps the bindings in place, and sqlite3_clear_bindings then sets every
  // parameter back to NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string_view SqliteStatement::text(int column) const {
  // A NULL column has no text pointer and comes back as an empty view. A view lasts only until the
  // next step, reset or finalise.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (data == nullptr)
    return {};
  return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::int64_t SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

tl::expected<SqliteDb, std::string> SqliteDb::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still allocate a handle that carries the message. Without one, the result
    // code's text is used, and closing a null handle does nothing.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return tl::make_unexpected(std::move(message));
  }
  sqlite3_extended_result_codes(db, 1);
  return SqliteDb(db);
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

SqliteDb::~SqliteDb() {
  close();
}

void SqliteDb::close() {
  if (db_ != nullptr)
    sqlite3_close(db_);
  db_ = nullptr;
}

tl::expected<void, std::string> SqliteDb::exec(const std::string& sql) {
  // sqlite3_exec runs every statement in `sql` in turn. With no callback, any rows are discarded.
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return tl::make_unexpected(error());
  }
  return {};
}

tl::expected<SqliteStatement, std::string> SqliteDb::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Passing the size means no terminating NUL is needed. Only the first statement in `sql` is
  // compiled, because the tail is not returned.
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt, nullptr) != SQLITE_OK) {
    return tl::make_unexpected(error());
  }
  return SqliteStatement(stmt, db_);
}

bool SqliteDb::autocommit() const {
  return sqlite3_get_autocommit(db_) != 0;
}

std::int64_t SqliteDb::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(db_);
}

std::string SqliteDb::error() const {
  return sqlite3_errmsg(db_);
}

}  // namespace tessary::search
