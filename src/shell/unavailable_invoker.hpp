// UnavailableCommandInvoker: the executable's command invoker until the command layer is
// wired in. It answers every command with the error "Command layer not available", from its
// own worker thread as every invoker does. Thread-safe; joins its worker on destruction.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "lib/command_invoker.hpp"

namespace tessary::shell {

class UnavailableCommandInvoker final : public lib::CommandInvoker {
 public:
  static constexpr const char* kError = "Command layer not available";

  UnavailableCommandInvoker();
  ~UnavailableCommandInvoker() override;

  void invoke(std::string command, std::string args_json, lib::CommandReply reply) override;

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<lib::CommandReply> queue_;
  std::jthread worker_;
};

}  // namespace tessary::shell
