// Failures on demand, for the tests of failure paths, which must run the same as root (where
// permissions stop nothing): a file system that fails chosen operations and hands the rest to
// the real one, and a database statement hook that fails chosen statements. A failure is armed
// for an operation of a kind whose path (or statement text) holds a given part, from its Nth
// occurrence on, for a number of occurrences in a row.
//
// Thread-safe: the scan reads files on many threads at once.
#pragma once

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "db/error.hpp"
#include "db/sqlite.hpp"
#include "vault/file_system.hpp"

namespace tessary::testing {

// SQLite's own answer when another connection holds the lock past the busy wait.
inline db::DbError database_locked() {
  return db::DbError::sqlite(5, "database is locked");  // SQLITE_BUSY
}

// Which occurrences of a matching operation fail.
struct FaultSchedule {
  int nth = 1;    // the first to fail, counted from 1 among the matching ones from now on
  int times = 1;  // how many fail in a row from there; 0: every one from there on
};

namespace detail {

// Armed failures of one kind of operation, each with what it fails with.
template <typename Error>
class Faults {
 public:
  void arm(std::string part, Error error, FaultSchedule schedule) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(part), std::move(error), schedule.nth - 1, schedule.times});
  }
  void clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
  }
  // The failure of this occurrence, if one is armed for one of the texts.
  std::optional<Error> check(std::string_view text, std::string_view other = {}) {
    std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
      const bool matches = text.find(rule.part) != std::string_view::npos ||
                           (!other.empty() && other.find(rule.part) != std::string_view::npos);
      if (!matches || rule.spent) {
        continue;
      }
      if (rule.skip > 0) {
        --rule.skip;
        continue;
      }
      if (rule.times > 0 && --rule.times == 0) {
        rule.spent = true;
      }
      return rule.error;
    }
    return std::nullopt;
  }

 private:
  struct Rule {
    std::string part;
    Error error;
    int skip;
    int times;
    bool spent = false;
  };
  std::mutex mutex_;
  std::vector<Rule> rules_;
};

}  // namespace detail

class FaultyFileSystem final : public vault::FileSystem {
 public:
  enum class Op { Read, Write, Rename, Remove, RemoveFolder, CreateFolders, ListFolder };
  static constexpr std::size_t kOps = 7;

  // Fails operations of `op` on a path holding `path_part` (for a rename: either path) with
  // the system error number `error`; the empty part matches every path. A failing operation
  // changes nothing on disk.
  void fail(Op op, std::string path_part, int error = EIO, FaultSchedule schedule = {}) {
    faults_[static_cast<std::size_t>(op)].arm(std::move(path_part), error, schedule);
  }
  void clear() {
    for (auto& faults : faults_) {
      faults.clear();
    }
  }

  tl::expected<std::string, int> read_file(const std::filesystem::path& path) const override {
    if (auto error = check(Op::Read, path)) {
      return tl::unexpected(*error);
    }
    return real_->read_file(path);
  }
  tl::expected<void, std::error_code> write_file(const std::filesystem::path& path,
                                                 std::string_view contents,
                                                 vault::WriteMode mode) override {
    if (auto error = check(Op::Write, path)) {
      return tl::unexpected(code(*error));
    }
    return real_->write_file(path, contents, mode);
  }
  std::error_code rename(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
    if (auto error = check(Op::Rename, from, to)) {
      return code(*error);
    }
    return real_->rename(from, to);
  }
  std::error_code remove_file(const std::filesystem::path& path) override {
    if (auto error = check(Op::Remove, path)) {
      return code(*error);
    }
    return real_->remove_file(path);
  }
  std::error_code remove_folder(const std::filesystem::path& path) override {
    if (auto error = check(Op::RemoveFolder, path)) {
      return code(*error);
    }
    return real_->remove_folder(path);
  }
  std::error_code create_folders(const std::filesystem::path& path) override {
    if (auto error = check(Op::CreateFolders, path)) {
      return code(*error);
    }
    return real_->create_folders(path);
  }
  tl::expected<vault::FolderListing, std::error_code> list_folder(
      const std::filesystem::path& path) const override {
    if (auto error = check(Op::ListFolder, path)) {
      return tl::unexpected(code(*error));
    }
    return real_->list_folder(path);
  }

 private:
  static std::error_code code(int error) { return {error, std::system_category()}; }
  std::optional<int> check(Op op, const std::filesystem::path& path,
                           const std::filesystem::path& other = {}) const {
    return faults_[static_cast<std::size_t>(op)].check(path.native(), other.native());
  }

  std::shared_ptr<vault::FileSystem> real_ = vault::real_file_system();
  mutable detail::Faults<int> faults_[kOps];
};

// Failures of database statements, handed to a connection as its hook (`hook()`); copies share
// what is armed.
class StatementFaults {
 public:
  // Fails statements whose text holds `sql_part` ("COMMIT", "UPDATE notes SET") with `error`.
  void fail(std::string sql_part, db::DbError error = database_locked(),
            FaultSchedule schedule = {}) {
    faults_->arm(std::move(sql_part), std::move(error), schedule);
  }
  void clear() { faults_->clear(); }

  db::StatementHook hook() const {
    return [faults = faults_](std::string_view sql) { return faults->check(sql); };
  }

 private:
  std::shared_ptr<detail::Faults<db::DbError>> faults_ =
      std::make_shared<detail::Faults<db::DbError>>();
};

}  // namespace tessary::testing
