/*
 * Turns each request into one task on the task runtime. The handler is looked up on the calling
 * thread; the worker then parses the argument text, runs the handler inside run's exception guard,
 * and calls the reply once. Errors in the argument text are answered before any handler runs.
 */
#include "dispatch/dispatcher.hpp"

#include <exception>
#include <utility>

#include "dispatch/command_table.hpp"
#include "models/json.hpp"

namespace tessary::dispatch {

namespace {

// Only space, tab, CR and LF count as blank, so an empty or whitespace-only argument text stands
// for an empty object.
bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

CommandResult parse_and_run(CommandHandler handler, CommandContext& context,
                            const std::string& command, const std::string& args_json) {
  models::Json args = models::Json::object();
  if (!blank(args_json)) {
    // With exceptions turned off, malformed text yields a discarded value instead of throwing;
    // that value is checked just below.
    args = models::Json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) {
      return tl::unexpected("Invalid arguments for command `" + command +
                            "`: the arguments are not valid JSON");
    }
    // Valid JSON of another kind, such as [1] or 3, is refused with a description of what was
    // found.
    if (!args.is_object()) {
      return tl::unexpected("Invalid arguments for command `" + command +
                            "`: expected a JSON object, found " + describe_json(args));
    }
  }
  return handler(context, Arguments(command, args));
}

}  // namespace

Dispatcher::Dispatcher(commands::AppState& state, TaskRuntime& runtime,
                       std::shared_ptr<commands::EventSink> events)
    : state_(state), runtime_(runtime), events_(std::move(events)) {}

bool Dispatcher::has_command(std::string_view name) {
  return find_command(name) != nullptr;
}

std::string Dispatcher::not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

CommandResult Dispatcher::run(CommandHandler handler, CommandContext& context,
                              const std::string& command, const std::string& args_json) {
  // Every lock a body takes is scoped, so unwinding to here has released it.
  try {
    return parse_and_run(handler, context, command, args_json);
  } catch (const std::exception& error) {
    // For example, a get_note body that throws std::runtime_error("disk full") answers "Command
    // get_note failed: disk full".
    return tl::unexpected("Command " + command + " failed: " + error.what());
  } catch (...) {
    return tl::unexpected("Command " + command + " failed");
  }
}

void Dispatcher::invoke(std::string command, std::string args_json, CommandReply reply) {
  // The lookup runs on the caller's thread over the immutable table. An unknown name still queues
  // a task, so its not-found reply also comes from a worker.
  CommandHandler handler = find_command(command);
  // The event sink's shared pointer is copied into the task, which keeps the sink alive for the
  // task's life; the context then refers to that copy.
  runtime_.spawn([handler, &state = state_, events = events_, command = std::move(command),
                  args_json = std::move(args_json), reply = std::move(reply)]() mutable {
    CommandResult result = tl::unexpected(not_found_text(command));
    if (handler != nullptr) {
      CommandContext context{state, events};
      result = run(handler, context, command, args_json);
    }
    try {
      reply(std::move(result));
    } catch (...) {
      // The caller's reply is its own; a throwing one must not take the worker down.
    }
  });
}

}  // namespace tessary::dispatch
