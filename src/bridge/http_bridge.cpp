#include "bridge/http_bridge.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "bridge/request_gate.hpp"
#include "dispatch/dispatcher.hpp"
#include "models/json.hpp"
#include "models/text_buffers.hpp"
#include "shell/local_files.hpp"
#include "shell/mime.hpp"

namespace tessary::bridge {

namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);
// A whole request holds a server thread while it is served, an event stream for its whole
// life, so the streams may take only part of the threads for requests with the token.
constexpr std::size_t kTokenThreads = 2 * kMaxEventStreams;
// The page's own files and every refusal: a small share, so that connections without the
// token can never keep the commands waiting.
constexpr std::size_t kOtherThreads = 4;
constexpr int kWriteTimeoutMs = 5000;

// Runs each connection the server accepts on the accepting thread, which only hands it to the
// gate.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

// One request's connection as the HTTP library reads and writes it: the bytes the gate read
// first, then the socket itself (whose reads and writes the gate bounded in time).
class BufferedStream final : public httplib::Stream {
 public:
  BufferedStream(int fd, std::string& buffered) : fd_(fd), buffered_(buffered) {}

  // What the request did not read stays for the next one.
  ~BufferedStream() override { buffered_.erase(0, offset_); }

  bool is_readable() const override { return offset_ < buffered_.size() || ready(POLLIN, 0); }
  bool is_writable() const override { return ready(POLLOUT, kWriteTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override {
    if (offset_ < buffered_.size()) {
      const std::size_t count = std::min(size, buffered_.size() - offset_);
      std::memcpy(ptr, buffered_.data() + offset_, count);
      offset_ += count;
      return static_cast<ssize_t>(count);
    }
    return ::recv(fd_, ptr, size, 0);
  }
  ssize_t write(const char* ptr, size_t size) override {
    return ::send(fd_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      describe(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      describe(address, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  bool ready(short events, int timeout_ms) const {
    pollfd polled{fd_, events, 0};
    return ::poll(&polled, 1, timeout_ms) > 0 && (polled.revents & events) != 0 &&
           (polled.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }
  static void describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
      ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
      port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
      port = ntohs(v6.sin6_port);
    }
    ip = text;
  }

  int fd_;
  std::string& buffered_;
  std::size_t offset_ = 0;
};

// The HTTP library's server with its connections held by a RequestGate between requests,
// rather than each by a thread of its own from its accepting to its closing.
class GatedServer final : public httplib::Server {
 public:
  void attach(RequestGate& gate) { gate_ = &gate; }

  // The library listens with a backlog of 5; a burst of connections past it would wait for
  // the system's retries (a second and more each). Listening again only widens it.
  void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

  // One whole request, read from `buffered` first; whether the connection stays open.
  bool serve_request(int fd, std::string& buffered) {
    BufferedStream stream(fd, buffered);
    bool closed = false;
    const bool answered = process_request(stream, /*close_connection=*/false, closed, {});
    return answered && !closed;
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_->admit(sock);
    return true;
  }

  RequestGate* gate_ = nullptr;
};

// Whether the request line's query holds the parameter exactly.
bool query_holds(std::string_view head, std::string_view parameter) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const std::size_t start = line.find('?');
  if (start == std::string_view::npos)
    return false;
  std::string_view query = line.substr(start + 1);
  query = query.substr(0, query.find(' '));
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    if (query.substr(0, end) == parameter)
      return true;
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return false;
}

std::string json_string(const std::string& text) {
  return models::dump(models::Json(text));
}

// The HTTP library compresses a bare "application/json" answer with Brotli at its slowest
// setting whenever the client accepts it, which costs seconds on a large note or graph over
// loopback; with the charset named the answer goes out as it stands.
// The body is moved in: the library's own setter copies it, a fresh copy of a long note's
// answer each time.
void send_json(httplib::Response& response, int status, std::string body) {
  response.status = status;
  response.body = std::move(body);
  response.headers.erase("Content-Type");
  response.set_header("Content-Type", "application/json; charset=utf-8");
}

// A long answer is sent from its own buffer, which goes back to the pool once the answer is
// out, so that the next long answer is written into memory already mapped.
void send_long_json(httplib::Response& response, std::string body) {
  auto text = std::make_shared<std::string>(std::move(body));
  const std::size_t size = text->size();
  response.status = 200;
  response.set_content_provider(
      size, "application/json; charset=utf-8",
      [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(text->data() + offset, std::min(length, text->size() - offset));
      },
      [text](bool) { models::give_back_text_buffer(std::move(*text)); });
}

std::string content_type(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html")
    return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs")
    return "text/javascript; charset=utf-8";
  if (ext == ".css")
    return "text/css; charset=utf-8";
  if (ext == ".json" || ext == ".map")
    return "application/json";
  if (ext == ".svg")
    return "image/svg+xml";
  if (ext == ".png")
    return "image/png";
  if (ext == ".jpg" || ext == ".jpeg")
    return "image/jpeg";
  if (ext == ".gif")
    return "image/gif";
  if (ext == ".webp")
    return "image/webp";
  if (ext == ".ico")
    return "image/x-icon";
  if (ext == ".woff")
    return "font/woff";
  if (ext == ".woff2")
    return "font/woff2";
  if (ext == ".ttf")
    return "font/ttf";
  if (ext == ".wasm")
    return "application/wasm";
  if (ext == ".txt")
    return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::FILE* handle = std::fopen(file.c_str(), "rb");
  if (handle == nullptr)
    return std::nullopt;
  std::string content;
  char buffer[65536];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, handle)) > 0)
    content.append(buffer, read);
  const bool failed = std::ferror(handle) != 0;
  std::fclose(handle);
  if (failed)
    return std::nullopt;
  return content;
}

}  // namespace

