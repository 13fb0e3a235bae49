// MainWindow: the application's one native window (GTK 3) hosting the web view (WebKit2GTK
// 4.1) that runs the interface. It serves the asset table on the "tessary" scheme and the
// open vault's images on the "asset" scheme, carries the page's bridge requests to the
// command invoker and the answers back, delivers backend events to the page's listeners and
// runs the native folder dialog. Everything the page may ask is checked by
// parse_bridge_request; the rest is refused.
//
// Created, used and destroyed on the main thread after gtk_init. The command invoker answers
// from its own threads; answers and events are carried back to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dispatch/command_invoker.hpp"
#include "shell/app_config.hpp"
#include "shell/event_hub.hpp"
#include "shell/local_files.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tessary::shell {

struct ShellServices {
  dispatch::CommandInvoker* invoker = nullptr;  // REQUIRES: non-null, outlives the window
  VaultFolderProvider vault_folder;
  // Opens a web address outside the window; empty: the desktop's default handler.
  std::function<void(const std::string&)> open_externally;
};

struct WindowOptions {
  bool console_to_stdout = false;  // the page's console messages on standard output
  // How long a closing window waits for the page to write what it holds.
  unsigned close_wait_ms = 5000;
};

class MainWindow {
 public:
  // REQUIRES: gtk initialised; `config` outlives the window. Shows the window and starts
  // loading the page.
  MainWindow(const AppConfig& config, ShellServices services, EventHub& events,
             WindowOptions options = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const;
  WebKitWebView* view() const;

  class State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessary::shell
