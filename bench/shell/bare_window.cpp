// bare_window: a GTK 3 window of the application window's size holding a WebKitGTK view with
// its own fresh website data folders under XDG_DATA_HOME and XDG_CACHE_HOME, that shows a
// small static page: the least any web-view window pays to start. With TESSARY_STARTUP_TRACE
// set it writes the same start-up milestones as the application window (StartupTrace).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/startup_trace.hpp"

namespace {

constexpr const char* kPage = R"html(<!doctype html>
<html lang="en"><head><meta charset="UTF-8"><title>Bare</title>
<style>html{background:#0f0f14;color:#e2e8f0;font-family:sans-serif}</style></head>
<body><h1>A bare web view</h1><p>A small static page, shown as soon as it is loaded.</p></body>
</html>)html";

std::string data_folder(const char* base, const char* name) {
  gchar* path = g_build_filename(base, name, nullptr);
  std::string folder = path;
  g_free(path);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  using tessary::shell::StartupTrace;
  StartupTrace::mark("main");
  if (!gtk_init_check(&argc, &argv))
    return 1;
  StartupTrace::mark("gtk-ready");

  const std::string data = data_folder(g_get_user_data_dir(), "bare-window");
  const std::string cache = data_folder(g_get_user_cache_dir(), "bare-window");
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_object_unref(context);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  StartupTrace::follow(view);
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  StartupTrace::mark("window-shown");
  gtk_main();
  return 0;
}
