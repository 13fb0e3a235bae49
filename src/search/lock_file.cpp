/*
 * Holds a non-blocking exclusive flock through an owned descriptor; a move passes the descriptor
 * on and leaves -1 behind, so the source's release closes nothing.
 */
#include "search/lock_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tessary::search {

tl::expected<LockFile, std::string> LockFile::acquire(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return tl::make_unexpected("cannot open lock file " + path.string() + ": " +
                               std::strerror(errno));
  }
  // LOCK_NB makes a lock already held fail at once with EWOULDBLOCK instead of waiting; errno is
  // saved before close can change it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return tl::make_unexpected("the index is locked by another writer (" + path.string() + ")");
    }
    return tl::make_unexpected("cannot lock " + path.string() + ": " + std::strerror(error));
  }
  return LockFile(fd);
}

LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  // A self-move is skipped, since releasing first would close the descriptor about to be kept.
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockFile::~LockFile() {
  release();
}

void LockFile::release() {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

}  // namespace tessary::search
