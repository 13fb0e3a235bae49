// Transactions on a `Database`'s connection, as scoped objects, and the page-cache settings
// that go with them.
//
// `WriteTransaction` is an all-or-nothing write: rolled back unless committed.
// `BulkWriteTransaction` holds a long series of writes (a whole vault's scan) in one
// transaction that is committed on every path, so that a failure keeps what was written
// before it, as statement-by-statement writing would.
//
// Ownership: each borrows the `Database`, which must outlive it.
// Thread-safety: none; REQUIRES the caller's exclusive use of the connection for the
// transaction's whole life.
#pragma once

#include "db/schema.hpp"

namespace tessary::db {

// The settings of the connection that writes: statement journals kept in memory and the
// page cache for reading. Their failures are ignored: the connection works without them.
void use_writer_settings(const Database& db);

class WriteTransaction {
 public:
  explicit WriteTransaction(const Database& db) : db_(db) {}
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction();

  DbResult<void> begin();
  DbResult<void> commit();

 private:
  const Database& db_;
  bool open_ = false;
};

class BulkWriteTransaction {
 public:
  // Begins at once, with the page cache of a bulk write; a failure to begin leaves the
  // writes to commit one by one.
  explicit BulkWriteTransaction(const Database& db);
  BulkWriteTransaction(const BulkWriteTransaction&) = delete;
  BulkWriteTransaction& operator=(const BulkWriteTransaction&) = delete;
  // Commits what is still open and puts the reading page cache back.
  ~BulkWriteTransaction();

  // A fill of an empty database writes its rows without the indexes no constraint needs; the
  // commit builds them. Only inside the transaction, which restores them on any rollback.
  void defer_indexes();

  DbResult<void> commit();

 private:
  const Database& db_;
  bool open_ = false;
  bool deferred_ = false;
};

}  // namespace tessary::db
