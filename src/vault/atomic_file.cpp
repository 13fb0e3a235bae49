/*
 * Replaces or creates a file all at once. It follows links to the real destination, writes a
 * hidden temporary file beside it, and syncs that file. It then renames it over the destination,
 * or without replacing for CreateNew, and syncs the folder. TempFile closes and unlinks the
 * temporary file on every early return.
 */
#include "vault/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "models/ids.hpp"

namespace tessary::vault::atomic_file {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() {
  // errno is read at once. A failing return builds its error before TempFile's destructor runs
  // close and unlink, which could change errno.
  return {errno, std::generic_category()};
}

// Closes the descriptor and removes the temporary file unless the write was committed.
class TempFile {
 public:
  TempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    close_fd();
    if (!committed_) {
      ::unlink(path_.c_str());
    }
  }

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  bool close_fd() {
    if (fd_ < 0) {
      return true;
    }
    // The descriptor is marked closed even when close fails, so the destructor never closes it
    // twice.
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }
  void commit() { committed_ = true; }

 private:
  int fd_;
  fs::path path_;
  bool committed_ = false;
};

bool write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    // A short write removes only the bytes written and loops; an interrupted write is retried.
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Renames without replacing: fails with EEXIST when the destination appeared meanwhile.
int rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // EINVAL or ENOSYS means the file system or kernel lacks the flag, so the link fallback is
  // tried; any other error, such as EEXIST, is final.
  if (errno != EINVAL && errno != ENOSYS) {
    return -1;
  }
#endif
  // A file system without the flag: a hard link refuses an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return -1;
  }
  ::unlink(from.c_str());
  return 0;
}

void sync_folder(const fs::path& folder) {
  // A bare relative file name has an empty parent, so the current folder is synced. Failures here
  // are ignored because the rename has already happened.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

tl::expected<fs::path, std::error_code> resolve_links(const fs::path& path) {
  fs::path current = path;
  // At most 41 links are read before ELOOP is reported.
  for (int hops = 0; hops <= 40; ++hops) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(current, ec);
    // A missing path is returned as it stands, so a file not yet created keeps its own path.
    if (ec || status.type() != fs::file_type::symlink) {
      return current;
    }
    fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      return tl::unexpected(ec);
    }
    // A relative target counts from the link's folder: "/v/a" pointing at "b/c" gives "/v/b/c".
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return tl::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

tl::expected<void, std::error_code> write(const fs::path& path, std::string_view contents,
                                          Mode mode) {
  auto resolved = resolve_links(path);
  if (!resolved) {
    return tl::unexpected(resolved.error());
  }
  const fs::path& destination = *resolved;
  const fs::path folder = destination.parent_path();

  struct stat existing {};
  const bool replacing = ::stat(destination.c_str(), &existing) == 0;
  if (replacing && mode == Mode::CreateNew) {
    return tl::unexpected(std::make_error_code(std::errc::file_exists));
  }
  if (replacing && S_ISDIR(existing.st_mode)) {
    return tl::unexpected(std::make_error_code(std::errc::is_a_directory));
  }

  // Part of the name keeps the file recognisable; the cut keeps it within the name limit.
  const std::string name = destination.filename().string().substr(0, 200);
  // With the 200-byte cut, the name is at most 1 + 200 + 1 + 8 + 4 = 214 bytes, under the usual
  // 255-byte limit.
  const std::string temp_name = "." + name + "." + models::new_uuid().substr(0, 8) + ".tmp";
  const fs::path temp_path = folder / temp_name;
  // O_EXCL never reuses an existing file; the 0666 mode is still narrowed by the umask.
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return tl::unexpected(last_error());
  }
  TempFile temp(fd, temp_path);
  // The permission bits of the file being replaced are copied, so the rename keeps its mode.
  if (replacing && ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) {
    return tl::unexpected(last_error());
  }
  if (!write_all(temp.fd(), contents) || ::fsync(temp.fd()) != 0) {
    return tl::unexpected(last_error());
  }
  if (!temp.close_fd()) {
    return tl::unexpected(last_error());
  }
  // For CreateNew, a file created at the destination after the stat makes the rename fail with
  // EEXIST instead of being overwritten.
  const int renamed = mode == Mode::CreateNew ? rename_no_replace(temp.path(), destination)
                                              : ::rename(temp.path().c_str(), destination.c_str());
  if (renamed != 0) {
    return tl::unexpected(last_error());
  }
  // The commit comes only after the rename, so the destructor no longer unlinks a path that now
  // names the destination.
  temp.commit();
  sync_folder(folder);
  return {};
}

}  // namespace tessary::vault::atomic_file