std::string random_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw std::runtime_error("no secure random bytes for the bridge token");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0xf]);
  }
  return token;
}

struct HttpBridge::Impl {
  dispatch::CommandInvoker& invoker;
  EventBroadcast& events;
  std::string token;
  std::optional<std::filesystem::path> dist;
  VaultFolder vault_folder;
  GatedServer server;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open_streams{0};
  // Declared last, so that it stops (its threads serving through everything above) first.
  RequestGate gate;

  Impl(dispatch::CommandInvoker& invoker, EventBroadcast& events, std::string token,
       std::optional<std::filesystem::path> dist, VaultFolder vault_folder)
      : invoker(invoker),
        events(events),
        token(std::move(token)),
        dist(std::move(dist)),
        vault_folder(std::move(vault_folder)),
        gate([this](int fd, std::string& buffered) { return server.serve_request(fd, buffered); },
             [this](std::string_view head) { return head_carries_token(head); },
             RequestGate::Limits{.token_threads = kTokenThreads, .other_threads = kOtherThreads}) {
    server.attach(gate);
  }

  // The token as the handlers accept it, read from a request's head before it is parsed.
  bool head_carries_token(std::string_view head) const {
    return head_header(head, "Authorization") == "Bearer " + token ||
           query_holds(head, "token=" + token);
  }

  // Only this bridge's own loopback address may appear as Host or Origin: a page served from
  // anywhere else (or a rebound DNS name) is refused.
  bool own_address(const std::string& host) const {
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
  }
  bool allowed(const httplib::Request& request) const {
    if (!own_address(request.get_header_value("Host")))
      return false;
    if (request.has_header("Origin")) {
      const std::string origin = request.get_header_value("Origin");
      const std::string scheme = "http://";
      if (origin.rfind(scheme, 0) != 0 || !own_address(origin.substr(scheme.size()))) {
        return false;
      }
    }
    return true;
  }

  bool has_bearer(const httplib::Request& request) const {
    return request.get_header_value("Authorization") == "Bearer " + token;
  }
  // The token in the header, or in the address for what a page cannot add a header to.
  bool has_token(const httplib::Request& request) const {
    return has_bearer(request) ||
           (request.has_param("token") && request.get_param_value("token") == token);
  }

  void invoke(const httplib::Request& request, httplib::Response& response) {
    if (!has_bearer(request)) {
      send_json(response, 401, json_string("Missing or wrong token"));
      return;
    }
    const std::string command = request.matches[1];
    std::string args = request.body;
    if (args.find_first_not_of(" \t\r\n") == std::string::npos) {
      args = "{}";
    }
    const models::Json parsed = models::Json::parse(args, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      send_json(response, 400, json_string("The request body must be a JSON object"));
      return;
    }
    if (!dispatch::Dispatcher::has_command(command)) {
      send_json(response, 404, json_string(dispatch::Dispatcher::not_found_text(command)));
      return;
    }
    auto answer = std::make_shared<std::promise<dispatch::CommandResult>>();
    auto answered = answer->get_future();
    invoker.invoke(command, std::move(args), [answer](dispatch::CommandResult result) {
      answer->set_value(std::move(result));
    });
    dispatch::CommandResult result = answered.get();  // the dispatcher answers every request once
    if (result && result->capacity() >= models::kKeptTextMinimum) {
      send_long_json(response, std::move(*result));
    } else if (result) {
      send_json(response, 200, std::move(*result));
    } else {
      send_json(response, 400, json_string(result.error()));
    }
  }

