// Telling a damaged note database from a failing one, and setting a damaged one aside.
//
// `vault.db` holds only records that a scan rebuilds from the vault's files, so a file that
// SQLite cannot read as a database is moved out of the way (kept beside it in the data folder,
// never deleted) and a new one is built. Errors that another moment could mend (a busy file,
// a full disk, a missing permission) are not damage and are reported as they are.
//
// Thread-safety: plain functions; REQUIRES: the caller holds the vault's `VaultLock`, so that
// no other instance uses the files being moved.
#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>

#include "db/error.hpp"
#include "vault/error.hpp"

namespace tessary::vault {

// Whether the error says the file is not a database or is corrupt.
bool is_damaged_database(const db::DbError& error);

// Moves the data folder's `vault.db`, with its `-wal` and `-shm` files when present, to the
// first free name `vault.db.damaged-N` (N from 1; the two companions as `vault.db.damaged-N-wal`
// and `-shm`, so that SQLite still reads them as one) and returns that name. The companions
// move first: a new `vault.db` never meets the old log. A failed move is `VaultError::Io`.
tl::expected<std::string, VaultError> set_aside_damaged_database(
    const std::filesystem::path& data_folder);

}  // namespace tessary::vault
