#include "bridge/request_gate.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessary::bridge {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// Once a whole request has arrived, the server thread reads and writes with these limits.
constexpr int kIoTimeoutSeconds = 5;
// The reading thread looks at the clock at least this often while connections wait.
constexpr int kLongestPollMs = 100;

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

void set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0)
    ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void set_io_timeouts(int fd) {
  timeval limit{};
  limit.tv_sec = kIoTimeoutSeconds;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

struct Connection {
  int fd = -1;
  std::string buffered;
};

// A fixed set of server threads over one queue of whole requests.
class ServerPool {
 public:
  using Work = std::function<void(Connection)>;

  ServerPool(std::size_t threads, std::size_t max_queued, Work work)
      : max_queued_(max_queued), work_(std::move(work)) {
    for (std::size_t i = 0; i < threads; ++i)
      threads_.emplace_back([this] { run(); });
  }
  ~ServerPool() { stop(); }

  // False, with the connection left to the caller, when the queue is full or stopped.
  bool push(Connection& connection) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_ || queue_.size() >= max_queued_)
        return false;
      queue_.push_back(std::move(connection));
    }
    ready_.notify_one();
    return true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stopped_)
        return;
      stopped_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_)
      thread.join();
    for (Connection& waiting : queue_)
      ::close(waiting.fd);
    queue_.clear();
  }

 private:
  void run() {
    for (;;) {
      Connection connection;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
        if (stopped_)
          return;
        connection = std::move(queue_.front());
        queue_.pop_front();
      }
      work_(std::move(connection));
    }
  }

  const std::size_t max_queued_;
  const Work work_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Connection> queue_;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t request_head_size(std::string_view bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  return end == std::string_view::npos ? 0 : end + 4;
}

std::optional<std::string_view> head_header(std::string_view head, std::string_view name) {
  std::size_t line = head.find("\r\n");
  while (line != std::string_view::npos && line + 2 < head.size()) {
    const std::size_t start = line + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view field =
        head.substr(start, (end == std::string_view::npos ? head.size() : end) - start);
    const std::size_t colon = field.find(':');
    if (colon != std::string_view::npos && same_ignoring_case(field.substr(0, colon), name))
      return trimmed(field.substr(colon + 1));
    line = end;
  }
  return std::nullopt;
}

namespace {

// The Content-Length of a head; 0 when absent or unreadable.
std::size_t declared_length(std::string_view head) {
  const auto text = head_header(head, "Content-Length");
  std::size_t length = 0;
  if (text)
    std::from_chars(text->data(), text->data() + text->size(), length);
  return length;
}

}  // namespace

std::size_t whole_request_size(std::string_view bytes, std::size_t head_size) {
  const std::string_view head = bytes.substr(0, head_size);
  if (head_header(head, "Transfer-Encoding")) {
    // A chunked body ends with its empty last chunk.
    const std::size_t end = bytes.find("0\r\n\r\n", head_size);
    return end == std::string_view::npos ? 0 : end + 5;
  }
  const auto length_text = head_header(head, "Content-Length");
  if (!length_text)
    return head_size;
  std::size_t length = 0;
  const auto [end, error] =
      std::from_chars(length_text->data(), length_text->data() + length_text->size(), length);
  if (error != std::errc() || end != length_text->data() + length_text->size())
    return head_size;  // the server answers the malformed length itself
  if (bytes.size() - head_size < length)
    return 0;
  return head_size + length;
}

struct RequestGate::Impl {
  struct Waiting {
    Connection connection;
    TimePoint deadline;
  };

  Serve serve;
  CarriesToken carries_token;
  Limits limits;
  Clock clock;
  int wake_fd = -1;
  std::atomic<bool> stopping{false};

  std::mutex mutex;  // guards `arrivals`
  std::vector<Waiting> arrivals;
  // Connections in `arrivals` and those the reading thread holds.
  std::atomic<std::size_t> waiting_count{0};

  std::unique_ptr<ServerPool> token_pool;
  std::unique_ptr<ServerPool> other_pool;
  std::thread reader;

