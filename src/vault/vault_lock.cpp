#include "vault/vault_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tessary::vault {

namespace {

// The locks this process holds, by the lock file's device and inode: however the vault's path
// is spelled, one file is one lock. A second flock of the file from this process would be
// refused like another process's, so the held one is shared instead.
using FileId = std::pair<dev_t, ino_t>;

struct HeldLocks {
  std::mutex mutex;
  std::map<FileId, std::weak_ptr<const VaultLock>> locks;
};

HeldLocks& held_locks() {
  static HeldLocks held;
  return held;
}

VaultError io_error(const std::string& what, const std::filesystem::path& file, int error) {
  return VaultError::io(what + " " + file.string() + ": " + std::strerror(error));
}

}  // namespace

tl::expected<std::shared_ptr<const VaultLock>, VaultError> VaultLock::acquire(
    const std::filesystem::path& data_folder, std::string_view vault) {
  const std::filesystem::path file = data_folder / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return tl::unexpected(io_error("cannot open", file, errno));
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return tl::unexpected(io_error("cannot read", file, error));
  }
  const FileId id{status.st_dev, status.st_ino};

  HeldLocks& held = held_locks();
  std::unique_lock guard(held.mutex);
  for (auto entry = held.locks.find(id); entry != held.locks.end(); entry = held.locks.find(id)) {
    if (auto existing = entry->second.lock()) {
      ::close(fd);
      return existing;
    }
    // Its last owner is dropping it right now; the lock is free once its destructor has run.
    guard.unlock();
    std::this_thread::yield();
    guard.lock();
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return tl::unexpected(VaultError::in_use(std::string(vault)));
    }
    return tl::unexpected(io_error("cannot lock", file, error));
  }
  // Not make_shared: the constructor is private.
  std::shared_ptr<const VaultLock> lock(new VaultLock(fd, id.first, id.second));
  held.locks[id] = lock;
  return lock;
}

VaultLock::~VaultLock() {
  HeldLocks& held = held_locks();
  std::lock_guard guard(held.mutex);
  ::close(fd_);
  // The entry goes once the lock is released, not when it expires, so that an acquire
  // meanwhile waits instead of meeting its own process's flock.
  held.locks.erase({device_, inode_});
}

}  // namespace tessary::vault
