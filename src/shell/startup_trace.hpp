// StartupTrace: when the environment variable TESSARY_STARTUP_TRACE is set, writes the
// window's start-up milestones to standard error, one line each, "[startup] NAME MS" with MS
// the monotonic clock in milliseconds (the clock a benchmark that starts the program reads),
// and once the page has drawn its first screen, "[startup] painted MS" followed by
// "[startup] page JSON": the page's own timings (navigation, resources, marks) in
// milliseconds from its navigation's start. Without the variable it does nothing. A
// benchmark uses it to time the start of this window against a bare web view's.
//
// Used on the main thread only.
#pragma once

#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace tessary::shell {

class StartupTrace {
 public:
  // Reads the environment once.
  static bool enabled();
  // Writes one milestone with the clock's reading now.
  static void mark(std::string_view name);
  // Follows the view's load events as milestones; after the load finishes, waits until the
  // page shows text and has drawn a frame, then writes "painted" and the page's timings.
  static void follow(WebKitWebView* view);
};

}  // namespace tessary::shell
