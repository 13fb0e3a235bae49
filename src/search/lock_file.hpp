// LockFile: an exclusive advisory lock (flock) on a file, held from a successful `acquire`
// until the object is destroyed. A second `acquire` on the same file fails at once, from
// this process or another, instead of waiting. Movable, not copyable; not thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <tl/expected.hpp>

namespace tessary::search {

class LockFile {
 public:
  // Creates the file when missing and locks it. Fails with a message naming the file.
  static tl::expected<LockFile, std::string> acquire(const std::filesystem::path& path);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

 private:
  explicit LockFile(int fd) : fd_(fd) {}
  void release();

  int fd_ = -1;
};

}  // namespace tessary::search
