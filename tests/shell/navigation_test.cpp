/*
 * Checks `decide_navigation` against a table of navigation facts, each paired with the verdict it
 * must give. The checks cover the shell's first load, reloads, fragment links on the application
 * page, and web and mail links with and without a user's gesture. They also cover other schemes,
 * frame documents, and requests for new windows.
 */
#include "shell/navigation.hpp"

#include <gtest/gtest.h>

namespace {

using tessary::shell::decide_navigation;
using tessary::shell::NavigationFacts;
using tessary::shell::NavigationVerdict;

// One address stands for the navigation's target, the current page and the application page, so
// same-page cases can be built from it alone.
constexpr std::string_view kPage = "tessary://app/index.html";

TEST(Navigation, KeepsTheApplicationPageInPlace) {
  struct Case {
    const char* name;
    NavigationFacts facts;
    NavigationVerdict verdict;
  };
  // Builds facts for a navigation that starts on the application page, with no reload and no new
  // window. A gesture is off unless asked for.
  const auto from_page = [](std::string_view target, bool gesture = false) {
    return NavigationFacts{target, kPage, kPage, false, gesture, false};
  };
  // A fragment link on the page is allowed, but the bare page address again is refused. An `https`
  // link opens externally only with a gesture, and a new window does so only for a gestured web
  // link.
  const Case cases[] = {
      {"the shell's first load", {kPage, "", kPage, false, false, false}, NavigationVerdict::Allow},
      {"another first page", {"tessary://app/x.html", "", kPage}, NavigationVerdict::Refuse},
      {"a reload", {kPage, kPage, kPage, true}, NavigationVerdict::Allow},
      {"a footnote link", from_page("tessary://app/index.html#fn1", true),
       NavigationVerdict::Allow},
      {"a relative link", from_page("tessary://app/notes/b.md", true), NavigationVerdict::Refuse},
      {"the page itself again", from_page(kPage), NavigationVerdict::Refuse},
      {"a clicked web link", from_page("https://example.org/", true),
       NavigationVerdict::OpenExternally},
      {"a clicked plain web link", from_page("HTTP://example.org/", true),
       NavigationVerdict::OpenExternally},
      {"a clicked mail link", from_page("mailto:a@example.org", true),
       NavigationVerdict::OpenExternally},
      {"a script's web address", from_page("https://example.org/"), NavigationVerdict::Refuse},
      {"a dropped file", from_page("file:///home/me/a.md", true), NavigationVerdict::Refuse},
      {"another scheme", from_page("ftp://example.org/", true), NavigationVerdict::Refuse},
      {"a program's scheme", from_page("vscode://open", true), NavigationVerdict::Refuse},
      {"a vault file", from_page("asset://localhost/a.png", true), NavigationVerdict::Refuse},
      {"a javascript address", from_page("javascript:alert(1)", true), NavigationVerdict::Refuse},
      {"a frame's document", from_page("about:srcdoc"), NavigationVerdict::Allow},
      {"a frame's data", from_page("data:text/html,x"), NavigationVerdict::Allow},
      {"an empty page", from_page("about:blank"), NavigationVerdict::Refuse},
      {"a new window for a web link",
       {"https://example.org/", kPage, kPage, false, true, true},
       NavigationVerdict::OpenExternally},
      {"a script's new window",
       {"https://example.org/", kPage, kPage, false, false, true},
       NavigationVerdict::Refuse},
      {"a new window for the page",
       {kPage, kPage, kPage, false, true, true},
       NavigationVerdict::Refuse},
      {"a new window for data",
       {"data:text/html,x", kPage, kPage, false, true, true},
       NavigationVerdict::Refuse},
  };
  // Each failing case names itself, so a single run shows every wrong verdict.
  for (const Case& c : cases)
    EXPECT_EQ(decide_navigation(c.facts), c.verdict) << c.name;
}

}  // namespace
