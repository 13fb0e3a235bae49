/*
 * Turns one JSON text from the page into a typed request. It parses the text without exceptions,
 * branches on "kind", and has per-kind helpers check each required field's type. Commands pass
 * only when is_command_name accepts them, and folder dialogs only for a single directory. Every
 * refusal is a text that names the kind, field or command that failed.
 */
#include "shell/bridge_protocol.hpp"

#include <nlohmann/json.hpp>

#include "shell/command_names.hpp"

namespace tessary::shell {
namespace {

using nlohmann::json;

tl::unexpected<std::string> refuse(std::string text) {
  return tl::unexpected(std::move(text));
}

// `kind` goes into the error text only, for example "Malformed listen request: "event" must be a
// string".
tl::expected<std::string, std::string> string_field(const json& message, const char* key,
                                                    std::string_view kind) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_string()) {
    return refuse("Malformed " + std::string(kind) + " request: \"" + key + "\" must be a string");
  }
  return it->get<std::string>();
}

tl::expected<BridgeRequest, std::string> parse_invoke(const json& message) {
  auto command = string_field(message, "command", "invoke");
  if (!command)
    return refuse(command.error());
  // Only command names that is_command_name accepts get past this point.
  if (!is_command_name(*command)) {
    return refuse("Command not allowed: " + *command);
  }
  json args = json::object();
  // Missing or null args become {}, so args_json is always the compact text of an object.
  if (auto it = message.find("args"); it != message.end() && !it->is_null()) {
    if (!it->is_object()) {
      return refuse("Malformed invoke request: the arguments of " + *command +
                    " must be an object");
    }
    args = *it;
  }
  return InvokeRequest{std::move(*command), args.dump()};
}

tl::expected<BridgeRequest, std::string> parse_folder_dialog(const json& message) {
  json options = json::object();
  if (auto it = message.find("options"); it != message.end() && !it->is_null()) {
    if (!it->is_object())
      return refuse("Malformed dialog request: options must be an object");
    options = *it;
  }
  // A flag counts only as the JSON boolean true. The string "true" or the number 1 reads as false.
  auto flag = [&](const char* key) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
  };
  if (!flag("directory"))
    return refuse("Not allowed: dialog.open for files");
  if (flag("multiple"))
    return refuse("Not allowed: dialog.open with multiple selection");
  FolderDialogRequest request;
  // A title that is not a string is dropped without a refusal.
  if (auto it = options.find("title"); it != options.end() && it->is_string()) {
    request.title = it->get<std::string>();
  }
  return request;
}

}  // namespace

tl::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view message_json) {
  // With exceptions off, unparsable text gives a discarded value, which is not an object and so
  // falls into the first refusal.
  json message = json::parse(message_json, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object())
    return refuse("Malformed bridge request");
  auto kind = message.find("kind");
  if (kind == message.end() || !kind->is_string()) {
    return refuse("Malformed bridge request: no kind");
  }
  const std::string name = kind->get<std::string>();
  if (name == "invoke")
    return parse_invoke(message);
  // listen and unlisten share the event check. The event name itself is not checked against any
  // list.
  if (name == "listen" || name == "unlisten") {
    auto event = string_field(message, "event", name);
    if (!event)
      return refuse(event.error());
    if (name == "listen")
      return ListenRequest{std::move(*event)};
    return UnlistenRequest{std::move(*event)};
  }
  if (name == "dialog.open")
    return parse_folder_dialog(message);
  if (name == "window.close-ready")
    return CloseReadyRequest{};
  if (name == "window.theme") {
    auto theme = string_field(message, "theme", name);
    if (!theme)
      return refuse(theme.error());
    if (*theme != "dark" && *theme != "light")
      return refuse("Malformed window.theme request: no theme " + *theme);
    return WindowThemeRequest{*theme == "dark"};
  }
  if (name == "window.close-hold")
    return CloseHoldRequest{};
  // Any other kind is refused, and its name goes into the error text.
  return refuse("Not allowed: " + name);
}

}  // namespace tessary::shell
