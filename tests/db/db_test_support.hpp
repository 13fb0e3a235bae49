// Test support for the note database: a temporary folder removed afterwards, notes with
// fixed fields, and raw reads of single values.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "db/schema.hpp"
#include "models/note.hpp"
#include "support/db_rows.hpp"

namespace tessary::db::testing {

// Unique folder made by mkdtemp and removed with its contents on destruction. Copying is deleted
// so that only one owner removes it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-db-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Names the database file only; opening it creates the file.
  std::filesystem::path db_path() const { return path_ / "vault.db"; }

 private:
  std::filesystem::path path_;
};

// Fixed timestamps and word count make a stored note and its read-back compare equal. updated_at
// can vary so that tests can set the order.
inline models::Note make_note(std::string title, std::string file_path,
                              std::int64_t updated_at = 100) {
  models::Note note = models::Note::create(title, "# " + title + "\nbody", std::move(file_path));
  note.created_at = 50;
  note.updated_at = updated_at;
  note.word_count = 1;
  return note;
}

// A database in a fresh temporary folder.
class DbTest : public ::testing::Test {
 protected:
  // If the open fails, the ASSERT ends SetUp and leaves db_ empty.
  void SetUp() override {
    auto opened = Database::open(dir_.db_path());
    ASSERT_TRUE(opened) << opened.error().message();
    db_.emplace(std::move(*opened));
  }

  // Valid only after SetUp opened the database.
  Database& db() { return *db_; }

  DbResult<void> insert_edge(const models::Edge& edge) {
    return tessary::testing::insert_edge(db(), edge);
  }

  // An insertion failure is reported, but the note is still returned to the caller.
  models::Note store(std::string title, std::string file_path, std::int64_t updated_at = 100) {
    models::Note note = make_note(std::move(title), std::move(file_path), updated_at);
    auto inserted = db().insert_note(note);
    EXPECT_TRUE(inserted) << inserted.error().message();
    return note;
  }

  void exec(std::string_view sql, std::initializer_list<SqlValue> params = {}) {
    auto done = db().execute(sql, params);
    ASSERT_TRUE(done) << done.error().message();
  }

  // The first column of the first row as text ("NULL" for NULL), or "" for no row.
  std::string text_of(std::string_view sql, std::initializer_list<SqlValue> params = {}) {
    // Each failed step is reported and gives "".
    auto statement = db().prepare(sql);
    EXPECT_TRUE(statement);
    if (!statement)
      return "";
    EXPECT_TRUE(statement->bind(params));
    auto row = statement->step();
    EXPECT_TRUE(row);
    if (!row || !*row)
      return "";
    // Reads the column as text first. If that fails, it tries an integer and then a real, and
    // answers "?" when none fits.
    auto value = statement->optional_text(0);
    if (!value) {
      auto number = statement->optional_int64(0);
      if (number && *number)
        return std::to_string(**number);
      auto real = statement->optional_real(0);
      if (real && *real)
        return std::to_string(**real);
      return "?";
    }
    // A NULL read as text gives "NULL".
    return value->value_or("NULL");
  }

  // For queries whose first value is an integer. std::stoll throws on "", "NULL" or "?".
  std::int64_t count_of(std::string_view sql, std::initializer_list<SqlValue> params = {}) {
    return std::stoll(text_of(sql, params));
  }

  // Declared before db_, so the connection closes before the folder is removed.
  TempDir dir_;
  std::optional<Database> db_;
};

}  // namespace tessary::db::testing
