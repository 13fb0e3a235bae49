/*
 * Decides whether the web view may load a navigation, must hand it to the desktop, or must refuse
 * it. The checks run in a fixed order: web and mail schemes, then new windows, then the
 * application's own origin, then the frame-only addresses. Anything left over is refused.
 */
#include "shell/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/bridge_script.hpp"

namespace tessary::shell {
namespace {

// The scheme in lower case, or "" when the address has none.
std::string scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return {};
  std::string scheme(address.substr(0, colon));
  const bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  if (!valid)
    return {};
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

std::string_view without_fragment(std::string_view address) {
  // With no '#', find returns npos and the whole address is kept.
  return address.substr(0, address.find('#'));
}

}  // namespace

bool is_app_address(std::string_view address) {
  return address.starts_with(kAppOrigin);
}

NavigationVerdict decide_navigation(const NavigationFacts& facts) {
  const std::string scheme = scheme_of(facts.target);
  // This is checked before new_window, so a clicked link that asks for a new window still opens
  // externally.
  if (scheme == "http" || scheme == "https" || scheme == "mailto") {
    return facts.user_gesture ? NavigationVerdict::OpenExternally : NavigationVerdict::Refuse;
  }
  if (facts.new_window)
    return NavigationVerdict::Refuse;
  if (is_app_address(facts.target)) {
    // Before the first load, only the exact own page may load.
    if (facts.current.empty())
      return facts.target == facts.own_page ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
    if (facts.reload && facts.target == facts.current)
      return NavigationVerdict::Allow;
    // With the page P shown, "P#notes" is allowed. P itself without a '#' is refused unless it is
    // a reload.
    const bool same_page = without_fragment(facts.target) == without_fragment(facts.current);
    const bool has_fragment = facts.target.find('#') != std::string_view::npos;
    return same_page && has_fragment ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
  }
  if (facts.target == "about:srcdoc" || scheme == "data" || scheme == "blob")
    return NavigationVerdict::Allow;
  return NavigationVerdict::Refuse;
}

}  // namespace tessary::shell
