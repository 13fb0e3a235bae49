// DbError: the error of every note-database operation.
//
// A plain value. It carries either SQLite's extended result code with SQLite's own message
// text, unchanged, or a row-conversion failure (a column holding a value of the wrong kind)
// with a message of ours. `message()` is the text callers show after "Database error: ".
#pragma once

#include <string>
#include <utility>

namespace tessary::db {

class DbError {
 public:
  enum class Kind { Sqlite, Conversion };

  // An error reported by SQLite: its extended result code and its message, as given.
  static DbError sqlite(int extended_code, std::string message) {
    return {Kind::Sqlite, extended_code, std::move(message)};
  }
  // A stored value that cannot become the field it maps to. The code is SQLITE_MISMATCH.
  static DbError conversion(std::string message) {
    return {Kind::Conversion, kMismatchCode, std::move(message)};
  }

  Kind kind() const { return kind_; }
  // SQLite's extended result code (SQLITE_MISMATCH for a conversion error).
  int code() const { return code_; }
  const std::string& message() const { return message_; }

  bool operator==(const DbError&) const = default;

 private:
  static constexpr int kMismatchCode = 20;  // SQLITE_MISMATCH, without pulling in sqlite3.h

  DbError(Kind kind, int code, std::string message)
      : kind_(kind), code_(code), message_(std::move(message)) {}

  Kind kind_;
  int code_;
  std::string message_;
};

}  // namespace tessary::db
