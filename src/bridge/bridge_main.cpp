// tessary-bridge [--port N] [--dist DIR]: the backend's commands and events on HTTP at
// 127.0.0.1. The first line on standard output is the address to use, with its token:
// http://127.0.0.1:PORT/?token=TOKEN. SIGINT or SIGTERM stops it.
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/event_broadcast.hpp"
#include "bridge/http_bridge.hpp"
#include "dispatch/backend.hpp"

namespace {

struct Options {
  int port = 0;
  std::optional<std::filesystem::path> dist;
};

int usage(const std::string& problem) {
  std::cerr << "tessary-bridge: " << problem << "\nusage: tessary-bridge [--port N] [--dist DIR]\n";
  return 2;
}

std::optional<int> parse_port(std::string_view text) {
  if (text.empty() || text.size() > 5)
    return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535)
    return std::nullopt;
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessary;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--port" || arg == "--dist") && i + 1 >= argc) {
      return usage(std::string(arg) + " needs a value");
    }
    if (arg == "--port") {
      auto port = parse_port(argv[++i]);
      if (!port)
        return usage("not a port: " + std::string(argv[i]));
      options.port = *port;
    } else if (arg == "--dist") {
      options.dist = std::filesystem::path(argv[++i]);
    } else {
      return usage("unknown argument: " + std::string(arg));
    }
  }

  // Block the stop signals in every thread; one thread waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto events = std::make_shared<bridge::EventBroadcast>();
  dispatch::Backend backend(events);
  bridge::HttpBridge server(backend.invoker(), *events, bridge::random_token(), options.dist,
                            [&backend] { return backend.vault_folder(); });

  auto port = server.bind(options.port);
  if (!port) {
    std::cerr << "tessary-bridge: cannot listen on 127.0.0.1:" << options.port
              << (options.port != 0 ? ": the port is taken (or not allowed); choose another "
                                      "with --port, or leave it out for any free port"
                                    : ": no free port")
              << "\n";
    return 1;
  }
  std::thread stopper([&] {
    int received = 0;
    sigwait(&stop_signals, &received);
    server.stop();
  });

  std::cout << "http://127.0.0.1:" << *port << "/?token=" << server.token() << std::endl;
  server.serve();
  // Wake the stopper if serving ended on its own, and let it finish before the bridge goes.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return EXIT_SUCCESS;
}