  void stream_events(const httplib::Request& request, httplib::Response& response) {
    if (!has_token(request)) {
      send_json(response, 401, json_string("Missing or wrong token"));
      return;
    }
    // Each stream holds a server thread for its whole life: past the cap, commands would
    // find no thread left.
    if (open_streams.fetch_add(1) >= kMaxEventStreams) {
      open_streams.fetch_sub(1);
      // The client then closes the connection: kept alive, it would hold a server thread
      // idle, and enough of them would leave later requests queued unanswered.
      response.set_header("Connection", "close");
      send_json(response, 503,
                json_string("Too many event streams open (" + std::to_string(kMaxEventStreams) +
                            "); close another page of this bridge and try again"));
      return;
    }
    auto subscription = events.subscribe();
    response.set_header("Cache-Control", "no-cache");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, subscription](std::size_t offset, httplib::DataSink& sink) {
          if (offset == 0) {
            // A comment first: the listener knows it is subscribed before any event.
            static constexpr std::string_view kHello = ": connected\n\n";
            return sink.write(kHello.data(), kHello.size());
          }
          if (stopping.load() || subscription->closed()) {
            sink.done();
            return true;
          }
          auto event =
              subscription->next(std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAlive));
          const std::string chunk =
              event ? "event: " + event->name + "\ndata: " + event->payload_json + "\n\n"
                    : std::string(": keep-alive\n\n");
          return sink.write(chunk.data(), chunk.size());
        },
        [this, subscription](bool) {
          events.unsubscribe(subscription);
          open_streams.fetch_sub(1);
        });
  }

  void serve_vault_file(const httplib::Request& request, httplib::Response& response) {
    if (!has_token(request)) {
      send_json(response, 401, json_string("Missing or wrong token"));
      return;
    }
    std::optional<std::filesystem::path> vault;
    if (vault_folder)
      vault = vault_folder();
    auto path = shell::resolve_local_file(vault, request.matches[1].str());
    if (!path) {
      const bool missing = path.error().kind == shell::LocalFileRefusal::NoVault ||
                           path.error().kind == shell::LocalFileRefusal::NotFound;
      send_json(response, missing ? 404 : 403, json_string(path.error().message));
      return;
    }
    auto content = read_file(*path);
    if (!content) {
      send_json(response, 404, json_string("The file cannot be read"));
      return;
    }
    response.set_header("Cache-Control", "no-cache");
    response.set_content(std::move(*content), std::string(shell::mime_type_for(path->string())));
  }

  void serve_file(const httplib::Request& request, httplib::Response& response) {
    if (!dist) {
      response.status = 404;
      return;
    }
    std::error_code error;
    const auto root = std::filesystem::weakly_canonical(*dist, error);
    std::filesystem::path wanted = root;
    const std::filesystem::path relative = std::filesystem::path(request.path).relative_path();
    bool escapes = false;
    for (const auto& part : relative) {
      if (part == "..")
        escapes = true;
    }
    if (!escapes && !relative.empty()) {
      wanted = std::filesystem::weakly_canonical(root / relative, error);
      // Stay inside the dist folder even through symbolic links.
      auto [root_end, unused] =
          std::mismatch(root.begin(), root.end(), wanted.begin(), wanted.end());
      (void)unused;
      if (error || root_end != root.end())
        wanted = root;
    }
    if (!std::filesystem::is_regular_file(wanted, error)) {
      wanted = root / "index.html";
    }
    auto content = read_file(wanted);
    if (!content) {
      response.status = 404;
      return;
    }
    response.set_content(std::move(*content), content_type(wanted));
  }

  void install_routes() {
    server.new_task_queue = [] { return new HandOver(); };
    // The server's default shares the port with any listener already on it (SO_REUSEPORT),
    // so a taken port would seem to work while another program answers half the requests.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
          if (allowed(request))
            return httplib::Server::HandlerResponse::Unhandled;
          send_json(response, 403, json_string("Requests from this host or origin are refused"));
          return httplib::Server::HandlerResponse::Handled;
        });
    // On every answer, refusals included.
    server.set_post_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
          const bool vault_file = request.path.starts_with("/vault-file/");
          response.set_header("Content-Security-Policy",
                              std::string(vault_file ? shell::kLocalFilePolicy : kPagePolicy));
          response.set_header("X-Content-Type-Options", "nosniff");
        });
    server.Post(R"(/invoke/([^/]*))",
                [this](const httplib::Request& request, httplib::Response& response) {
                  invoke(request, response);
                });
    server.Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
      stream_events(request, response);
    });
    server.Get(R"(/vault-file/(.+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 serve_vault_file(request, response);
               });
    server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      serve_file(request, response);
    });
  }
};

HttpBridge::HttpBridge(dispatch::CommandInvoker& invoker, EventBroadcast& events, std::string token,
                       std::optional<std::filesystem::path> dist, VaultFolder vault_folder)
    : impl_(std::make_unique<Impl>(invoker, events, std::move(token), std::move(dist),
                                   std::move(vault_folder))) {
  impl_->install_routes();
}

HttpBridge::~HttpBridge() = default;

std::optional<int> HttpBridge::bind(int port) {
  const bool bound = port == 0 ? (impl_->port = impl_->server.bind_to_any_port("127.0.0.1")) > 0
                               : impl_->server.bind_to_port("127.0.0.1", port);
  if (!bound)
    return std::nullopt;
  impl_->server.widen_backlog();
  if (port != 0)
    impl_->port = port;
  return impl_->port;
}

const std::string& HttpBridge::token() const {
  return impl_->token;
}

void HttpBridge::serve() {
  impl_->server.listen_after_bind();
}

void HttpBridge::stop() {
  impl_->stopping.store(true);
  impl_->events.close_all();
  impl_->server.stop();
  impl_->gate.stop();
}

}  // namespace tessary::bridge
