#include "db/checkpointer.hpp"

#include <sqlite3.h>

namespace tessary::db {

namespace {

// SQLite's own threshold for its automatic checkpoint.
constexpr int kCheckpointPages = 1000;
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

int on_commit(void* checkpointer, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) {
    static_cast<BackgroundCheckpointer*>(checkpointer)->request();
  }
  return SQLITE_OK;
}

}  // namespace

std::unique_ptr<BackgroundCheckpointer> BackgroundCheckpointer::attach(sqlite3* writer) {
  const char* filename = sqlite3_db_filename(writer, "main");
  if (filename == nullptr || *filename == '\0') {
    return nullptr;  // an in-memory or temporary database has no log to copy
  }
  sqlite3* own = nullptr;
  if (sqlite3_open_v2(filename, &own, kOpenFlags, nullptr) != SQLITE_OK ||
      sqlite3_exec(own, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(own);
    return nullptr;
  }
  std::unique_ptr<BackgroundCheckpointer> checkpointer(new BackgroundCheckpointer(writer, own));
  sqlite3_wal_hook(writer, on_commit, checkpointer.get());
  return checkpointer;
}

BackgroundCheckpointer::BackgroundCheckpointer(sqlite3* writer, sqlite3* own)
    : writer_(writer), own_(own), thread_([this] { run(); }) {}

BackgroundCheckpointer::~BackgroundCheckpointer() {
  sqlite3_wal_autocheckpoint(writer_, kCheckpointPages);
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  sqlite3_close_v2(own_);
}

void BackgroundCheckpointer::request() {
  {
    std::scoped_lock lock(mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

void BackgroundCheckpointer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (stopping_) {
      return;
    }
    pending_ = false;
    lock.unlock();
    // Passive: copies what no reader still needs and gives up at once on a lock; the next
    // request copies the rest.
    (void)sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
}

}  // namespace tessary::db
