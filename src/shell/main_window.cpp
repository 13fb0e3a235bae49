#include "shell/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/bridge_protocol.hpp"
#include "shell/bridge_script.hpp"
#include "shell/context_menu.hpp"
#include "shell/folder_chooser.hpp"
#include "shell/mime.hpp"
#include "shell/navigation.hpp"
#include "shell/startup_trace.hpp"
#include "shell/window_icon.hpp"

namespace tessary::shell {

namespace {

std::thread::id main_thread_id;

// A page's pending answer: the reply handle and the script context to build values in. The
// handles are touched on the main thread only; a PendingReply dropped on another thread (the
// invoker's copy of its callback) hands them to the main thread. One dropped unanswered
// rejects the page's request rather than leave it waiting.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : handles_{webkit_script_message_reply_ref(reply),
                 static_cast<JSCContext*>(g_object_ref(context)), false} {}
  ~PendingReply() {
    auto* handles = new Handles(handles_);
    if (std::this_thread::get_id() == main_thread_id) {
      release(handles);
    } else {
      g_idle_add_full(G_PRIORITY_DEFAULT, &PendingReply::release, handles, nullptr);
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void value_json(const std::string& json) {
    if (!nlohmann::json::accept(json)) {
      error("Malformed answer from the backend");
      return;
    }
    give(jsc_value_new_from_json(handles_.context, json.c_str()));
  }
  void string(const std::string& text) {
    give(jsc_value_new_string(handles_.context, text.c_str()));
  }
  void null() { give(jsc_value_new_null(handles_.context)); }
  void error(const std::string& text) {
    if (handles_.answered)
      return;
    handles_.answered = true;
    webkit_script_message_reply_return_error_message(handles_.reply, text.c_str());
  }

 private:
  struct Handles {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    bool answered;
  };

  void give(JSCValue* value) {
    if (!handles_.answered) {
      handles_.answered = true;
      webkit_script_message_reply_return_value(handles_.reply, value);
    }
    g_object_unref(value);
  }

  static gboolean release(gpointer data) {
    auto* handles = static_cast<Handles*>(data);
    if (!handles->answered) {
      webkit_script_message_reply_return_error_message(handles->reply,
                                                       "The command ended without an answer");
    }
    webkit_script_message_reply_unref(handles->reply);
    g_object_unref(handles->context);
    delete handles;
    return G_SOURCE_REMOVE;
  }

  Handles handles_;
};

struct CommandAnswer {
  std::shared_ptr<PendingReply> reply;
  dispatch::CommandResult result;
};

gboolean answer_on_main(gpointer data) {
  auto* answer = static_cast<CommandAnswer*>(data);
  if (answer->result) {
    answer->reply->value_json(*answer->result);
  } else {
    answer->reply->error(answer->result.error());
  }
  return G_SOURCE_REMOVE;
}

void free_answer(gpointer data) {
  delete static_cast<CommandAnswer*>(data);
}

// `policy`: a content-security policy to send with the bytes, if any.
void finish_with_bytes(WebKitURISchemeRequest* request, std::string bytes, const std::string& mime,
                       std::optional<std::string_view> policy = std::nullopt) {
  const gsize size = bytes.size();
  auto* owned = new std::string(std::move(bytes));
  GBytes* gbytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  if (policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(*policy).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

void finish_with_error(WebKitURISchemeRequest* request, gint code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The interface's page background in each theme, shown before the page has painted.
constexpr GdkRGBA kDarkBackground{15 / 255.0, 15 / 255.0, 20 / 255.0, 1.0};
constexpr GdkRGBA kLightBackground{0xf8 / 255.0, 0xf9 / 255.0, 0xfc / 255.0, 1.0};

void set_view_ground(WebKitWebView* view, bool dark) {
  if (view != nullptr)
    webkit_web_view_set_background_color(view, dark ? &kDarkBackground : &kLightBackground);
}

// GTK's own widgets (the folder chooser, the web view's drop-down lists and tooltips) in the
// variant of the interface's theme, and the web view's ground in its background. Changing GTK's
// variant restyles every widget (tens of milliseconds), so an unchanged one is left alone.
void follow_theme(WebKitWebView* view, bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefers_dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
  if ((prefers_dark != FALSE) != dark)
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  set_view_ground(view, dark);
}

std::string path_to_utf8(const char* path) {
  gchar* utf8 = g_filename_display_name(path);
  std::string text(utf8);
  g_free(utf8);
  return text;
}

}  // namespace

class MainWindow::State final : public EventTarget {
 public:
  State(const AppConfig& config, ShellServices services, WindowOptions options)
      : config_(config), services_(std::move(services)), close_wait_ms_(options.close_wait_ms) {
    main_thread_id = std::this_thread::get_id();
    build(options);
  }

  ~State() override {
    if (close_timer_ != 0)
      g_source_remove(close_timer_);
    if (dialog_ != nullptr)
      close_dialog(nullptr);
    g_signal_handlers_disconnect_by_data(ucm_, this);
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(GTK_WIDGET(window_));
      g_object_unref(window_);
    }
    g_object_unref(ucm_);
    g_object_unref(context_);
  }

  void deliver(const std::string& event, const std::string& payload_json) override {
    auto it = listeners_.find(event);
    if (it == listeners_.end() || it->second == 0 || view_ == nullptr)
      return;
    nlohmann::json detail = {{"event", event}, {"payload", nullptr}};
    nlohmann::json payload = nlohmann::json::parse(payload_json, nullptr, false);
    if (!payload.is_discarded())
      detail["payload"] = std::move(payload);
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "detail", "s", detail.dump().c_str());
    webkit_web_view_call_async_javascript_function(view_, kDispatchEventFunction, -1,
                                                   g_variant_dict_end(&args), kBridgeWorld.data(),
                                                   nullptr, nullptr, nullptr, nullptr);
  }

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;

 private:
  void build(const WindowOptions& options) {
    const std::string data_dir = std::string(g_get_user_data_dir()) + "/tessary";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/tessary";
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    webkit_web_context_register_uri_scheme(context_, kAppScheme.data(), &State::serve_app, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context_, kLocalFileScheme.data(),
                                           &State::serve_local_file, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context_), kLocalFileScheme.data());

    ucm_ = webkit_user_content_manager_new();
    // In the bridge's own world and the top frame only: frames inside the page never see
    // the handler, and the page's scripts reach it only through the relay.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        ucm_, kBridgeHandler.data(), kBridgeWorld.data());
    const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandler);
    g_signal_connect(ucm_, signal.c_str(), G_CALLBACK(&State::on_message), this);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld.data(), nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm_, script);
    webkit_user_script_unref(script);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", ucm_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings,
                                                                options.console_to_stdout);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&State::on_load_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&State::on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(&State::on_create), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&State::on_context_menu), nullptr);
    // The interface starts in the dark theme. GTK's widgets take it when the page tells its
    // theme, at the start of its first script: no GTK widget shows before then, and restyling
    // them here would hold up the page's load.
    set_view_ground(view_, true);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_object_ref(window_);
    gtk_window_set_title(window_, config_.window.title.c_str());
    gtk_window_set_role(window_, config_.window.label.c_str());
    gtk_window_set_default_size(window_, config_.window.width, config_.window.height);
    GdkGeometry geometry{};
    geometry.min_width = config_.window.min_width;
    geometry.min_height = config_.window.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(window_, TRUE);
    gtk_window_set_resizable(window_, TRUE);
    set_window_icon(window_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&State::on_window_destroyed), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&State::on_delete_event), this);

    own_page_ = std::string(kAppOrigin) + config_.window.page;
    StartupTrace::follow(view_);
    webkit_web_view_load_uri(view_, own_page_.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
    StartupTrace::mark("window-shown");
  }

  static void on_window_destroyed(GtkWidget*, gpointer self) {
    auto* state = static_cast<State*>(self);
    if (state->close_timer_ != 0) {
      g_source_remove(state->close_timer_);
      state->close_timer_ = 0;
    }
    if (state->dialog_ != nullptr)
      state->close_dialog(nullptr);
    state->view_ = nullptr;
  }

  // The page may hold edits not yet written: when it listens for the close request, it is
  // asked first and the window closes on its answer, or after close_wait_ms_ at most. While
  // the page holds the request (it asks the user), a new request asks it again.
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* state = static_cast<State*>(self);
    if (state->close_timer_ != 0)
      return TRUE;  // already waiting for the page
    auto it = state->listeners_.find(std::string(kCloseRequestedEvent));
    if (it == state->listeners_.end() || state->view_ == nullptr)
      return FALSE;
    state->close_timer_ = g_timeout_add(state->close_wait_ms_, &State::on_close_timeout, state);
    state->deliver(std::string(kCloseRequestedEvent), "null");
    return TRUE;
  }

  static gboolean on_close_timeout(gpointer self) {
    auto* state = static_cast<State*>(self);
    state->close_timer_ = 0;
    gtk_widget_destroy(GTK_WIDGET(state->window_));
    return G_SOURCE_REMOVE;
  }

  // A new document starts with no listeners. A top-level load of anything but the
  // application page (a frame's kind of address that the policy let through) is stopped
  // before it replaces the page.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* state = static_cast<State*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED && (uri == nullptr || !is_app_address(uri))) {
      std::cerr << "[shell] Refused to leave the application page for " << (uri ? uri : "")
                << std::endl;
      webkit_web_view_stop_loading(view);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      state->listeners_.clear();
      state->shown_page_ = uri != nullptr ? uri : "";
    }
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    auto* state = static_cast<State*>(self);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (state->judge(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  // The page's window.open: no second window ever opens; a web address the user asked for
  // goes to the desktop.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    static_cast<State*>(self)->judge(action, true);
    return nullptr;
  }

  // Decides a navigation and opens the web addresses it hands outside; true when the view
  // may follow it.
  bool judge(WebKitNavigationAction* action, bool new_window) {
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = target != nullptr ? target : "";
    NavigationFacts facts;
    facts.target = address;
    facts.current = shown_page_;
    facts.own_page = own_page_;
    facts.reload =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD;
    facts.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    facts.new_window = new_window;
    switch (decide_navigation(facts)) {
      case NavigationVerdict::Allow:
        return true;
      case NavigationVerdict::OpenExternally:
        open_externally(address);
        return false;
      case NavigationVerdict::Refuse:
        std::cerr << "[shell] Refused to navigate to " << address << std::endl;
        return false;
    }
    return false;
  }

  // The web view's own menu: only its text entries, and no menu at all when none is left.
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
    return trim_context_menu(menu) ? TRUE : FALSE;
  }

  void open_externally(const std::string& address) {
    if (services_.open_externally) {
      services_.open_externally(address);
      return;
    }
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(window_, address.c_str(), GDK_CURRENT_TIME, &error)) {
      std::cerr << "[shell] Cannot open " << address << ": " << error->message << std::endl;
      g_error_free(error);
    }
  }

  static void serve_app(WebKitURISchemeRequest* request, gpointer self) {
    auto* state = static_cast<State*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = state->config_.assets.serve(path != nullptr ? path : "/");
    if (!asset) {
      finish_with_error(request, G_IO_ERROR_NOT_FOUND, asset.error());
      return;
    }
    finish_with_bytes(request, std::move(asset->bytes), asset->mime_type);
  }

  // asset://localhost/<percent-encoded path>, the path absolute or relative to the vault.
  static void serve_local_file(WebKitURISchemeRequest* request, gpointer self) {
    auto* state = static_cast<State*>(self);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(kLocalFileScheme) + "://localhost/";
    if (!uri.starts_with(prefix)) {
      finish_with_error(request, G_IO_ERROR_NOT_FOUND, "Malformed local file address");
      return;
    }
    std::string encoded = uri.substr(prefix.size());
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
    if (decoded == nullptr) {
      finish_with_error(request, G_IO_ERROR_NOT_FOUND, "Malformed local file address");
      return;
    }
    const std::string requested = decoded;
    g_free(decoded);
    std::optional<std::filesystem::path> vault;
    if (state->services_.vault_folder)
      vault = state->services_.vault_folder();
    auto path = resolve_local_file(vault, requested);
    if (!path) {
      const gint code = path.error().kind == LocalFileRefusal::NotFound
                            ? G_IO_ERROR_NOT_FOUND
                            : G_IO_ERROR_PERMISSION_DENIED;
      finish_with_error(request, code, path.error().message);
      return;
    }
    std::ifstream in(*path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      finish_with_error(request, G_IO_ERROR_FAILED, "The file cannot be read");
      return;
    }
    // A vault file opened as a page of its own runs nothing.
    finish_with_bytes(request, std::move(bytes), std::string(mime_type_for(path->string())),
                      kLocalFilePolicy);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<State*>(self)->handle(value, reply);
    return TRUE;
  }

  bool page_is_ours() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr && std::string_view(uri).starts_with(kAppOrigin);
  }

  void handle(JSCValue* value, WebKitScriptMessageReply* raw_reply) {
    auto reply = std::make_unique<PendingReply>(raw_reply, jsc_value_get_context(value));
    if (!page_is_ours()) {
      reply->error("Not allowed: the bridge serves only the application page");
      return;
    }
    if (!jsc_value_is_string(value)) {
      reply->error("Malformed bridge request");
      return;
    }
    gchar* text = jsc_value_to_string(value);
    auto request = parse_bridge_request(text);
    g_free(text);
    if (!request) {
      reply->error(request.error());
      return;
    }
    std::visit([&](auto& r) { this->dispatch(std::move(r), std::move(reply)); }, *request);
  }

  void dispatch(InvokeRequest request, std::unique_ptr<PendingReply> reply) {
    // The invoker answers on a worker thread; the answer is carried to the main thread,
    // where the reply (and its script context) may be touched.
    services_.invoker->invoke(
        std::move(request.command), std::move(request.args_json),
        [reply = std::shared_ptr<PendingReply>(std::move(reply))](
            dispatch::CommandResult result) mutable {
          auto* answer = new CommandAnswer{std::move(reply), std::move(result)};
          g_idle_add_full(G_PRIORITY_DEFAULT, answer_on_main, answer, free_answer);
        });
  }

  void dispatch(ListenRequest request, std::unique_ptr<PendingReply> reply) {
    ++listeners_[request.event];
    reply->null();
  }

  void dispatch(UnlistenRequest request, std::unique_ptr<PendingReply> reply) {
    auto it = listeners_.find(request.event);
    if (it != listeners_.end() && --it->second == 0)
      listeners_.erase(it);
    reply->null();
  }

  // The page has written what it holds: a window waiting for it closes now.
  void dispatch(CloseReadyRequest, std::unique_ptr<PendingReply> reply) {
    reply->null();
    if (close_timer_ == 0 && !close_held_)
      return;
    if (close_timer_ != 0)
      g_source_remove(close_timer_);
    close_timer_ = 0;
    gtk_widget_destroy(GTK_WIDGET(window_));
  }

  // The page asks the user before it answers: the time limit no longer closes the window.
  void dispatch(CloseHoldRequest, std::unique_ptr<PendingReply> reply) {
    reply->null();
    if (close_timer_ == 0)
      return;
    g_source_remove(close_timer_);
    close_timer_ = 0;
    close_held_ = true;
  }

  void dispatch(FolderDialogRequest request, std::unique_ptr<PendingReply> reply) {
    if (dialog_ != nullptr) {
      reply->error("A folder dialog is already open");
      return;
    }
    std::optional<std::filesystem::path> vault;
    if (services_.vault_folder)
      vault = services_.vault_folder();
    if (!vault)
      vault = last_chosen_;
    dialog_ = new_folder_chooser(window_, request.title.value_or("Open Folder"),
                                 chooser_start_folder(vault, g_get_home_dir()));
    dialog_reply_ = std::move(reply);
    g_signal_connect(dialog_, "response", G_CALLBACK(&State::on_dialog_response), this);
    gtk_widget_show(dialog_);
  }

  static void on_dialog_response(GtkDialog* dialog, gint response, gpointer self) {
    auto* state = static_cast<State*>(self);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT)
      chosen = chosen_folder(GTK_WIDGET(dialog));
    if (chosen)
      state->last_chosen_ = chosen;
    state->close_dialog(chosen ? chosen->c_str() : nullptr);
  }

  void dispatch(WindowThemeRequest request, std::unique_ptr<PendingReply> reply) {
    follow_theme(view_, request.dark);
    reply->null();
  }

  // Answers the page (a path, or null) and destroys the dialog.
  void close_dialog(const char* chosen) {
    GtkWidget* dialog = dialog_;
    auto reply = std::move(dialog_reply_);
    dialog_ = nullptr;
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
    if (chosen != nullptr) {
      reply->string(path_to_utf8(chosen));
    } else {
      reply->null();
    }
  }

  const AppConfig& config_;
  ShellServices services_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* ucm_ = nullptr;
  GtkWidget* dialog_ = nullptr;
  std::unique_ptr<PendingReply> dialog_reply_;
  std::optional<std::filesystem::path> last_chosen_;  // the folder chosen last in this run
  std::map<std::string, int> listeners_;              // subscriptions of the current document
  std::string own_page_;                              // the application page's address
  std::string shown_page_;                            // the address of the committed document
  guint close_wait_ms_;
  guint close_timer_ = 0;    // while waiting for the page before closing
  bool close_held_ = false;  // the page held a close request; its later answer still closes
};

MainWindow::MainWindow(const AppConfig& config, ShellServices services, EventHub& events,
                       WindowOptions options)
    : state_(std::make_shared<State>(config, std::move(services), options)) {
  events.attach(state_);
}

MainWindow::~MainWindow() = default;

GtkWindow* MainWindow::window() const {
  return state_->window_;
}

WebKitWebView* MainWindow::view() const {
  return state_->view_;
}

}  // namespace tessary::shell
