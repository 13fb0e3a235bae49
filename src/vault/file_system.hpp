// FileSystem: every file operation a vault manager makes on the vault's folders and note
// files, behind one small interface, so that a test can hand the manager one that fails a
// chosen operation (a read of one file, the Nth write, a rename) also where the tests run as
// root and permissions stop nothing. Queries of metadata (whether something is at a path, what
// kind it is, where links lead) go to the system directly: they change nothing.
//
// `real_file_system()` is the system's own, shared by every manager that is given no other.
// Ownership: a manager holds its file system through a shared pointer; a `FolderListing`
// owns its open folder. Thread-safety: every implementation must be safe to call from many
// threads at once (the scan reads files on the thread pool); a listing is used by one thread.
#pragma once

#include <dirent.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tl/expected.hpp>
#include <utility>

#include "vault/atomic_file.hpp"

namespace tessary::vault {

using WriteMode = atomic_file::Mode;

// One folder being read: its entries one at a time, "." and ".." left out.
class FolderListing {
 public:
  struct Entry {
    std::string_view name;  // valid until the next call of `next`
    unsigned char type;     // the listing's DT_ type
  };

  // Takes over an open folder stream.
  explicit FolderListing(DIR* dir) : dir_(dir) {}
  FolderListing(FolderListing&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
  FolderListing& operator=(FolderListing&& other) noexcept {
    std::swap(dir_, other.dir_);
    return *this;
  }
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing() {
    if (dir_ != nullptr) {
      ::closedir(dir_);
    }
  }

  std::optional<Entry> next();
  // The open folder's descriptor, for reading an entry's metadata relative to it.
  int fd() const { return ::dirfd(dir_); }

 private:
  DIR* dir_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole file's bytes. Fails with the system's error number.
  virtual tl::expected<std::string, int> read_file(const std::filesystem::path& path) const = 0;
  // Writes the whole file so that a reader never sees it half done (see atomic_file.hpp): the
  // text is flushed to disk before it replaces the file, and the folder is synced after.
  virtual tl::expected<void, std::error_code> write_file(const std::filesystem::path& path,
                                                         std::string_view contents,
                                                         WriteMode mode) = 0;
  // Renames a file or folder; an existing destination is replaced as rename(2) does.
  virtual std::error_code rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  // Removes a file, a symbolic link (not what it leads to) or an empty folder; nothing at the
  // path is no error.
  virtual std::error_code remove_file(const std::filesystem::path& path) = 0;
  // Removes an empty folder.
  virtual std::error_code remove_folder(const std::filesystem::path& path) = 0;
  // Creates the folder and its missing parents; one that exists already is no error.
  virtual std::error_code create_folders(const std::filesystem::path& path) = 0;
  // Opens a folder for listing, following symbolic links.
  virtual tl::expected<FolderListing, std::error_code> list_folder(
      const std::filesystem::path& path) const = 0;
};

// The system's own file system.
std::shared_ptr<FileSystem> real_file_system();

}  // namespace tessary::vault
