// One instance writes a vault, a damaged database is rebuilt from the files, and an opening
// never meets an earlier opening's indexing thread still holding the index.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <random>
#include <string>

#include "commands/command_harness.hpp"
#include "commands/indexing.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The hold of another instance on a vault: a lock of the vault's lock file through a
// descriptor of its own, as another process takes it. Closing it is that process ending.
class OtherInstance {
 public:
  explicit OtherInstance(const fs::path& vault) {
    fs::create_directories(vault / ".corvel");
    fd_ = ::open((vault / ".corvel" / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  ~OtherInstance() { end(); }
  bool try_lock() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
  void end() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

TEST(OneInstancePerVault, AVaultOpenElsewhereIsRefusedAndTheOpenVaultStaysOpen) {
  TempDir shared;
  shared.write("s.md", note_text("Shared", "in both"));
  TempDir own;
  own.write("o.md", note_text("Own", "only here"));
  OtherInstance other(shared.path());
  ASSERT_TRUE(other.try_lock());
  Harness h;
  h.open_and_complete(own.str());
  h.clear_events();

  const std::string refused = h.error("open_vault", {{"path", shared.str()}});
  EXPECT_TRUE(starts_with(refused, "Vault in use: " + shared.str())) << refused;
  EXPECT_TRUE(h.sink().events().empty());
  EXPECT_FALSE(fs::exists(commands::database_file(shared.str())));
  // The open vault keeps answering, search included, and takes changes.
  EXPECT_EQ(h.ok("get_vault_info")["path"], own.str());
  EXPECT_EQ(h.ok("search_notes", {{"query", "only"}}).size(), 1u);
  EXPECT_EQ(h.ok("create_note", {{"title", "Later"}})["title"], "Later");

  // However long it held the vault, an instance that ended leaves it free.
  other.end();
  EXPECT_EQ(h.open(shared.str())["noteCount"], 1);
}

TEST(OneInstancePerVault, TheOpenVaultIsHeldAcrossReopeningsAndFreedWhenLeft) {
  TempDir vault;
  vault.write("a.md", note_text("Alpha", "apple"));
  TempDir elsewhere;
  Harness h;
  OtherInstance other(vault.path());
  h.open_and_complete(vault.str());
  for (const std::string& spelling : {vault.str(), (vault.path() / "").string()}) {
    h.clear_events();
    h.open_and_complete(spelling);
    EXPECT_EQ(h.ok("search_notes", {{"query", "apple"}}).size(), 1u) << spelling;
    EXPECT_FALSE(other.try_lock()) << spelling;
  }
  h.open(elsewhere.str());
  EXPECT_TRUE(other.try_lock());
}

TEST(DamagedDatabase, IsSetAsideAndRebuiltFromTheFilesOnce) {
  TempDir vault;
  vault.write("a.md", note_text("Alpha", "links to [[Beta]]"));
  vault.write("b.md", note_text("Beta", "banana"));
  { Harness().open(vault.str()); }

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::string garbage(8192, '\0');
  for (char& byte : garbage)
    byte = static_cast<char>(random());
  const fs::path data = commands::data_folder(vault.str());
  write_file(data / "vault.db", garbage);
  write_file(data / "vault.db-wal", "an old log");

  Harness h;
  const Json info = h.open_and_complete(vault.str());
  EXPECT_EQ(info["recordsRebuilt"], ".corvel/vault.db.damaged-1");
  EXPECT_EQ(info["noteCount"], 2);
  EXPECT_EQ(info["edgeCount"], 1);
  // The damaged file is kept as it was; the new one never meets the old log.
  EXPECT_EQ(read_file(data / "vault.db.damaged-1"), garbage);
  EXPECT_NE(read_file(data / "vault.db-wal"), "an old log");
  EXPECT_EQ(h.ok("search_notes", {{"query", "banana"}}).size(), 1u);
  EXPECT_EQ(h.ok("get_graph_data")["edges"].size(), 1u);
  EXPECT_FALSE(h.ok("get_vault_info").contains("recordsRebuilt"));

  // Told once: the next opening finds a sound database.
  h.clear_events();
  EXPECT_FALSE(h.open(vault.str()).contains("recordsRebuilt"));

  // A second damage keeps the first copy and takes the next name.
  TempDir other;
  h.open(other.str());  // frees the vault
  write_file(data / "vault.db", garbage);
  Harness later;
  EXPECT_EQ(later.open(vault.str())["recordsRebuilt"], ".corvel/vault.db.damaged-2");
  EXPECT_EQ(read_file(data / "vault.db.damaged-1"), garbage);
}

// An indexing thread that waits at every note until it is stopped or let go.
class HeldIndexing {
 public:
  void install(commands::AppState& state) {
    state.indexing_run.lock()->before_each_note = [this](std::stop_token stop) {
      std::unique_lock lock(mutex_);
      reached_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, stop, kHangGuard, [&] { return released_; });
    };
  }
  bool wait_until_reached() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return reached_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool reached_ = false;
  bool released_ = false;
};

TEST(OpeningWhileIndexing, StopsTheEarlierIndexingInsteadOfFailingOnItsIndex) {
  TempDir vault;
  for (int i = 0; i < 5; ++i)
    vault.write("n" + std::to_string(i) + ".md", note_text("Note " + std::to_string(i), "word"));
  Harness h;
  HeldIndexing held;
  held.install(h.state());
  ASSERT_TRUE(h.ok("open_vault", {{"path", vault.str()}}).is_object());
  ASSERT_TRUE(held.wait_until_reached());
  // A completion that arrives while that indexing still runs waits for the index folder.
  auto early_completion =
      std::async(std::launch::async, [&] { return h.call("complete_vault_indexing"); });

  // The next opening runs with no held step: the first thread is held until it is stopped.
  h.state().indexing_run.lock()->before_each_note = nullptr;
  ASSERT_TRUE(h.ok("open_vault", {{"path", vault.str()}}).is_object());
  ASSERT_TRUE(h.sink().wait_for_completions(2));
  held.release();

  const dispatch::CommandResult completed = early_completion.get();
  EXPECT_TRUE(completed.has_value()) << completed.error();
  EXPECT_EQ(h.ok("complete_vault_indexing"), Json(nullptr));
  EXPECT_EQ(h.ok("search_notes", {{"query", "word"}, {"limit", 10}}).size(), 5u);
  const Json status = h.ok("get_indexing_status");
  EXPECT_EQ(status["isIndexing"], false);
  EXPECT_EQ(status["progress"], 5);
}

}  // namespace
}  // namespace tessary::testing
