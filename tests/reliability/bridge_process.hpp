// Test support for driving tessary-bridge as a separate process: start it, talk to it over
// HTTP on the loopback interface, stop it gently or kill it outright, and read its memory use.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "models/json.hpp"

extern char** environ;

namespace tessary::testing {

using models::Json;

// A number from the environment, for running the bounded loops longer by hand.
inline std::size_t env_count(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0')
    return fallback;
  return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

// The answer of one request: the HTTP status (0 when no answer came) and the body.
struct Reply {
  int status = 0;
  std::string body;
  bool ok() const { return status == 200; }
  Json json() const { return Json::parse(body); }
  // The error text of a refused request, which the bridge sends as a JSON string.
  std::string error() const {
    const Json parsed = Json::parse(body, nullptr, false);
    return parsed.is_string() ? parsed.get<std::string>() : body;
  }
};

class BridgeProcess {
 public:
  BridgeProcess() {
    int out[2];
    if (pipe(out) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string binary = TESSARY_BRIDGE_PATH;
    char* argv[] = {binary.data(), nullptr};
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      pid_ = -1;
      ADD_FAILURE() << "cannot start " << binary;
      return;
    }
    FILE* stream = fdopen(out[0], "r");
    char line[512] = {};
    const bool read = fgets(line, sizeof line, stream) != nullptr;
    fclose(stream);
    if (!read) {
      ADD_FAILURE() << "the bridge printed no address";
      return;
    }
    const std::string url = line;
    const auto port_start = url.find(':', 5) + 1;
    port_ = std::stoi(url.substr(port_start, url.find('/', port_start) - port_start));
    token_ = url.substr(url.find("token=") + 6);
    while (!token_.empty() && (token_.back() == '\n' || token_.back() == '\r'))
      token_.pop_back();
  }
  ~BridgeProcess() {
    if (pid_ > 0)
      stop();
  }
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // SIGTERM and wait; the exit status as waitpid reports it.
  int stop() { return end(SIGTERM); }
  // SIGKILL: the process ends wherever it is, with no chance to clean up.
  void kill_now() { end(SIGKILL); }

  pid_t pid() const { return pid_; }
  int port() const { return port_; }

  // One request on its own connection, so that any thread may call it.
  Reply post(const std::string& command, const Json& args,
             std::chrono::seconds timeout = std::chrono::seconds(120)) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    httplib::Headers headers{{"Authorization", "Bearer " + token_}};
    auto response = client.Post(("/invoke/" + command).c_str(), headers, models::dump(args),
                                "application/json");
    if (!response)
      return {};
    return {response->status, response->body};
  }

  // Resident memory of the process in KiB, from /proc.
  std::size_t rss_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0)
        return static_cast<std::size_t>(std::strtoull(line.c_str() + 6, nullptr, 10));
    }
    return 0;
  }

 private:
  int end(int signal) {
    if (pid_ <= 0)
      return -1;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

// Polls the indexing status until the background indexing has finished.
inline bool wait_for_indexing(const BridgeProcess& bridge,
                              std::chrono::seconds guard = std::chrono::seconds(300)) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (std::chrono::steady_clock::now() < deadline) {
    const Reply status = bridge.post("get_indexing_status", Json::object());
    if (status.ok() && !status.json()["isIndexing"].get<bool>())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tessary::testing
