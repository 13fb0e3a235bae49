// HttpBridge: the command layer on HTTP, on the loopback interface only, for black-box tests
// and for running the interface in a browser against the real backend.
//
// Routes (every request must carry Host 127.0.0.1:PORT or localhost:PORT, and an Origin, when
// present, of the same address; others get 403, so a web page elsewhere cannot drive it):
//   POST /invoke/<command>  body: the JSON argument object; header Authorization: Bearer TOKEN.
//                           200 and the JSON result; 400 and the error text as a JSON string;
//                           404 for an unknown command; 401 without the token; 400 for a body
//                           that is not a JSON object (an empty body stands for no arguments).
//   GET /events             the same token, in the header or as ?token=TOKEN: Server-Sent
//                           Events, "event: <name>" and "data: <payload JSON>" per event. At
//                           most kMaxEventStreams at once (503 beyond, with "Connection:
//                           close"), so that commands are always served; a stream whose peer
//                           is gone ends at the next keep-alive it fails to write.
//   GET /vault-file/<path>  the same token: an image file of the open vault, the path
//                           (percent-encoded, absolute or relative to the vault) confined to
//                           the vault's real path as in the window's local-file scheme; 404
//                           without a vault or file, 403 for a path outside it or no image.
//   GET anything else       the files of the dist folder, index.html for a path naming none.
//
// Connections (RequestGate): a request must arrive whole within 5 s of its connection's
// accepting or last answer, or the connection is closed unanswered; until then it holds no
// server thread. Requests with the token (in the header or the address) are served by 32
// threads, all others by 4 of their own, so connections without the token cannot keep the
// commands waiting.
//
// Every answer carries "X-Content-Type-Options: nosniff" and a content-security policy: the
// vault files' (shell::kLocalFilePolicy) under /vault-file/, the page's own elsewhere, so
// that the page and its assets are held to it however they are reached.
//
// Ownership: the bridge owns the HTTP server and refers to the invoker and the broadcast,
// which must outlive it. Thread-safety: `stop` may be called from any thread; the rest from
// the thread that runs the bridge.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/event_broadcast.hpp"
#include "dispatch/command_invoker.hpp"

namespace tessary::bridge {

// The folder of the open vault, or none; called from the server's threads.
using VaultFolder = std::function<std::optional<std::filesystem::path>()>;

inline constexpr std::size_t kMaxEventStreams = 16;

// The page's content-security policy, the text of the meta element of the interface's
// index.html (the bridge's tests hold the two equal).
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self'; worker-src 'self'; connect-src 'self'; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data: asset:; "
    "media-src 'self'; frame-src https://www.youtube-nocookie.com; object-src 'none'; "
    "base-uri 'none'; form-action 'none'";

class HttpBridge {
 public:
  HttpBridge(dispatch::CommandInvoker& invoker, EventBroadcast& events, std::string token,
             std::optional<std::filesystem::path> dist, VaultFolder vault_folder = {});
  ~HttpBridge();
  HttpBridge(const HttpBridge&) = delete;
  HttpBridge& operator=(const HttpBridge&) = delete;

  // Binds 127.0.0.1 on the port (0: any free port); the bound port, or none on failure.
  std::optional<int> bind(int port);
  // Serves until `stop`. REQUIRES: a successful `bind`.
  void serve();
  void stop();
  const std::string& token() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// 32 random bytes from the system's secure generator, as 64 hexadecimal digits.
std::string random_token();

}  // namespace tessary::bridge
