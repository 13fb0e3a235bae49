// A thin RAII layer over the SQLite 3 C API: a connection with a cache of prepared
// statements keyed by their text, statement handles with numbered parameters, and typed,
// kind-checked column readers.
//
// Ownership: a `Connection` owns its `sqlite3` handle and every cached statement; a
// `Statement` is a handle on one prepared statement, either borrowed from its connection's
// cache (reset and unbound when the handle goes away) or owned outright (finalised).
// Thread-safety: none. A connection and its statements are used by one thread at a time;
// the caller provides that exclusion (connections are opened without SQLite's own mutex).
//
// Tests make chosen statements fail through a connection's `StatementHook`.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <unordered_map>
#include <variant>

#include "db/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tessary::db {

// Process-wide one-time set-up of the SQLite library: turns SQLite's memory statistics off
// (they serialise every allocation behind one global mutex) and initialises the library.
// Safe to call from any thread, any number of times; `Connection::open` calls it. Has no
// effect on the statistics setting if SQLite was already initialised by someone else.
void sqlite_global_init();

// A seam for tests: asked with a statement's text just before the statement runs (a text run by
// `Connection::exec`, or a prepared statement's first step since it was reset); an error it
// returns is that statement's outcome, and the statement does not run. Called on the
// connection's thread. A connection without one runs every statement.
using StatementHook = std::function<std::optional<DbError>(std::string_view sql)>;

// One value bound to a numbered parameter. Texts are held as views: the text must outlive
// the call that binds it.
class SqlValue {
 public:
  SqlValue() = default;  // NULL
  SqlValue(std::nullptr_t) {}
  SqlValue(bool value) : value_(std::int64_t{value ? 1 : 0}) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) SqlValue(T value) : value_(static_cast<std::int64_t>(value)) {}
  template <std::floating_point T>
  SqlValue(T value) : value_(static_cast<double>(value)) {}
  SqlValue(std::string_view text) : value_(text) {}
  SqlValue(const char* text) : value_(std::string_view(text)) {}
  SqlValue(const std::string& text) : value_(std::string_view(text)) {}
  template <typename T>
  SqlValue(const std::optional<T>& value) {
    if (value) {
      *this = SqlValue(*value);
    }
  }

  const std::variant<std::monostate, std::int64_t, double, std::string_view>& get() const {
    return value_;
  }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string_view> value_;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds values to the parameters ?1, ?2, ... in order.
  tl::expected<void, DbError> bind(std::initializer_list<SqlValue> values);
  tl::expected<void, DbError> bind_at(int index, const SqlValue& value);
  // `bind` without SQLite's copy of each text. REQUIRES: the texts stay unchanged until the
  // statement is done with (reset, rebound or gone).
  tl::expected<void, DbError> bind_borrowed(std::initializer_list<SqlValue> values);

  // Advances to the next row: true when a row is ready, false when the statement is done.
  tl::expected<bool, DbError> step();
  // Steps until the statement is done (for statements that return no rows).
  tl::expected<void, DbError> run();

  // Column readers for the current row (REQUIRES: the last `step` returned true). Each checks
  // the stored kind and fails with a conversion error naming the column: text needs TEXT,
  // integers need INTEGER (and the 32-bit readers a value in range), reals accept REAL or
  // INTEGER. The optional readers map NULL to an absent value.
  tl::expected<std::string, DbError> text(int column) const;
  // `text` without the copy: valid until the next `step` or the statement's reset.
  tl::expected<std::string_view, DbError> text_view(int column) const;
  tl::expected<std::optional<std::string_view>, DbError> optional_text_view(int column) const;
  // The kind checks of `text_view` and `optional_text_view` alone, with the same errors,
  // without converting or reading the value.
  tl::expected<void, DbError> expect_text(int column) const;
  tl::expected<void, DbError> expect_optional_text(int column) const;
  tl::expected<std::optional<std::string>, DbError> optional_text(int column) const;
  tl::expected<std::int64_t, DbError> int64(int column) const;
  tl::expected<std::optional<std::int64_t>, DbError> optional_int64(int column) const;
  tl::expected<std::int32_t, DbError> int32(int column) const;
  tl::expected<std::optional<std::int32_t>, DbError> optional_int32(int column) const;
  tl::expected<double, DbError> real(int column) const;
  tl::expected<std::optional<double>, DbError> optional_real(int column) const;

 private:
  friend class Connection;
  // A cached prepared statement and whether a live handle is using it.
  struct CacheSlot {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
    std::uint64_t last_used = 0;
  };
  Statement(sqlite3_stmt* stmt, CacheSlot* slot, const StatementHook* hook)
      : stmt_(stmt), slot_(slot), hook_(hook) {}
  void release();
  DbError error(int code) const;
  DbError wrong_kind(int column, std::string_view expected) const;
  tl::expected<void, DbError> bind_value(int index, const SqlValue& value, bool copy);

  sqlite3_stmt* stmt_ = nullptr;
  CacheSlot* slot_ = nullptr;            // null when this handle owns the statement
  const StatementHook* hook_ = nullptr;  // the connection's, owned by it
};

class Connection {
 public:
  // Opens the database file with the given sqlite3_open_v2 flags. On failure the handle is
  // closed and SQLite's error is returned.
  static tl::expected<Connection, DbError> open(const std::string& filename, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // REQUIRES: no `Statement` of this connection is still alive.
  ~Connection();

  // Runs a text of one or more statements without parameters, one after another.
  tl::expected<void, DbError> exec(const std::string& sql);

  // The cached statement for this text, prepared on first use. A text whose cached statement
  // is already in use by a live handle gets a fresh statement of its own instead.
  tl::expected<Statement, DbError> prepare(std::string_view sql);

  // True while an explicit transaction is open on this connection.
  bool in_transaction() const;

  // From now on every statement run on this connection is first put to `hook` (none: no
  // hook). REQUIRES: no `Statement` of this connection is alive.
  void set_statement_hook(StatementHook hook);

  void set_busy_timeout(int milliseconds);
  void enable_extended_result_codes();

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  DbError last_error() const;
  void close();

  static constexpr std::size_t kCacheCapacity = 64;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };

  sqlite3* db_ = nullptr;
  // On the heap, so that statements keep pointing at it when the connection moves.
  std::unique_ptr<const StatementHook> hook_;
  std::unordered_map<std::string, std::unique_ptr<Statement::CacheSlot>, TextHash, std::equal_to<>>
      cache_;
  std::uint64_t use_clock_ = 0;
};

}  // namespace tessary::db
