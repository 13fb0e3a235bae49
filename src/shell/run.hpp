// Start-up of the desktop application: the shell's services (its event hub) first, then the
// backend (the application state, then the command dispatcher) built against them; the
// configuration is built on a thread of its own with an 8 MiB stack and joined, then the
// window runs its event loop on the calling (main) thread until it is closed. Each start-up
// failure ends the process with exit status 101 and one line on standard error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "commands/event_sink.hpp"
#include "dispatch/command_invoker.hpp"
#include "shell/app_config.hpp"
#include "shell/local_files.hpp"

namespace tessary::shell {

// What the command layer hands the shell: its command invoker, which keeps the whole command
// layer alive for as long as the shell holds it, and the open vault's folder.
struct Backend {
  std::shared_ptr<dispatch::CommandInvoker> invoker;
  VaultFolderProvider vault_folder;
};

// Builds the backend; `events` is the shell's event hub, where it sends its events. The
// backend may share it with threads that outlive the run.
using BackendFactory = std::function<Backend(std::shared_ptr<commands::EventSink> events)>;
using ConfigBuilder = std::function<tl::expected<AppConfig, std::string>()>;

inline constexpr int kStartupFailureStatus = 101;
inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// REQUIRES: called on the main thread, once. Returns 0 when the window has been closed.
int run(const BackendFactory& make_backend, const ConfigBuilder& build_config);

}  // namespace tessary::shell