  Impl(Serve serve, CarriesToken carries_token, Limits limits, Clock clock)
      : serve(std::move(serve)),
        carries_token(std::move(carries_token)),
        limits(limits),
        clock(std::move(clock)),
        wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    const auto work = [this](Connection connection) { serve_one(std::move(connection)); };
    token_pool =
        std::make_unique<ServerPool>(limits.token_threads, static_cast<std::size_t>(-1), work);
    other_pool = std::make_unique<ServerPool>(limits.other_threads, limits.max_queued_others, work);
    reader = std::thread([this] { read_requests(); });
  }

  void wake() const {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }

  // From any thread: the connection joins those waiting for their next request, which must
  // arrive whole from now on within the request time.
  void enqueue(Connection connection) {
    const TimePoint deadline = clock() + limits.request_time;
    {
      std::lock_guard lock(mutex);
      if (!stopping.load()) {
        ++waiting_count;
        arrivals.push_back({std::move(connection), deadline});
        connection.fd = -1;
      }
    }
    if (connection.fd >= 0) {
      ::close(connection.fd);
      return;
    }
    wake();
  }

  // The reading thread lets go of a waiting connection.
  void release(Waiting& entry, bool close) {
    if (close)
      ::close(entry.connection.fd);
    --waiting_count;
  }

  void serve_one(Connection connection) {
    set_blocking(connection.fd, true);
    set_io_timeouts(connection.fd);
    const bool keep = serve(connection.fd, connection.buffered);
    if (!keep || stopping.load()) {
      ::close(connection.fd);
      return;
    }
    enqueue(std::move(connection));
  }

  // Hands a whole request to its pool. Closed: the connection is refused (too large a head,
  // a body without the token past its limit, or a full queue) and the caller closes it.
  enum class Progress { Incomplete, Handed, Closed };
  Progress hand_over(Waiting& waiting) {
    Connection& connection = waiting.connection;
    const std::size_t head = request_head_size(connection.buffered);
    if (head == 0) {
      return connection.buffered.size() > limits.max_head_bytes ? Progress::Closed
                                                                : Progress::Incomplete;
    }
    const std::string_view head_text = std::string_view(connection.buffered).substr(0, head);
    const bool token = carries_token(head_text);
    if (!token && (connection.buffered.size() - head > limits.max_other_body_bytes ||
                   declared_length(head_text) > limits.max_other_body_bytes)) {
      return Progress::Closed;
    }
    if (whole_request_size(connection.buffered, head) == 0)
      return Progress::Incomplete;
    ServerPool& pool = token ? *token_pool : *other_pool;
    --waiting_count;  // before a server thread can hand the connection back
    if (pool.push(connection))
      return Progress::Handed;
    ++waiting_count;
    return Progress::Closed;
  }

  void read_requests() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> polled;
    char chunk[16384];
    while (!stopping.load()) {
      std::vector<Waiting> arrived;
      {
        std::lock_guard lock(mutex);
        arrived.swap(arrivals);
      }
      for (Waiting& entry : arrived) {
        set_blocking(entry.connection.fd, false);
        waiting.push_back(std::move(entry));
      }
      // The oldest waiters are the nearest to their deadline; past the cap they go first.
      while (waiting.size() > limits.max_waiting) {
        release(waiting.front(), true);
        waiting.erase(waiting.begin());
      }
      const TimePoint now = clock();
      // Bytes that followed a request may already hold the next one.
      std::vector<Waiting> kept;
      kept.reserve(waiting.size());
      for (Waiting& entry : waiting) {
        const Progress progress = entry.deadline <= now ? Progress::Closed : hand_over(entry);
        if (progress == Progress::Incomplete) {
          kept.push_back(std::move(entry));
        } else if (progress == Progress::Closed) {
          release(entry, true);
        }
      }
      waiting.swap(kept);

      polled.assign(1, pollfd{wake_fd, POLLIN, 0});
      for (const Waiting& entry : waiting)
        polled.push_back(pollfd{entry.connection.fd, POLLIN, 0});
      const int timeout = waiting.empty() ? -1 : kLongestPollMs;
      if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR)
        break;
      if (polled[0].revents != 0) {
        std::uint64_t count = 0;
        (void)!::read(wake_fd, &count, sizeof count);
      }
      std::vector<Waiting> open;
      open.reserve(waiting.size());
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        Waiting& entry = waiting[i];
        bool closed = false;
        if (polled[i + 1].revents != 0) {
          // A bounded share per round, so that one fast sender does not hold up the others.
          for (int round = 0; round < 64; ++round) {
            const ssize_t got = ::recv(entry.connection.fd, chunk, sizeof chunk, 0);
            if (got > 0) {
              entry.connection.buffered.append(chunk, static_cast<std::size_t>(got));
              if (entry.connection.buffered.size() > limits.max_head_bytes &&
                  request_head_size(entry.connection.buffered) == 0) {
                break;  // refused at the next pass of the loop
              }
              continue;
            }
            closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            break;
          }
        }
        if (closed) {
          release(entry, true);
        } else {
          open.push_back(std::move(entry));
        }
      }
      waiting.swap(open);
    }
    for (Waiting& entry : waiting)
      release(entry, true);
    close_arrivals();
  }

  void close_arrivals() {
    std::lock_guard lock(mutex);
    for (Waiting& entry : arrivals)
      release(entry, true);
    arrivals.clear();
  }

  void stop() {
    if (stopping.exchange(true))
      return;
    wake();
    if (reader.joinable())
      reader.join();
    token_pool->stop();
    other_pool->stop();
    // A server thread that finished after the reader left put its connection back here.
    close_arrivals();
  }

  ~Impl() {
    stop();
    ::close(wake_fd);
  }
};

RequestGate::RequestGate(Serve serve, CarriesToken carries_token, Limits limits, Clock clock)
    : impl_(std::make_unique<Impl>(std::move(serve), std::move(carries_token), limits,
                                   std::move(clock))) {}

RequestGate::~RequestGate() = default;

void RequestGate::admit(int fd) {
  impl_->enqueue(Connection{fd, {}});
}

void RequestGate::stop() {
  impl_->stop();
}

std::size_t RequestGate::waiting() const {
  return impl_->waiting_count.load();
}

}  // namespace tessary::bridge
