// Dispatcher: the backend's CommandInvoker. It matches a request's command name against the
// command table's (whole name, byte for byte, case-sensitive) and runs the command on the task
// runtime: read the arguments in the command's parameter order, run the body, answer once.
//
// `invoke` reads no argument and takes no lock; it only queues a task, so the caller's thread
// never waits for a command. Every request is answered exactly once, from a worker thread:
// the JSON result, an argument error naming the key and the command, the body's error text,
// "Command <name> not found" for a name that matches none, or "Command <name> failed: ..."
// when the body ends abnormally (its locks are released as it unwinds).
//
// Ownership: the dispatcher refers to the state and the runtime, which must outlive every
// task it queued (the runtime's destructor drains them); it shares the event sink with the
// indexing threads. Thread-safety: `invoke` may be called from any thread, concurrently.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "commands/event_sink.hpp"
#include "commands/vault.hpp"
#include "dispatch/command_invoker.hpp"
#include "dispatch/command_table.hpp"
#include "dispatch/task_runtime.hpp"

namespace tessary::dispatch {

class Dispatcher final : public CommandInvoker {
 public:
  // REQUIRES: `events` is not null.
  Dispatcher(commands::AppState& state, TaskRuntime& runtime,
             std::shared_ptr<commands::EventSink> events);

  // `args_json` is the JSON argument object; an empty text stands for no arguments.
  void invoke(std::string command, std::string args_json, CommandReply reply) override;

  // Whether the name is one of the commands of the table.
  static bool has_command(std::string_view name);
  static std::string not_found_text(std::string_view name);

  // One request's work on its worker: parse the argument object, run the handler, and turn
  // an exception that escapes the body into the command's failure text.
  static CommandResult run(CommandHandler handler, CommandContext& context,
                           const std::string& command, const std::string& args_json);

 private:
  commands::AppState& state_;
  TaskRuntime& runtime_;
  std::shared_ptr<commands::EventSink> events_;
};

}  // namespace tessary::dispatch
