// RequestGate: the bridge's connections between requests. One thread reads, for every open
// connection at once, the next request up to its last byte; only a whole request takes a
// server thread, and only for as long as it is served. So a connection that trickles its
// request, or sends half of one and waits, holds no thread, and it is closed once its time for
// the whole request (`Limits::request_time`, counted from its accepting or from its last
// answer) has passed. A whole request goes to one of two pools of server threads: requests
// that carry the bridge's token to the larger one, all others to a small one of their own, so
// that connections without the token can never hold more than that share of the threads.
//
// Ownership: the gate owns every connection handed to `admit` (it closes each one), its reading
// thread and its server threads. Thread-safety: `admit` and `stop` may be called from any
// thread; `serve` and `carries_token` are called from the server threads and the reading
// thread, at once, and `clock` from all of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessary::bridge {

class RequestGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Serves the whole request at the start of `buffered`, read from the connection `fd`;
  // leaves in `buffered` the bytes that followed it, and answers whether the connection stays
  // open for another request.
  using Serve = std::function<bool(int fd, std::string& buffered)>;
  // Whether the request whose head (request line and headers) is given carries the token.
  using CarriesToken = std::function<bool(std::string_view head)>;

  struct Limits {
    std::chrono::milliseconds request_time{5000};
    std::size_t token_threads = 32;
    std::size_t other_threads = 4;
    // Connections waiting for their requests; past it, the one that has waited longest goes.
    // Below the usual limit of 1024 open files, so that accepting never runs out of them.
    std::size_t max_waiting = 768;
    // Requests without the token waiting for a thread; past it, the new one is closed.
    std::size_t max_queued_others = 256;
    std::size_t max_head_bytes = 64 * 1024;
    // A body is of no use to a request without the token; beyond this, it is closed.
    std::size_t max_other_body_bytes = 1024 * 1024;
  };

  RequestGate(Serve serve, CarriesToken carries_token, Limits limits,
              Clock clock = std::chrono::steady_clock::now);
  ~RequestGate();
  RequestGate(const RequestGate&) = delete;
  RequestGate& operator=(const RequestGate&) = delete;

  // Takes over a newly accepted connection.
  void admit(int fd);
  // Closes every waiting connection, lets the server threads finish what they serve and joins
  // every thread. Connections admitted afterwards are closed at once.
  void stop();

  // How many connections wait for their request (those just handed back included), for tests.
  std::size_t waiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How the gate reads a request's extent: the size of the head (through its blank line) at the
// start of `bytes`, or 0 while it is incomplete.
std::size_t request_head_size(std::string_view bytes);
// The size of the whole request at the start of `bytes` (head and body, by Content-Length or
// a chunked body's last chunk), or 0 while it is incomplete. REQUIRES: a whole head.
std::size_t whole_request_size(std::string_view bytes, std::size_t head_size);
// The value of the header (name compared without regard to ASCII case) in a head, or none.
std::optional<std::string_view> head_header(std::string_view head, std::string_view name);

}  // namespace tessary::bridge
