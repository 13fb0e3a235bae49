/*
 * Implements FileSystem with POSIX calls and std::filesystem, returning each failure as the
 * system's error rather than throwing. Writes go through atomic_file. real_file_system hands every
 * caller one shared instance, made on first use.
 */
#include "vault/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tessary::vault {

namespace fs = std::filesystem;

// readdir returns null both at the end and on an error, so either one ends the listing.
std::optional<FolderListing::Entry> FolderListing::next() {
  while (const dirent* entry = ::readdir(dir_)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      return Entry{name, entry->d_type};
    }
  }
  return std::nullopt;
}

namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

class RealFileSystem final : public FileSystem {
 public:
  tl::expected<std::string, int> read_file(const fs::path& path) const override {
    // Non-blocking, so that a file swapped for a pipe after a listing cannot stall a reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      return tl::unexpected(errno);
    }
    struct stat status {};
    std::string content;
    int error = 0;
    if (::fstat(fd, &status) != 0) {
      error = errno;
    } else if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
    } else {
      // st_size only sizes the reservation. Reading goes on until read returns 0, so a file that
      // grows, or reports size 0, is still read whole.
      content.reserve(static_cast<std::size_t>(status.st_size));
      char buffer[65536];
      for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
          if (errno == EINTR) {
            continue;
          }
          error = errno;
          break;
        }
        if (got == 0) {
          break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
      }
    }
    ::close(fd);
    if (error != 0) {
      return tl::unexpected(error);
    }
    return content;
  }

  tl::expected<void, std::error_code> write_file(const fs::path& path, std::string_view contents,
                                                 WriteMode mode) override {
    return atomic_file::write(path, contents, mode);
  }

  std::error_code rename(const fs::path& from, const fs::path& to) override {
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec;
  }

  std::error_code remove_file(const fs::path& path) override {
    std::error_code ec;
    fs::remove(path, ec);
    return ec;
  }

  std::error_code remove_folder(const fs::path& path) override {
    // rmdir refuses a file (ENOTDIR) and a folder that is not empty (ENOTEMPTY), unlike
    // fs::remove.
    return ::rmdir(path.c_str()) == 0 ? std::error_code() : last_error();
  }

  std::error_code create_folders(const fs::path& path) override {
    std::error_code ec;
    fs::create_directories(path, ec);
    return ec;
  }

  tl::expected<FolderListing, std::error_code> list_folder(const fs::path& path) const override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
      // The error is taken before close, which could change errno. On success fdopendir owns fd,
      // so it is closed only when fdopendir failed.
      const std::error_code error = last_error();
      if (fd >= 0) {
        ::close(fd);
      }
      return tl::unexpected(error);
    }
    return FolderListing(dir);
  }
};

}  // namespace

std::shared_ptr<FileSystem> real_file_system() {
  // A function-local static is built once, even when first calls race.
  static const auto real = std::make_shared<RealFileSystem>();
  return real;
}

}  // namespace tessary::vault
