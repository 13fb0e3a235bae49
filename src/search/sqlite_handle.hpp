// Minimal owners of raw SQLite handles for the index's connections: `SqliteDb` closes its
// connection, `SqliteStatement` finalises its statement. Errors are SQLite's own messages.
// Not thread-safe: each connection (and its statements) is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace tessary::search {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Texts are bound as transient copies. REQUIRES: the statement is reset or fresh.
  tl::expected<void, std::string> bind(int index, std::string_view text);
  tl::expected<void, std::string> bind(int index, std::int64_t value);
  // Binds a pointer that only SQL functions asking for `type` can read (sqlite3_bind_pointer);
  // `type` must outlive the statement's use of it.
  tl::expected<void, std::string> bind_pointer(int index, void* pointer, const char* type);
  // True when a row is ready, false when done.
  tl::expected<bool, std::string> step();
  // Resets the statement and clears its bindings, ready for the next use.
  void reset();

  std::string_view text(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;

 private:
  friend class SqliteDb;
  SqliteStatement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  std::string error() const;

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

class SqliteDb {
 public:
  // sqlite3_open_v2 with the given flags; on failure the handle is closed.
  static tl::expected<SqliteDb, std::string> open(const std::string& path, int flags);

  SqliteDb(SqliteDb&& other) noexcept;
  SqliteDb& operator=(SqliteDb&& other) noexcept;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;
  // REQUIRES: every statement of this connection is gone.
  ~SqliteDb();

  tl::expected<void, std::string> exec(const std::string& sql);
  tl::expected<SqliteStatement, std::string> prepare(std::string_view sql);
  // False while an explicit transaction is open.
  bool autocommit() const;
  std::int64_t last_insert_rowid() const;
  std::string error() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  void close();

  sqlite3* db_ = nullptr;
};

}  // namespace tessary::search
