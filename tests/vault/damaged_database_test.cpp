// Which database errors are damage, and how a damaged file is set aside with its companions.
#include "vault/damaged_database.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "manager_fixture.hpp"

namespace tessary::vault::testing {
namespace {

TEST(DamagedDatabase, OnlyAnUnreadableFileIsDamage) {
  EXPECT_TRUE(is_damaged_database(db::DbError::sqlite(SQLITE_NOTADB, "file is not a database")));
  EXPECT_TRUE(is_damaged_database(db::DbError::sqlite(SQLITE_CORRUPT_INDEX, "malformed")));
  for (int code : {SQLITE_BUSY, SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_IOERR_WRITE, SQLITE_READONLY})
    EXPECT_FALSE(is_damaged_database(db::DbError::sqlite(code, "not damage"))) << code;
  EXPECT_FALSE(is_damaged_database(db::DbError::conversion("a bad column")));
}

TEST(DamagedDatabase, IsMovedAsideWithItsCompanionsUnderTheFirstFreeName) {
  TempDir dir;
  const fs::path data = dir.path();
  write_file(data / "vault.db", "first");
  write_file(data / "vault.db-wal", "first log");
  write_file(data / "vault.db-shm", "first index");
  // A name whose companion alone is taken is not free either.
  write_file(data / "vault.db.damaged-1-wal", "older");

  auto name = set_aside_damaged_database(data);
  ASSERT_TRUE(name) << name.error().to_string();
  EXPECT_EQ(*name, "vault.db.damaged-2");
  EXPECT_EQ(read_file(data / "vault.db.damaged-2"), "first");
  EXPECT_EQ(read_file(data / "vault.db.damaged-2-wal"), "first log");
  EXPECT_EQ(read_file(data / "vault.db.damaged-2-shm"), "first index");
  EXPECT_EQ(read_file(data / "vault.db.damaged-1-wal"), "older");
  for (const char* gone : {"vault.db", "vault.db-wal", "vault.db-shm"})
    EXPECT_FALSE(fs::exists(data / gone)) << gone;

  // Without companions only the file moves; a missing file is an IO error and moves nothing.
  write_file(data / "vault.db", "second");
  EXPECT_EQ(set_aside_damaged_database(data).value(), "vault.db.damaged-3");
  auto missing = set_aside_damaged_database(data);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), VaultError::Kind::Io);
  EXPECT_FALSE(fs::exists(data / "vault.db.damaged-4"));
}

}  // namespace
}  // namespace tessary::vault::testing
