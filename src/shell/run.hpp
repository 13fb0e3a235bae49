// Start-up of the desktop application: the backend is built against the shell's event hub,
// the configuration is built on a thread of its own with an 8 MiB stack and joined, then the
// window runs its event loop on the calling (main) thread until it is closed. Each start-up
// failure ends the process with exit status 101 and one line on standard error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "commands/event_sink.hpp"
#include "lib/command_invoker.hpp"
#include "shell/app_config.hpp"
#include "shell/local_files.hpp"

namespace tessary::shell {

// What the command layer hands the shell: its command invoker and the open vault's folder.
struct Backend {
  std::unique_ptr<lib::CommandInvoker> invoker;
  VaultFolderProvider vault_folder;
};

// Builds the backend; the sink is where it sends its events, valid for the whole run.
using BackendFactory = std::function<Backend(commands::EventSink& events)>;
using ConfigBuilder = std::function<tl::expected<AppConfig, std::string>()>;

inline constexpr int kStartupFailureStatus = 101;
inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// REQUIRES: called on the main thread, once. Returns 0 when the window has been closed.
int run(const BackendFactory& make_backend, const ConfigBuilder& build_config);

}  // namespace tessary::shell
