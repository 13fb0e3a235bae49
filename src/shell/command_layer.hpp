// The shell's Backend made of the real command layer (dispatch::Backend): what `tessary` runs on.
// Header-only so that the shell library itself stays free of tessary_lib; a target that
// includes it links tessary_lib.
#pragma once

#include <memory>

#include "commands/event_sink.hpp"
#include "dispatch/backend.hpp"
#include "shell/run.hpp"

namespace tessary::shell {

// The open vault's folder, which confines the local-file URLs, is the one the backend last
// opened.
inline Backend command_layer_backend(std::shared_ptr<commands::EventSink> events) {
  auto backend = std::make_shared<dispatch::Backend>(std::move(events));
  // The invoker shares the backend's ownership: the command layer lives while it does.
  std::shared_ptr<dispatch::CommandInvoker> invoker(backend, &backend->invoker());
  return Backend{std::move(invoker), [backend] { return backend->vault_folder(); }};
}

}  // namespace tessary::shell
