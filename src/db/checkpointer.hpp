// BackgroundCheckpointer: copies a connection's write-ahead log back into the database file on
// a thread of its own, so that a commit never waits for that copy and its file syncs.
//
// SQLite's automatic checkpoint runs inside the commit that leaves the log at 1,000 pages or
// more, on the committing thread. Once attached, this object takes that over: the commit only
// signals it, and its thread runs a passive checkpoint on a second connection to the same file,
// which never blocks the writer and never waits for one. The file's contents, and what every
// reader sees, stay those of the commits; only the moment of the copy moves.
//
// Ownership: owns its thread and its connection; the attached connection must outlive it (its
// destructor detaches from it first, then stops and joins the thread).
// Thread-safety: `request` may be called from any thread; the rest from the owner's.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tessary::db {

class BackgroundCheckpointer {
 public:
  // Opens a second connection to the file of `writer` and takes over its automatic
  // checkpoints; none when that connection cannot be opened (the automatic ones then stay).
  static std::unique_ptr<BackgroundCheckpointer> attach(sqlite3* writer);

  BackgroundCheckpointer(const BackgroundCheckpointer&) = delete;
  BackgroundCheckpointer& operator=(const BackgroundCheckpointer&) = delete;
  // Gives the writer its automatic checkpoints back, then ends the thread.
  ~BackgroundCheckpointer();

  // Asks for a checkpoint soon; requests made while one is pending are one request.
  void request();

 private:
  BackgroundCheckpointer(sqlite3* writer, sqlite3* own);
  void run();

  sqlite3* writer_;
  sqlite3* own_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tessary::db
