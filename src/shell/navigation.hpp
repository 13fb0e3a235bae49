// Where the window's web view may go. The application page stays in place: the top frame
// never leaves it, web and mail addresses go to the desktop's own handlers, and everything
// else is refused. Pure functions, safe from any thread.
#pragma once

#include <string_view>

namespace tessary::shell {

enum class NavigationVerdict {
  Allow,           // let the web view load it
  OpenExternally,  // refuse it here and hand the address to the desktop's default handler
  Refuse,
};

struct NavigationFacts {
  std::string_view target;    // the address asked for
  std::string_view current;   // the address of the page shown now ("" before the first load)
  std::string_view own_page;  // the application page the shell loads itself
  bool reload = false;        // a reload of the page shown
  bool user_gesture = false;  // started by the user (a click), not by a script alone
  bool new_window = false;    // a request for a new window
};

// Allowed: the shell's first load of its own page, a reload of it, a move inside the page
// (same address, another fragment), and the addresses frames inside the page use
// (about:srcdoc, data:, blob:; a top-level load of those is stopped by the window). Web and
// mail addresses open externally when the user asked for them and are refused otherwise, so
// a script cannot launch programs. A new window is never opened.
NavigationVerdict decide_navigation(const NavigationFacts& facts);

// True for an address the top frame may show: the application's own origin.
bool is_app_address(std::string_view address);

}  // namespace tessary::shell
