#include "db/transactions.hpp"

namespace tessary::db {

namespace {

// The connection's page cache while it reads, and during a bulk write's transaction. A scan
// touches every row; 64 MiB keeps it from re-reading and spilling pages in the middle of its
// transaction, while one of 256 MiB filled with the pages the transaction wrote (the whole
// database of a fresh 50,000-note vault) on top of the scan's parsed notes, without making the
// scan measurably faster. In KiB, SQLite's unit for a negative cache_size.
constexpr const char* kReadingCache = "PRAGMA cache_size = -262144";
constexpr const char* kBulkWriteCache = "PRAGMA cache_size = -65536";

}  // namespace

void use_writer_settings(const Database& db) {
  // A write inside a bulk transaction keeps a statement journal so that a failing statement
  // undoes only itself; in memory that costs no file writes.
  (void)db.execute("PRAGMA temp_store = MEMORY");
  // Listings read every note; a page cache that holds a large vault's notes keeps them from
  // re-reading the file (a bulk write holds its own transaction to less).
  (void)db.execute(kReadingCache);
}

WriteTransaction::~WriteTransaction() {
  if (open_) {
    (void)db_.execute("ROLLBACK");
  }
}

DbResult<void> WriteTransaction::begin() {
  auto begun = db_.execute("BEGIN IMMEDIATE");
  open_ = begun.has_value();
  return begun;
}

DbResult<void> WriteTransaction::commit() {
  auto committed = db_.execute("COMMIT");
  if (committed) {
    open_ = false;
  }
  return committed;
}

BulkWriteTransaction::BulkWriteTransaction(const Database& db) : db_(db) {
  (void)db_.execute(kBulkWriteCache);
  open_ = db_.execute("BEGIN IMMEDIATE").has_value();
}

BulkWriteTransaction::~BulkWriteTransaction() {
  (void)commit();
  (void)db_.execute(kReadingCache);
}

void BulkWriteTransaction::defer_indexes() {
  if (open_) {
    deferred_ = true;
    (void)db_.drop_secondary_indexes();  // an index still there is merely kept up row by row
  }
}

DbResult<void> BulkWriteTransaction::commit() {
  if (!open_) {
    return {};
  }
  open_ = false;
  if (deferred_) {
    deferred_ = false;
    if (auto created = db_.create_secondary_indexes(); !created) {
      (void)db_.execute("ROLLBACK");
      return created;
    }
  }
  auto committed = db_.execute("COMMIT");
  if (!committed) {
    (void)db_.execute("ROLLBACK");
  }
  return committed;
}

}  // namespace tessary::db
