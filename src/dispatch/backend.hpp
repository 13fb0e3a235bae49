// Backend: the command layer put together for a front end. It creates the application state
// once, a task runtime, and the dispatcher over both; a front end (the desktop shell, the HTTP
// bridge, a test) hands it the sink for the backend's events and passes every request of the
// interface to `invoker()`.
//
// Creating it also sets the process's allocator to give large freed blocks back to the system
// (see backend.cpp).
//
// Ownership: the backend owns the state, the runtime and the dispatcher; it shares the sink
// with the indexing threads, which may outlive it. Destroying it answers every request still
// queued, then joins the workers. Thread-safety: `invoker()` is safe to use from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/event_sink.hpp"
#include "commands/vault.hpp"
#include "dispatch/command_invoker.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/task_runtime.hpp"

namespace tessary::dispatch {

class Backend {
 public:
  // REQUIRES: `events` is not null. `workers` 0 sizes the pool for the machine.
  explicit Backend(std::shared_ptr<commands::EventSink> events, std::size_t workers = 0);
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  CommandInvoker& invoker() { return dispatcher_; }
  commands::AppState& state() { return *state_; }
  // The folder of the last successful "open_vault", or none before the first. Takes the
  // vault-path lock alone, briefly.
  std::optional<std::filesystem::path> vault_folder();

 private:
  // Declared so that the runtime stops (answering what is queued) before the state goes.
  std::unique_ptr<commands::AppState> state_;
  std::unique_ptr<TaskRuntime> runtime_;
  Dispatcher dispatcher_;
};

}  // namespace tessary::dispatch
