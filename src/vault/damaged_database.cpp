/*
 * Recognises SQLite's not-a-database and corrupt results and moves a damaged vault.db, with its
 * -wal and -shm files, to a numbered name in the data folder. free_name tries numbers from 1 until
 * the name and both companion names are free. set_aside_damaged_database then renames the
 * companions before the database itself.
 */
#include "vault/damaged_database.hpp"

#include <sqlite3.h>

#include <array>
#include <string_view>
#include <system_error>

namespace tessary::vault {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDatabase = "vault.db";
constexpr std::array<std::string_view, 2> kCompanions = {"-wal", "-shm"};

bool present(const fs::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still takes its name; a failed query
  // counts as nothing there.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// A free name for the set-aside copy: neither it nor its companions exist.
std::string free_name(const fs::path& data_folder) {
  for (unsigned n = 1;; ++n) {
    std::string name = std::string(kDatabase) + ".damaged-" + std::to_string(n);
    bool taken = present(data_folder / name);
    for (std::string_view suffix : kCompanions) {
      taken = taken || present(data_folder / (name + std::string(suffix)));
    }
    if (!taken) {
      return name;
    }
  }
}

}  // namespace

bool is_damaged_database(const db::DbError& error) {
  // Extended result codes keep the primary code in the low byte, so SQLITE_CORRUPT_VTAB (267)
  // masks to 11, SQLITE_CORRUPT.
  const int primary = error.code() & 0xFF;
  return error.kind() == db::DbError::Kind::Sqlite &&
         (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT);
}

tl::expected<std::string, VaultError> set_aside_damaged_database(const fs::path& data_folder) {
  const std::string name = free_name(data_folder);
  std::error_code ec;
  for (std::string_view suffix : kCompanions) {
    const fs::path companion = data_folder / (std::string(kDatabase) + std::string(suffix));
    if (present(companion)) {
      fs::rename(companion, data_folder / (name + std::string(suffix)), ec);
      if (ec) {
        return tl::unexpected(VaultError::io(ec.message()));
      }
    }
  }
  fs::rename(data_folder / kDatabase, data_folder / name, ec);
  if (ec) {
    return tl::unexpected(VaultError::io(ec.message()));
  }
  return name;
}

}  // namespace tessary::vault
