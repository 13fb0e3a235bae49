// The messages the page sends through the native bridge, and the permission check on them.
// The page posts one JSON text per request; parse_bridge_request turns it into a typed request
// or refuses it with an error text that names what was refused. Anything not listed here is
// denied. Pure functions, safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>

namespace tessary::shell {

struct InvokeRequest {
  std::string command;
  std::string args_json;  // a compact JSON object
};

struct ListenRequest {
  std::string event;
};

struct UnlistenRequest {
  std::string event;
};

struct FolderDialogRequest {
  std::optional<std::string> title;
};

// The page has written what it holds and lets the window close.
struct CloseReadyRequest {};

// The page is asking the user whether to close: the window waits for its answer past the
// time limit.
struct CloseHoldRequest {};

// The interface's colour theme changed: the window's own widgets follow it.
struct WindowThemeRequest {
  bool dark = true;
};

using BridgeRequest =
    std::variant<InvokeRequest, ListenRequest, UnlistenRequest, FolderDialogRequest,
                 CloseReadyRequest, CloseHoldRequest, WindowThemeRequest>;

// The event that asks the page to get ready for closing; the page answers CloseReadyRequest,
// or CloseHoldRequest while it asks the user (and later CloseReadyRequest, or nothing to stay).
inline constexpr std::string_view kCloseRequestedEvent = "window:close-requested";

// message_json: {"kind": "invoke", "command": ..., "args": {...}} | {"kind": "listen"|"unlisten",
// "event": ...} | {"kind": "dialog.open", "options": {"directory": true, "multiple": false,
// "title": ...}} | {"kind": "window.close-ready"} | {"kind": "window.close-hold"} |
// {"kind": "window.theme", "theme": "dark" | "light"}. Error: the refusal text.
tl::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view message_json);

}  // namespace tessary::shell
