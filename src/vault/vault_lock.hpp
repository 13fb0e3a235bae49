// VaultLock: the mark of the one instance of Tessary (one process: the window or a bridge)
// that writes a vault, an exclusive advisory lock (flock) on the file `instance.lock` in the
// vault's data folder. It is held from a successful `acquire` until its last owner drops it;
// the system drops it when the process ends in any way, so an instance that was killed never
// blocks the next opening.
//
// Within one process every `acquire` of the same lock file answers the lock already held, so
// a reopening of the open vault (whose manager still holds it) keeps it; another process is
// refused at once instead of waiting. Owned by the vault managers of that vault, by shared
// pointer. Thread-safe: `acquire` may be called from any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <tl/expected.hpp>

#include "vault/error.hpp"

namespace tessary::vault {

class VaultLock {
 public:
  static constexpr std::string_view kFileName = "instance.lock";

  // Locks the lock file of the data folder, creating the file when missing. Refused with
  // `VaultError::in_use` (naming `vault`) when another process holds it; `VaultError::Io`
  // when the file cannot be opened or locked.
  static tl::expected<std::shared_ptr<const VaultLock>, VaultError> acquire(
      const std::filesystem::path& data_folder, std::string_view vault);

  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;
  // Closing the descriptor drops the lock.
  ~VaultLock();

 private:
  VaultLock(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}

  int fd_;
  // The lock file's identity in this process's table of held locks.
  dev_t device_;
  ino_t inode_;
};

}  // namespace tessary::vault
