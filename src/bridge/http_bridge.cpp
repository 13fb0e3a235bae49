#include "bridge/http_bridge.hpp"

#include <httplib.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "dispatch/dispatcher.hpp"
#include "models/json.hpp"
#include "models/text_buffers.hpp"
#include "shell/local_files.hpp"
#include "shell/mime.hpp"

namespace tessary::bridge {

namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);
// A connection holds a server thread while it is open: a stream for its whole life, any other
// also while the library waits for its next request after each answer. Connections past the
// pool's size wait in its queue, so the streams may take only part of it.
constexpr std::size_t kServerThreads = 2 * kMaxEventStreams;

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
  httplib::Server server;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open_streams{0};

  Impl(dispatch::CommandInvoker& invoker, EventBroadcast& events, std::string token,
       std::optional<std::filesystem::path> dist, VaultFolder vault_folder)
      : invoker(invoker),
        events(events),
        token(std::move(token)),
        dist(std::move(dist)),
        vault_folder(std::move(vault_folder)) {}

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
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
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
}

}  // namespace tessary::bridge
