// Test harness for the command layer: a backend with a recording event sink, synchronous calls
// through the real dispatcher, and temporary vault folders on disk.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "commands/event_sink.hpp"
#include "dispatch/backend.hpp"
#include "models/json.hpp"

namespace tessary::testing {

using models::Json;

// Long enough for any healthy run; reaching it means a hang, which the test reports instead
// of waiting for ever.
inline constexpr auto kHangGuard = std::chrono::seconds(120);

struct RecordedEvent {
  std::string name;
  std::string payload;
  bool operator==(const RecordedEvent&) const = default;
};

inline void PrintTo(const RecordedEvent& event, std::ostream* out) {
  *out << event.name << " " << event.payload;
}

class RecordingSink final : public commands::EventSink {
 public:
  // Runs on the emitting thread before an event is recorded; lets a test hold that thread.
  using Hook = std::function<void(std::string_view event, const std::string& payload)>;
  void set_hook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

  void emit(std::string_view event, std::string payload_json) override {
    Hook hook;
    {
      std::lock_guard lock(mutex_);
      hook = hook_;
    }
    if (hook)
      hook(event, payload_json);
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(event), std::move(payload_json)});
      if (event == "vault:indexing-complete")
        ++completions_;
    }
    changed_.notify_all();
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    completions_ = 0;
  }
  // Waits until `count` completion events have arrived since the last clear.
  bool wait_for_completions(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return completions_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::size_t completions_ = 0;
  Hook hook_;
};

// A folder under the system's temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tessary-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  void write(const std::string& relative, const std::string& content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

class Harness {
 public:
  Harness() : sink_(std::make_shared<RecordingSink>()), backend_(sink_) {}

  // The raw answer of one request.
  dispatch::CommandResult call(const std::string& command, const Json& args = Json::object()) {
    return call_raw(command, models::dump(args));
  }
  dispatch::CommandResult call_raw(const std::string& command, std::string args_json) {
    auto promise = std::make_shared<std::promise<dispatch::CommandResult>>();
    auto answered = promise->get_future();
    backend_.invoker().invoke(
        command, std::move(args_json),
        [promise](dispatch::CommandResult result) { promise->set_value(std::move(result)); });
    if (answered.wait_for(kHangGuard) != std::future_status::ready) {
      ADD_FAILURE() << command << " was not answered";
      return tl::unexpected(std::string("no answer"));
    }
    return answered.get();
  }

  // The JSON result of a command expected to succeed.
  Json ok(const std::string& command, const Json& args = Json::object()) {
    auto result = call(command, args);
    EXPECT_TRUE(result.has_value()) << command << ": " << result.error();
    return result ? Json::parse(*result) : Json();
  }
  // The error text of a command expected to fail.
  std::string error(const std::string& command, const Json& args = Json::object()) {
    auto result = call(command, args);
    EXPECT_FALSE(result.has_value()) << command << " answered " << *result;
    return result ? std::string() : result.error();
  }

  // Opens the vault and waits for its indexing thread to finish (without completing it).
  Json open(const std::string& path) {
    const std::size_t before = completions_seen_;
    Json info = ok("open_vault", {{"path", path}});
    completions_seen_ = before + 1;
    EXPECT_TRUE(sink_->wait_for_completions(completions_seen_)) << "indexing did not finish";
    return info;
  }
  // Opens, waits for the thread, then brings up search and graph as the interface does.
  Json open_and_complete(const std::string& path) {
    Json info = open(path);
    EXPECT_EQ(ok("complete_vault_indexing"), Json(nullptr));
    return info;
  }

  RecordingSink& sink() { return *sink_; }
  void clear_events() {
    sink_->clear();
    completions_seen_ = 0;
  }
  dispatch::Backend& backend() { return backend_; }
  commands::AppState& state() { return backend_.state(); }

 private:
  std::shared_ptr<RecordingSink> sink_;
  dispatch::Backend backend_;
  std::size_t completions_seen_ = 0;
};

inline std::string note_text(const std::string& title, const std::string& body) {
  return "# " + title + "\n\n" + body + "\n";
}

}  // namespace tessary::testing
