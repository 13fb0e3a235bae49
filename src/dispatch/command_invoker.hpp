// CommandInvoker: how a front end (the native window's bridge, the HTTP bridge) hands a
// named command with its JSON argument object to the backend. invoke returns at once; the
// reply is called exactly once, from a worker thread, with the JSON result text or the
// error text. Implementations are safe to call from any thread.
#pragma once

#include <functional>
#include <string>
#include <tl/expected.hpp>

namespace tessary::dispatch {

// Ok: one compact JSON value. Error: the command's error text.
using CommandResult = tl::expected<std::string, std::string>;
using CommandReply = std::function<void(CommandResult)>;

class CommandInvoker {
 public:
  virtual ~CommandInvoker() = default;
  virtual void invoke(std::string command, std::string args_json, CommandReply reply) = 0;
};

}  // namespace tessary::dispatch
