// The table of the commands: for each name, the handler that reads the command's arguments
// by key in its parameter order and runs its body. A handler answers the compact JSON text of
// the body's value, or the first argument error, or the body's error text. The table is
// immutable and shared by all threads.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "commands/event_sink.hpp"
#include "commands/vault.hpp"
#include "dispatch/arguments.hpp"
#include "dispatch/command_invoker.hpp"

namespace tessary::dispatch {

struct CommandContext {
  commands::AppState& state;
  const std::shared_ptr<commands::EventSink>& events;
};

using CommandHandler = CommandResult (*)(CommandContext& context, const Arguments& args);

// The handler of the command, or null when the name matches none.
CommandHandler find_command(std::string_view name);

// The name of every command of the table, in the table's order.
std::vector<std::string_view> command_names();

}  // namespace tessary::dispatch
