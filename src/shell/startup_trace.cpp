/*
 * Writes start-up milestones to standard error when tracing is enabled. follow hooks the view's
 * load events; at the first finished load it unhooks itself and runs a script in the page without
 * waiting for it. When that script resolves, on_painted marks "painted" and prints the page's
 * timing JSON. Every function returns at once when tracing is off.
 */
#include "shell/startup_trace.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tessary::shell {

namespace {

// Resolves once the page shows text and a frame has been drawn after it (the timeout runs
// after the frame's paint), with the page's timings as JSON.
constexpr const char* kPaintedProbe = R"js(
return new Promise((resolve) => {
  const report = () => {
    const entries = (type) => performance.getEntriesByType(type);
    const navigation = entries("navigation")[0];
    resolve(JSON.stringify({
      painted: performance.now(),
      navigation: navigation ? navigation.toJSON() : null,
      resources: entries("resource").map((r) => ({
        name: r.name, start: r.startTime, end: r.responseEnd, size: r.decodedBodySize })),
      marks: entries("mark").map((m) => ({ name: m.name, at: m.startTime })),
      paints: entries("paint").map((p) => ({ name: p.name, at: p.startTime })),
    }));
  };
  const check = () => {
    const text = document.body ? document.body.innerText.trim() : "";
    if (text === "") requestAnimationFrame(check);
    else requestAnimationFrame(() => setTimeout(report, 0));
  };
  check();
});
)js";

// For example, 12 s and 345,000,000 ns read as 12345.0 ms.
double monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// "painted" is marked even when the script failed, so the timeline always holds it. The returned
// value and the string are released here.
void on_painted(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  StartupTrace::mark("painted");
  if (value == nullptr) {
    std::fprintf(stderr, "[startup] error %s\n", error != nullptr ? error->message : "unknown");
    g_clear_error(&error);
    return;
  }
  char* json = jsc_value_to_string(value);
  std::fprintf(stderr, "[startup] page %s\n", json != nullptr ? json : "null");
  std::fflush(stderr);
  g_free(json);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      StartupTrace::mark("load-started");
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      StartupTrace::mark("load-committed");
      break;
    case WEBKIT_LOAD_FINISHED:
      StartupTrace::mark("load-finished");
      // Once: the first load is the start-up.
      g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_load_changed),
                                           nullptr);
      // A length of -1 means the body is null-terminated; no arguments, world, source address or
      // cancellable are passed.
      webkit_web_view_call_async_javascript_function(view, kPaintedProbe, -1, nullptr, nullptr,
                                                     nullptr, nullptr, &on_painted, nullptr);
      break;
  }
}

}  // namespace

bool StartupTrace::enabled() {
  // The static is initialised once, so later changes to the environment are ignored; an empty
  // value counts as unset.
  static const bool on = [] {
    const char* value = std::getenv("TESSARY_STARTUP_TRACE");
    return value != nullptr && *value != '\0';
  }();
  return on;
}

void StartupTrace::mark(std::string_view name) {
  if (!enabled())
    return;
  // %.*s is used because a string_view need not end in a null character.
  std::fprintf(stderr, "[startup] %.*s %.3f\n", static_cast<int>(name.size()), name.data(),
               monotonic_ms());
  std::fflush(stderr);
}

void StartupTrace::follow(WebKitWebView* view) {
  if (!enabled())
    return;
  // Because of the check above, no handler is connected at all when tracing is off.
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), nullptr);
}

}  // namespace tessary::shell
