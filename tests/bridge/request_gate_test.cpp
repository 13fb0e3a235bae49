// The bridge's request gate on socket pairs, with a clock the test moves: whole requests are
// served, one after another on a kept connection; a request that does not arrive whole in time
// is closed without being served; requests without the token wait only for their own threads.
#include "bridge/request_gate.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessary::bridge {
namespace {

using namespace std::chrono_literals;

// Long enough for any healthy run; reaching it means a hang.
constexpr auto kHangGuard = 60s;

class FakeClock {
 public:
  std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(elapsed_ms_.load()));
  }
  void advance(std::chrono::milliseconds by) { elapsed_ms_ += by.count(); }

 private:
  std::atomic<std::int64_t> elapsed_ms_{1'000'000};
};

// The requests served, in order, each by its request line; serves as `hold` allows.
class Recorder {
 public:
  bool serve(int fd, std::string& buffered) {
    const std::size_t head = request_head_size(buffered);
    const std::size_t size = whole_request_size(buffered, head);
    const std::string request = buffered.substr(0, size);
    buffered.erase(0, size);
    const std::string line = request.substr(0, request.find("\r\n"));
    {
      std::unique_lock lock(mutex_);
      started_.push_back(line);
      changed_.notify_all();
      changed_.wait(lock, [&] { return !held_ || line.find("token") != std::string::npos; });
      served_.push_back(line);
    }
    changed_.notify_all();
    const std::string answer = "served " + line + "\n";
    return ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) > 0;
  }

  void hold(bool held) {
    {
      std::lock_guard lock(mutex_);
      held_ = held;
    }
    changed_.notify_all();
  }
  bool wait_served(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return served_.size() >= count; });
  }
  bool wait_started(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return started_.size() >= count; });
  }
  std::vector<std::string> served() const {
    std::lock_guard lock(mutex_);
    return served_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> served_;
  bool held_ = false;
};

// One end of a connected pair, handed to the gate; the test keeps the other.
struct Peer {
  int fd = -1;
  explicit Peer(RequestGate& gate) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    fd = ends[0];
    gate.admit(ends[1]);
  }
  ~Peer() { ::close(fd); }
  void send(const std::string& text) const {
    EXPECT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }
  // What the gate's side sent until it closed, waiting at most kHangGuard.
  std::string read_until_closed() const {
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      pollfd polled{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&polled, 1, static_cast<int>(left.count())) <= 0)
        return got + "(still open)";
      char chunk[256];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0)
        return got;
      got.append(chunk, static_cast<std::size_t>(n));
    }
  }
};

std::string request(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: h\r\n" + extra + "\r\n";
}

bool carries_token(std::string_view head) {
  return head.find("token") != std::string_view::npos;
}

TEST(RequestGate, ServesWholeRequestsAndClosesWhatDoesNotArriveInTime) {
  FakeClock clock;
  Recorder recorder;
  RequestGate gate(
      [&](int fd, std::string& b) { return recorder.serve(fd, b); }, carries_token,
      RequestGate::Limits{.request_time = 5000ms, .token_threads = 2, .other_threads = 1},
      [&] { return clock.now(); });
  Peer kept(gate);
  Peer slow(gate);
  slow.send("GET /slow HTTP/1.1\r\n");
  // Two requests at once, then one cut in two: all served in order on the one connection.
  kept.send(request("/one") + request("/two") + "GET /three HTT");
  kept.send("P/1.1\r\nContent-Length: 3\r\nHost: h\r\n\r\nab");
  ASSERT_TRUE(recorder.wait_served(2));
  kept.send("c");
  ASSERT_TRUE(recorder.wait_served(3));
  slow.send("X");  // a trickle does not put the deadline off
  // The kept connection waits again, its time counted from its last answer.
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (gate.waiting() != 2 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(gate.waiting(), 2u);

  clock.advance(5001ms);
  EXPECT_EQ(slow.read_until_closed(), "");
  EXPECT_EQ(kept.read_until_closed(),
            "served GET /one HTTP/1.1\nserved GET /two HTTP/1.1\n"
            "served GET /three HTTP/1.1\n");
  EXPECT_EQ(recorder.served(), (std::vector<std::string>{"GET /one HTTP/1.1", "GET /two HTTP/1.1",
                                                         "GET /three HTTP/1.1"}));
}

TEST(RequestGate, RequestsWithoutTheTokenWaitOnlyForTheirOwnThreads) {
  Recorder recorder;
  RequestGate gate([&](int fd, std::string& b) { return recorder.serve(fd, b); }, carries_token,
                   RequestGate::Limits{.token_threads = 1, .other_threads = 1});
  recorder.hold(true);
  std::vector<std::unique_ptr<Peer>> others;
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<Peer>(gate));
    others.back()->send(request("/page" + std::to_string(i)));
  }
  ASSERT_TRUE(recorder.wait_started(1));  // the one thread for them is busy
  Peer with_token(gate);
  with_token.send(request("/events?token=1"));
  ASSERT_TRUE(recorder.wait_served(1));
  EXPECT_EQ(recorder.served().front(), "GET /events?token=1 HTTP/1.1");
  recorder.hold(false);
  EXPECT_TRUE(recorder.wait_served(4));
}

TEST(RequestGate, ClosesWhatWouldOutgrowIt) {
  Recorder recorder;
  RequestGate gate(
      [&](int fd, std::string& b) { return recorder.serve(fd, b); }, carries_token,
      RequestGate::Limits{.max_waiting = 3, .max_head_bytes = 1024, .max_other_body_bytes = 16});
  // Past the number of waiting connections, the one that waited longest goes.
  Peer oldest(gate);
  oldest.send("GET /");
  Peer newer(gate);
  Peer newest(gate);
  Peer over(gate);
  EXPECT_EQ(oldest.read_until_closed(), "");
  Peer endless_head(gate);
  endless_head.send("GET / HTTP/1.1\r\nX: " + std::string(2048, 'a'));
  Peer big_body(gate);
  big_body.send(request("/", "Content-Length: 100\r\n") + std::string(10, 'b'));
  EXPECT_EQ(endless_head.read_until_closed(), "");
  EXPECT_EQ(big_body.read_until_closed(), "");
  EXPECT_TRUE(recorder.served().empty());
}

TEST(RequestExtent, FindsTheEndOfHeadAndBody) {
  struct Case {
    std::string bytes;
    std::size_t whole;  // 0: incomplete
  };
  const std::string head = "POST /x HTTP/1.1\r\nHost: h\r\n";
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nHost: h\r\n", 0},
      {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", 27},
      {head + "content-length: 4\r\n\r\nab", 0},
      {head + "content-length: 4\r\n\r\nabcdEXTRA", 52},
      {head + "Content-Length: x\r\n\r\nabc", 48},  // the server refuses it itself
      {head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", 0},
      {head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 70},
  };
  for (const Case& c : cases) {
    const std::size_t head_size = request_head_size(c.bytes);
    EXPECT_EQ(head_size == 0 ? 0 : whole_request_size(c.bytes, head_size), c.whole) << c.bytes;
  }
  EXPECT_EQ(head_header(head + "AUTHORIZATION:  Bearer t \r\n\r\n", "Authorization"), "Bearer t");
  EXPECT_EQ(head_header("GET /Authorization: x HTTP/1.1\r\n\r\n", "Authorization"), std::nullopt);
}

}  // namespace
}  // namespace tessary::bridge
