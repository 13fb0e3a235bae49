/*
 * Tests for parse_bridge_request, which turns a JSON message from the page into one typed request
 * of a variant or into an error text naming what was refused. Invoke requests pass only for names
 * in kCommandNames, matched exactly, and keep their arguments as raw JSON text. Other kinds are
 * listen and unlisten for an event, a single folder dialog, the two close answers and a dark or
 * light theme. Any other kind, or a known kind with the wrong shape, gives a fixed error message
 * that these tests pin word for word.
 */
#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include "shell/command_names.hpp"

namespace {

using namespace tessary::shell;

TEST(BridgeProtocol, InvokesOnlyTheCommandsOfTheTable) {
  // Every allowed name must parse, and its arguments come back as the same JSON text that was
  // sent.
  for (std::string_view name : kCommandNames) {
    auto request = parse_bridge_request(R"({"kind":"invoke","command":")" + std::string(name) +
                                        R"(","args":{"id":"n1"}})");
    ASSERT_TRUE(request) << name << ": " << request.error();
    const auto& invoke = std::get<InvokeRequest>(*request);
    EXPECT_EQ(invoke.command, name);
    EXPECT_EQ(invoke.args_json, R"({"id":"n1"})");
  }
  // Near misses are refused: a plural, a capital, a trailing blank, an empty name and a prefixed
  // name.
  for (const char* name : {"get_notes", "Get_note", "get_note ", "", "plugin:fs_read"}) {
    auto request =
        parse_bridge_request(R"({"kind":"invoke","command":")" + std::string(name) + R"("})");
    ASSERT_FALSE(request) << name;
    // The refusal echoes the name exactly as sent, including the trailing blank.
    EXPECT_EQ(request.error(), "Command not allowed: " + std::string(name));
  }
}

TEST(BridgeProtocol, AbsentOrNullArgumentsAreAnEmptyObject) {
  for (const char* message : {R"({"kind":"invoke","command":"list_notes"})",
                              R"({"kind":"invoke","command":"list_notes","args":null})"}) {
    auto request = parse_bridge_request(message);
    ASSERT_TRUE(request) << message;
    // Absent and null arguments both become "{}", so a command always receives an object.
    EXPECT_EQ(std::get<InvokeRequest>(*request).args_json, "{}");
  }
}

TEST(BridgeProtocol, RefusesEverythingElseNamingIt) {
  // Text that is not a JSON object, or an object without "kind", gets the generic malformed
  // message; an unknown kind gets "Not allowed" with the kind named; "dialog.open" passes only for
  // one folder.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind":"fs.readTextFile","path":"/etc/passwd"})", "Not allowed: fs.readTextFile"},
      {R"({"kind":"emit","event":"x"})", "Not allowed: emit"},
      {R"({"kind":"dialog.save"})", "Not allowed: dialog.save"},
      {R"({"kind":"dialog.open","options":{"directory":false}})",
       "Not allowed: dialog.open for files"},
      {R"({"kind":"dialog.open","options":{"directory":true,"multiple":true}})",
       "Not allowed: dialog.open with multiple selection"},
      {R"({"kind":"invoke","command":"get_note","args":[1]})",
       "Malformed invoke request: the arguments of get_note must be an object"},
      {R"({"kind":"listen"})", R"(Malformed listen request: "event" must be a string)"},
      {R"({"kind":"invoke"})", R"(Malformed invoke request: "command" must be a string)"},
      {R"([1,2])", "Malformed bridge request"},
      {R"(not json)", "Malformed bridge request"},
      {R"({"command":"get_note"})", "Malformed bridge request: no kind"},
      {R"({"kind":"window.theme","theme":"blue"})",
       "Malformed window.theme request: no theme blue"},
      {R"({"kind":"window.theme"})", R"(Malformed window.theme request: "theme" must be a string)"},
  };
  for (const auto& [message, error] : cases) {
    auto request = parse_bridge_request(message);
    ASSERT_FALSE(request) << message;
    EXPECT_EQ(request.error(), error) << message;
  }
}

TEST(BridgeProtocol, ListenUnlistenTheFolderDialogTheCloseAnswersAndTheme) {
  auto listen = parse_bridge_request(R"({"kind":"listen","event":"vault:indexing-status"})");
  ASSERT_TRUE(listen);
  EXPECT_EQ(std::get<ListenRequest>(*listen).event, "vault:indexing-status");
  auto unlisten = parse_bridge_request(R"({"kind":"unlisten","event":"vault:indexing-complete"})");
  ASSERT_TRUE(unlisten);
  EXPECT_EQ(std::get<UnlistenRequest>(*unlisten).event, "vault:indexing-complete");
  auto dialog = parse_bridge_request(
      R"({"kind":"dialog.open","options":{"directory":true,"multiple":false,"title":"Select Vault Folder"}})");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(std::get<FolderDialogRequest>(*dialog).title, "Select Vault Folder");
  auto ready = parse_bridge_request(R"({"kind":"window.close-ready"})");
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_TRUE(std::holds_alternative<CloseReadyRequest>(*ready));
  auto hold = parse_bridge_request(R"({"kind":"window.close-hold"})");
  ASSERT_TRUE(hold) << hold.error();
  EXPECT_TRUE(std::holds_alternative<CloseHoldRequest>(*hold));
  // "dark" maps to true and "light" to false; any other theme string is refused, as "blue" is
  // above.
  for (const auto& [theme, dark] : {std::pair{"dark", true}, std::pair{"light", false}}) {
    auto request =
        parse_bridge_request(R"({"kind":"window.theme","theme":")" + std::string(theme) + R"("})");
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(std::get<WindowThemeRequest>(*request).dark, dark);
  }
}

}  // namespace
