/*
 * Starts the application in a fixed order: the event hub, the backend built against it, the
 * configuration on a thread of its own, then GTK, the window and the main loop. Any failure on the
 * way exits through fail_startup.
 */
#include "shell/run.hpp"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "shell/event_hub.hpp"
#include "shell/main_window.hpp"
#include "shell/startup_trace.hpp"

namespace tessary::shell {

namespace {

// _Exit runs no destructors or atexit handlers, so standard error is flushed by hand before
// leaving.
[[noreturn]] void fail_startup(const std::string& message) {
  std::cerr << message << std::endl;
  std::fflush(stderr);
  std::_Exit(kStartupFailureStatus);
}

// Shared with the config thread, which alone writes it; the caller reads it only after the join.
struct ConfigJob {
  const ConfigBuilder* build;
  std::optional<AppConfig> config;
  std::string error;
};

void* build_config_on_thread(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  pthread_setname_np(pthread_self(), "tessary-config");
  // Exceptions are caught here because one escaping the thread function would terminate the
  // process; the failure is kept as text instead.
  try {
    auto config = (*job->build)();
    if (config) {
      job->config.emplace(std::move(*config));
    } else {
      job->error = config.error();
    }
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

AppConfig build_config_with_large_stack(const ConfigBuilder& build) {
  ConfigJob job{&build, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // When setting the stack size fails, thread creation is skipped and that error code is the one
  // reported.
  int rc = pthread_attr_setstacksize(&attr, kConfigThreadStack);
  pthread_t thread;
  if (rc == 0)
    rc = pthread_create(&thread, &attr, &build_config_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    fail_startup(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  // The job lives on this stack, so the thread must finish before it is read or goes out of scope.
  pthread_join(thread, nullptr);
  if (!job.config) {
    fail_startup("the generated application configuration failed during its creation: " +
                 job.error);
  }
  return std::move(*job.config);
}

}  // namespace

int run(const BackendFactory& make_backend, const ConfigBuilder& build_config) {
  StartupTrace::mark("main");
  auto events = std::make_shared<EventHub>();
  // The hub is held by a shared pointer because the backend may pass it to threads; the window
  // later gets only a reference.
  Backend backend = make_backend(events);
  const AppConfig config = build_config_with_large_stack(build_config);
  StartupTrace::mark("backend-ready");

  // Returns false when no display can be opened, so the process ends with status 101 instead of
  // aborting inside GTK.
  if (!gtk_init_check(nullptr, nullptr)) {
    fail_startup("running the application failed: cannot open the display");
  }
  StartupTrace::mark("gtk-ready");
  // open_externally is left empty, so external addresses go to the desktop's default handler.
  MainWindow window(config, ShellServices{backend.invoker.get(), backend.vault_folder, {}},
                    *events);
  // Closing the window destroys it and quits the loop, so gtk_main returns and run returns 0.
  g_signal_connect(window.window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}

}  // namespace tessary::shell
