// What the command benchmarks share to drive a `Backend` as the window does: a sink that counts
// the "vault:indexing-complete" events, and a command call that waits for its answer.
//
// Thread-safety: the sink is called from the backend's threads and waited on from the
// benchmark's; `call` blocks the calling thread until the command has answered.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <future>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/event_sink.hpp"
#include "dispatch/backend.hpp"

namespace tessary::bench {

class CompletionSink final : public commands::EventSink {
 public:
  void emit(std::string_view event, std::string) override {
    if (event != "vault:indexing-complete")
      return;
    std::lock_guard lock(mutex_);
    ++completions_;
    changed_.notify_all();
  }
  // Blocks until `count` openings have completed their indexing.
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return completions_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t completions_ = 0;
};

// Runs `command` with its arguments' JSON text and returns its answer.
inline dispatch::CommandResult call_command(dispatch::Backend& backend, const std::string& command,
                                            std::string args) {
  std::promise<dispatch::CommandResult> answer;
  auto answered = answer.get_future();
  backend.invoker().invoke(command, std::move(args), [&](dispatch::CommandResult result) {
    answer.set_value(std::move(result));
  });
  return answered.get();
}

}  // namespace tessary::bench
