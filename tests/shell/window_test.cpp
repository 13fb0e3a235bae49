// The real window on a display (run under Xvfb by run_under_xvfb.sh) over the real command
// layer: the page from the built-in asset table, commands through the native bridge, events
// from worker and indexing threads while a vault opens, frames kept off the bridge, local
// image files confined to the vault, the folder dialog, the page kept in place, closing the
// window after the page has written its edits, a file dragged in from the desktop, and a
// screenshot.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "commands/event_sink.hpp"
#include "dispatch/backend.hpp"
#include "shell/builtin_assets.hpp"
#include "shell/main_window.hpp"
#include "shell/window_icon.hpp"

// Last: the X headers define short macros (None, Status, True) that must not reach the others.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace tessary::shell {
const AssetTableData& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tessary::shell;

// The real command layer, with every call that reaches it recorded: refused requests must
// never get this far.
class RecordingInvoker final : public tessary::dispatch::CommandInvoker {
 public:
  explicit RecordingInvoker(tessary::dispatch::CommandInvoker& backend) : backend_(backend) {}

  void invoke(std::string command, std::string args_json,
              tessary::dispatch::CommandReply reply) override {
    {
      std::scoped_lock lock(mutex);
      calls.push_back({command, args_json});
    }
    backend_.invoke(std::move(command), std::move(args_json),
                    [this, reply = std::move(reply)](tessary::dispatch::CommandResult result) {
                      {
                        std::scoped_lock lock(mutex);
                        reply_threads.push_back(std::this_thread::get_id());
                      }
                      reply(std::move(result));
                    });
  }
  struct Call {
    std::string command, args;
  };
  std::mutex mutex;
  std::vector<Call> calls;
  std::vector<std::thread::id> reply_threads;

 private:
  tessary::dispatch::CommandInvoker& backend_;
};

// The shell's event hub, with the thread of every event the backend sends recorded.
class RecordingSink final : public tessary::commands::EventSink {
 public:
  explicit RecordingSink(std::shared_ptr<EventHub> hub) : hub_(std::move(hub)) {}

  void emit(std::string_view event, std::string payload_json) override {
    {
      std::scoped_lock lock(mutex);
      threads.push_back(std::this_thread::get_id());
    }
    hub_->emit(event, std::move(payload_json));
  }
  std::mutex mutex;
  std::vector<std::thread::id> threads;

 private:
  std::shared_ptr<EventHub> hub_;
};

const std::string kSite = "https://example.org/page";
const std::string kMail = "mailto:someone@example.org";

// A 1x1 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

void write_png(const fs::path& path) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

// Runs the main loop until `done` holds; a generous guard keeps a broken page from hanging.
template <typename Done>
bool pump_until(Done done, int max_iterations = 20'000'000) {
  for (int i = 0; i < max_iterations && !done(); ++i)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Runs the main loop for about `ms` milliseconds.
void pump_for(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

// Sends `window` a real press and release of `button` at (x, y), in its own coordinates, as the
// display would: through GTK's event dispatch, from the seat's pointer.
void click_at(GtkWidget* widget, double x, double y, guint button, guint state = 0) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = event->button.x_root = x;
    event->button.y = event->button.y_root = y;
    event->button.button = button;
    event->button.state = state;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
    pump_for(50);
  }
}

// Sends `window` a real press and release of the key `keyval`, with the modifiers `state`, from
// the seat's keyboard.
void press_key(GtkWidget* window, guint keyval, guint state = 0) {
  // The release may find the window gone (Enter closed it): its GdkWindow is held until then.
  GdkWindow* target = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                    &keys, &count);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    if (count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
  g_object_unref(target);
  pump_for(50);
}

// The visible folder chooser, or null.
GtkWidget* visible_chooser() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l != nullptr; l = l->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Writes the web view's own picture of its visible part beside the window's screenshot, as
// NAME.png, for a person to look at.
void snapshot(WebKitWebView* view, const std::string& name) {
  const char* screenshot = std::getenv("TESSARY_TEST_SCREENSHOT");
  if (screenshot == nullptr)
    return;
  struct Result {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } result;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        r->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
        r->done = true;
      },
      &result);
  pump_until([&] { return result.done; });
  if (result.surface == nullptr)
    return;
  const fs::path path = fs::path(screenshot).parent_path() / (name + ".png");
  cairo_surface_write_to_png(result.surface, path.c_str());
  cairo_surface_destroy(result.surface);
}

// In the page's own world, the page's side of the bridge protocol.
constexpr const char* kRequestHelper = R"JS(
  const request = (message) => new Promise((resolve) => {
    const id = Math.floor(Math.random() * 1e9);
    const on = (ev) => {
      const r = JSON.parse(ev.detail);
      if (r.id !== id) return;
      document.removeEventListener("tessary:bridge-response", on);
      resolve(r);
    };
    document.addEventListener("tessary:bridge-response", on);
    document.dispatchEvent(new CustomEvent("tessary:bridge-request",
      { detail: JSON.stringify({ id, message }) }));
  });
)JS";

// Runs an async function body in the page's world and answers JSON.stringify of its result.
std::string js_in(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool done = false;
    std::string text;
  } result;
  const std::string code =
      std::string(kRequestHelper) + "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, code.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), res, &error);
        if (value == nullptr) {
          r->text = std::string("ERROR: ") + error->message;
          g_error_free(error);
        } else {
          gchar* s = jsc_value_to_string(value);
          r->text = s;
          g_free(s);
          g_object_unref(value);
        }
        r->done = true;
      },
      &result);
  pump_until([&] { return result.done; });
  return result.text;
}

class ShellWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    root_ =
        new fs::path(fs::temp_directory_path() / ("shell-window-" + std::to_string(::getpid())));
    fs::create_directories(*root_ / "vault");
    fs::create_directories(*root_ / "outside");
    write_png(*root_ / "vault" / "pixel.png");
    write_png(*root_ / "outside" / "secret.png");
    fs::create_symlink(*root_ / "outside" / "secret.png", *root_ / "vault" / "escape.png");
    std::ofstream(*root_ / "vault" / "first.md")
        << "# First\n\nSee [[Second]].\n\n[site](" << kSite << ") and [mail](" << kMail << ")\n";
    fs::create_directories(*root_ / "vault" / "attachments");
    std::ofstream(*root_ / "vault" / "second.md") << "---\ntags: [demo]\n---\n# Second\n";

    auto config = build_app_config(builtin_asset_table());
    ASSERT_TRUE(config) << config.error();
    config_ = new AppConfig(std::move(*config));
    events_ = std::make_shared<EventHub>();
    sink_ = std::make_shared<RecordingSink>(events_);
    backend_ = new tessary::dispatch::Backend(sink_);
    invoker_ = new RecordingInvoker(backend_->invoker());
    window_ = new MainWindow(
        *config_,
        ShellServices{invoker_, [] { return backend_->vault_folder(); },
                      [](const std::string& address) { opened_externally_.push_back(address); }},
        *events_, WindowOptions{true});
    ASSERT_TRUE(pump_until([] {
      return !webkit_web_view_is_loading(window_->view()) &&
             js("return document.querySelector('#root')?.textContent ?? ''").find("Open Vault") !=
                 std::string::npos;
    }));
  }

  static void TearDownTestSuite() {
    delete window_;
    delete invoker_;
    delete backend_;
    delete config_;
    // An indexing thread may still hold the sink, and through it the hub, which drops events
    // once the window is gone.
    sink_.reset();
    events_.reset();
    if (root_ != nullptr)
      fs::remove_all(*root_);
    delete root_;
  }

  // Through the page: listens to the indexing events, opens the test vault and waits for the
  // indexing to complete. Answers the replies to the three requests; the events received
  // are in window.indexing.
  static json open_test_vault() {
    const std::string vault = json((*root_ / "vault").string()).dump();
    json replies = js_json(R"(
      window.indexing = [];
      document.addEventListener("tessary:bridge-event", (ev) => {
        const e = JSON.parse(ev.detail);
        if (e.event.startsWith("vault:indexing-")) window.indexing.push(e);
      });
      return [await request({ kind: "listen", event: "vault:indexing-status" }),
              await request({ kind: "listen", event: "vault:indexing-complete" }),
              await request({ kind: "invoke", command: "open_vault", args: { path: )" +
                           vault + R"( } })];)");
    EXPECT_TRUE(pump_until([] {
      return js("return window.indexing.some((e) => e.event === 'vault:indexing-complete')") ==
             "true";
    }));
    return replies;
  }

  static std::string js(const std::string& body) { return js_in(window_->view(), body); }

  // A test stopped with the folder chooser up would leave it holding the window's input for
  // every test after it.
  void TearDown() override {
    if (GtkWidget* dialog = visible_chooser()) {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      pump_until([] { return visible_chooser() == nullptr; });
    }
  }

  static json js_json(const std::string& body) {
    const std::string text = js(body);
    json value = json::parse(text, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << text;
    return value;
  }

  static inline fs::path* root_ = nullptr;
  static inline AppConfig* config_ = nullptr;
  static inline std::shared_ptr<EventHub> events_;
  static inline std::shared_ptr<RecordingSink> sink_;
  static inline tessary::dispatch::Backend* backend_ = nullptr;
  static inline RecordingInvoker* invoker_ = nullptr;
  static inline MainWindow* window_ = nullptr;
  static inline std::vector<std::string> opened_externally_;  // what the desktop was handed
};

TEST_F(ShellWindow, ShowsThePageFromTheAssetTable) {
  EXPECT_STREQ(gtk_window_get_title(window_->window()), "Tessary");
  json page = js_json(R"(
    const fallback = await (await fetch("/no/such/page")).text();
    return { href: location.href, title: document.title, secure: isSecureContext,
             fallbackIsPage: fallback.includes('<div id="root">'),
             noHandlerInPage: !(window.webkit && window.webkit.messageHandlers &&
                                window.webkit.messageHandlers.tessary) };)");
  EXPECT_EQ(page["href"], "tessary://app/index.html");
  EXPECT_EQ(page["title"], "Tessary");
  EXPECT_EQ(page["secure"], true);
  EXPECT_EQ(page["fallbackIsPage"], true);
  EXPECT_EQ(page["noHandlerInPage"], true);

  gint width = 0, height = 0;
  gtk_window_get_size(window_->window(), &width, &height);
  EXPECT_EQ(width, 1400);
  EXPECT_EQ(height, 900);
  gtk_window_resize(window_->window(), 300, 200);
  pump_until(
      [] {
        gint w = 0, h = 0;
        gtk_window_get_size(window_->window(), &w, &h);
        return w != 1400;
      },
      2'000'000);
  gtk_window_get_size(window_->window(), &width, &height);
  EXPECT_GE(width, 800);
  EXPECT_GE(height, 600);
  gtk_window_resize(window_->window(), 1400, 900);
}

// Runs before any vault is opened (the cases run in the order written).
TEST_F(ShellWindow, InvokesCommandsThroughTheNativeBridge) {
  json answers = js_json(R"(
    return [await request({ kind: "invoke", command: "get_indexing_status", args: {} }),
            await request({ kind: "invoke", command: "get_note", args: { id: "n1" } }),
            await request({ kind: "invoke", command: "get_notes", args: {} }),
            await request({ kind: "fs.readTextFile", path: "/etc/passwd" })];)");
  ASSERT_EQ(answers.size(), 4u) << answers.dump();
  EXPECT_EQ(answers[0]["ok"], true);
  EXPECT_EQ(answers[0]["value"],
            json::parse(R"({"isIndexing":false,"phase":"idle","progress":0,"total":0})"));
  EXPECT_EQ(answers[1]["ok"], false);
  EXPECT_EQ(answers[1]["error"], "Vault not opened");
  EXPECT_EQ(answers[2]["error"], "Command not allowed: get_notes");
  EXPECT_EQ(answers[3]["error"], "Not allowed: fs.readTextFile");

  std::scoped_lock lock(invoker_->mutex);
  ASSERT_EQ(invoker_->calls.size(), 2u);  // the refused ones never reach the invoker
  EXPECT_EQ(invoker_->calls[1].command, "get_note");
  EXPECT_EQ(invoker_->calls[1].args, R"({"id":"n1"})");
  ASSERT_EQ(invoker_->reply_threads.size(), 2u);
  EXPECT_NE(invoker_->reply_threads[0], std::this_thread::get_id());
}

TEST_F(ShellWindow, DeliversEventsFromAWorkerThreadToListeners) {
  json subscribed = js_json(R"(
    window.received = [];
    document.addEventListener("tessary:bridge-event", (ev) => window.received.push(JSON.parse(ev.detail)));
    return [await request({ kind: "listen", event: "vault:indexing-status" }),
            await request({ kind: "listen", event: "vault:indexing-complete" })];)");
  EXPECT_EQ(subscribed[0]["ok"], true);

  std::thread([] {
    events_->emit("vault:indexing-status",
                  R"({"isIndexing":true,"phase":"reading","progress":0,"total":3})");
    events_->emit("nobody:listens", "1");
  }).join();
  ASSERT_TRUE(pump_until([] { return js("return window.received.length") == "1"; }));

  EXPECT_EQ(
      js_json("return (await request({ kind: 'unlisten', event: 'vault:indexing-status' })).ok"),
      true);
  std::thread([] {
    events_->emit("vault:indexing-status", R"({"phase":"complete"})");
    events_->emit("vault:indexing-complete", "null");
  }).join();
  ASSERT_TRUE(pump_until([] { return js("return window.received.length") == "2"; }));
  json received = js_json("return window.received");
  EXPECT_EQ(received[0]["event"], "vault:indexing-status");
  EXPECT_EQ(received[0]["payload"]["phase"], "reading");
  EXPECT_EQ(received[1]["event"], "vault:indexing-complete");
  EXPECT_TRUE(received[1]["payload"].is_null());
}

TEST_F(ShellWindow, FramesCannotReachTheBridge) {
  json frames = js_json(R"(
    const reaches = (w) => !!(w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.tessary);
    const same = document.createElement("iframe");
    same.srcdoc = "<p>frame</p>";
    await new Promise((r) => { same.onload = r; document.body.appendChild(same); });
    const other = document.createElement("iframe");
    const fromOther = new Promise((r) => window.addEventListener("message", (ev) => r(ev.data), { once: true }));
    other.src = "data:text/html," + encodeURIComponent(
      "<script>parent.postMessage(!!(window.webkit && window.webkit.messageHandlers && " +
      "window.webkit.messageHandlers.tessary), '*')<\/script>");
    document.body.appendChild(other);
    // The page's content-security policy refuses the data frame outright; if it ever loads,
    // it must not reach the bridge either.
    const refused = new Promise((r) => setTimeout(() => r("refused"), 3000));
    const result = { sameOrigin: reaches(same.contentWindow),
                     dataFrame: await Promise.race([fromOther, refused]) };
    same.remove();
    other.remove();
    return result;)");
  EXPECT_EQ(frames["sameOrigin"], false);
  EXPECT_NE(frames["dataFrame"], true);
}

// The real backend: the vault opens on a worker thread, which answers and sends the first
// status; the indexing thread sends the rest and the completion.
TEST_F(ShellWindow, OpensAVaultAndReceivesTheIndexingEvents) {
  json replies = open_test_vault();
  ASSERT_EQ(replies.size(), 3u) << replies.dump();
  EXPECT_EQ(replies[0]["ok"], true);
  EXPECT_EQ(replies[1]["ok"], true);
  ASSERT_EQ(replies[2]["ok"], true) << replies[2].dump();
  EXPECT_EQ(replies[2]["value"]["name"], "vault");
  EXPECT_EQ(replies[2]["value"]["noteCount"], 2);

  json received = js_json("return window.indexing");
  ASSERT_GE(received.size(), 3u) << received.dump();
  EXPECT_EQ(received.front()["event"], "vault:indexing-status");
  EXPECT_EQ(received.front()["payload"],
            json::parse(R"({"isIndexing":true,"phase":"preparing","progress":0,"total":2})"));
  EXPECT_EQ(received[received.size() - 2]["payload"],
            json::parse(R"({"isIndexing":false,"phase":"complete","progress":2,"total":2})"));
  EXPECT_EQ(received.back()["event"], "vault:indexing-complete");
  EXPECT_TRUE(received.back()["payload"].is_null());
  {
    std::scoped_lock lock(sink_->mutex);
    ASSERT_FALSE(sink_->threads.empty());
    for (const auto& thread : sink_->threads)
      EXPECT_NE(thread, std::this_thread::get_id());
  }

  json after = js_json(R"(
    return [await request({ kind: "invoke", command: "get_indexing_status", args: {} }),
            await request({ kind: "invoke", command: "list_notes", args: {} })];)");
  EXPECT_EQ(after[0]["value"],
            json::parse(R"({"isIndexing":false,"phase":"complete","progress":2,"total":2})"));
  EXPECT_EQ(after[1]["value"].size(), 2u) << after[1].dump();
}

TEST_F(ShellWindow, ServesLocalImagesOnlyFromTheVault) {
  if (!backend_->vault_folder())
    open_test_vault();
  const std::string outside = (*root_ / "outside" / "secret.png").string();
  json images = js_json(R"(
    const load = (path) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve("refused");
      img.src = "asset://localhost/" + encodeURIComponent(path);
    });
    return [await load("pixel.png"), await load(")" +
                        outside + R"("),
            await load("escape.png"), await load("../outside/secret.png")];)");
  EXPECT_EQ(images, json::parse(R"([1,"refused","refused","refused"])"));
}

// A vault file opened as a page of its own (here in a second view on the window's web
// context, which the window's navigation rules would not allow) runs no script: the local-file
// scheme sends the vault files' sandboxing policy. The same bytes without it run theirs.
TEST_F(ShellWindow, AVaultFileOpenedAsAPageRunsNothing) {
  if (!backend_->vault_folder())
    open_test_vault();
  // A script that runs names the document before the parser reaches its own title.
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg"><script>document.title = "ran";</script>)"
      R"(<title>parsed</title></svg>)";
  std::ofstream(*root_ / "vault" / "evil.svg") << svg;
  WebKitWebContext* context = webkit_web_view_get_context(window_->view());
  // The title of the view's document, once it shows one.
  const auto shown = [&](const std::function<void(WebKitWebView*)>& load) {
    GtkWidget* holder = gtk_offscreen_window_new();
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(view));
    gtk_widget_show_all(holder);
    load(view);
    EXPECT_TRUE(pump_until([&] { return webkit_web_view_get_title(view) != nullptr; }));
    const char* title = webkit_web_view_get_title(view);
    const std::string text = title != nullptr ? title : "";
    gtk_widget_destroy(holder);
    return text;
  };
  const std::string control = shown([&](WebKitWebView* view) {
    GBytes* bytes = g_bytes_new(svg.data(), svg.size());
    webkit_web_view_load_bytes(view, bytes, "image/svg+xml", nullptr, "asset://localhost/");
    g_bytes_unref(bytes);
  });
  EXPECT_EQ(control, "ran");
  const std::string served = shown(
      [](WebKitWebView* view) { webkit_web_view_load_uri(view, "asset://localhost/evil.svg"); });
  EXPECT_EQ(served, "parsed");
}

TEST_F(ShellWindow, FolderDialogAnswersNullOnCancel) {
  js(R"(window.dialog = request({ kind: "dialog.open",
          options: { directory: true, multiple: false, title: "Select Vault Folder" } }); return 0;)");
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(pump_until([&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l != nullptr; l = l->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
        dialog = GTK_WIDGET(l->data);
      }
    }
    g_list_free(all);
    return dialog != nullptr;
  }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Select Vault Folder");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  json answer = js_json("return await window.dialog");
  EXPECT_EQ(answer["ok"], true);
  EXPECT_TRUE(answer["value"].is_null());
}

// Scripts (or a note's link) cannot replace the application page: every navigation away is
// refused and the page, its state and its bridge stay. The script navigates from a timer, as
// the test's own evaluation counts as a user's gesture (which opens web addresses outside).
TEST_F(ShellWindow, ThePageStaysWhereItIs) {
  const char* targets[] = {
      "https://example.org/", "notes/other.md",          "/index.html",
      "about:blank",          "data:text/html,replaced", "file:///etc/hostname"};
  js("window.stayed = 42; return 0;");
  for (const char* target : targets) {
    js("setTimeout(() => { location.href = " + json(target).dump() + "; }, 1100); return 0;");
    pump_for(1600);
    EXPECT_EQ(js("return [window.stayed, location.href]"), R"([42,"tessary://app/index.html"])")
        << target;
  }
  js(R"(setTimeout(() => { window.opened = window.open("https://example.org/"); }, 1100);
        return 0;)");
  pump_for(1600);
  EXPECT_EQ(js("return window.opened === null"), "true");
  js(R"(location.hash = "#fn1"; return 0;)");
  EXPECT_EQ(js("return [window.stayed, location.href]"), R"([42,"tessary://app/index.html#fn1"])");
  js(R"(history.replaceState(null, "", "/index.html"); return 0;)");
  EXPECT_EQ(js_json(R"(return (await request({ kind: "invoke", command: "get_indexing_status",
                                               args: {} })).ok)"),
            true);
}

TEST_F(ShellWindow, HasTheBuiltInIcon) {
  GdkPixbuf* icon = gtk_window_get_icon(window_->window());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  ASSERT_EQ(gdk_pixbuf_get_rowstride(icon), 32 * 4);
  const guint8* pixels = gdk_pixbuf_read_pixels(icon);
  const auto& built_in = window_icon_pixels();
  EXPECT_TRUE(std::equal(built_in.begin(), built_in.end(), pixels));
}

// The web view's own menu, seen after the window has cut it down: a right click on plain
// text shows none, one in a text field only text entries.
TEST_F(ShellWindow, ItsOwnMenuOffersNoPageNavigation) {
  js(R"(
    for (const [id, tag, top] of [["probe-plain", "div", 0], ["probe-text", "textarea", 200]]) {
      const el = document.createElement(tag);
      el.id = id;
      el.style.cssText = "position:fixed;left:0;width:400px;height:150px;z-index:2147483647";
      el.style.top = top + "px";
      if (tag === "div") el.textContent = "Plain text";
      document.body.append(el);
    }
    return 0;)");
  struct Seen {
    int requests = 0;
    bool shown = false;
    std::vector<WebKitContextMenuAction> actions;
  } seen;
  const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(
      signal, 0,
      +[](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
        ++static_cast<Seen*>(data)->requests;
        return TRUE;
      },
      &seen, nullptr);
  const gulong handler = g_signal_connect(
      window_->view(), "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer data) -> gboolean {
        auto* seen = static_cast<Seen*>(data);
        seen->shown = true;
        for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
          seen->actions.push_back(
              webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(l->data)));
        }
        return TRUE;  // the test shows no menu
      }),
      &seen);

  click_at(GTK_WIDGET(window_->view()), 200, 75, 3);
  ASSERT_TRUE(pump_until([&] { return seen.requests == 1; }));
  EXPECT_FALSE(seen.shown) << "a menu on plain text offers nothing, so none shows";
  click_at(GTK_WIDGET(window_->view()), 200, 275, 3);
  ASSERT_TRUE(pump_until([&] { return seen.requests == 2; }));
  EXPECT_TRUE(seen.shown);
  const auto offers = [&](WebKitContextMenuAction action) {
    return std::find(seen.actions.begin(), seen.actions.end(), action) != seen.actions.end();
  };
  EXPECT_TRUE(offers(WEBKIT_CONTEXT_MENU_ACTION_PASTE));
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                      WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
    EXPECT_FALSE(offers(action)) << action;
  }
  g_signal_handler_disconnect(window_->view(), handler);
  g_signal_remove_emission_hook(signal, hook);
  js("document.getElementById('probe-plain').remove(); "
     "document.getElementById('probe-text').remove(); return 0;");
}

// GTK's own widgets follow the interface's theme, which the page tells the window.
TEST_F(ShellWindow, FollowsTheInterfacesTheme) {
  const auto prefers_dark = [] {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
  };
  EXPECT_TRUE(prefers_dark()) << "the interface starts dark";
  for (const auto& [theme, dark] : {std::pair{"light", false}, std::pair{"dark", true}}) {
    EXPECT_EQ(js_json(std::string(R"(return (await request({ kind: "window.theme", theme: ")") +
                      theme + R"(" })).ok)"),
              true);
    EXPECT_EQ(prefers_dark(), dark) << theme;
  }
}

// Through the page's "Open Vault": the chooser starts in the folder holding the open vault, and
// the folder name typed there with Enter is the one opened, though the entry's completion could
// step into its one subfolder.
TEST_F(ShellWindow, ChooserStartsBesideTheVaultAndTakesATypedFolder) {
  if (!backend_->vault_folder())
    open_test_vault();
  js(R"([...document.querySelectorAll("button")]
          .find((b) => b.textContent.includes("Open Vault")).click();
        return 0;)");
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(pump_until([&] {
    dialog = visible_chooser();
    return dialog != nullptr && gtk_widget_get_mapped(dialog);
  }));
  // The chooser takes its folder in once it has loaded it; until then it answers none.
  std::string start;
  ASSERT_TRUE(pump_until([&] {
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    start = folder != nullptr ? folder : "";
    g_free(folder);
    return !start.empty();
  }));
  EXPECT_EQ(fs::path(start), *root_);

  // Ctrl+L opens the chooser's location field (a typed letter may start a search instead).
  // Keys that arrive while the field is still being shown can be lost on a loaded machine, so
  // the path is put into the field once it has the focus, as typing it would.
  press_key(dialog, GDK_KEY_l, GDK_CONTROL_MASK);
  GtkWidget* location = nullptr;
  ASSERT_TRUE(pump_until([&] {
    location = gtk_window_get_focus(GTK_WINDOW(dialog));
    return location != nullptr && GTK_IS_ENTRY(location) && !GTK_IS_SEARCH_ENTRY(location);
  }));
  gtk_entry_set_text(GTK_ENTRY(location), "vault");
  gtk_editable_set_position(GTK_EDITABLE(location), -1);
  press_key(dialog, GDK_KEY_Return);
  ASSERT_TRUE(pump_until([] { return visible_chooser() == nullptr; }));
  ASSERT_TRUE(pump_until([] {
    return js("return document.querySelector('.ws-explorer')?.textContent ?? ''").find("first") !=
           std::string::npos;
  }));
  std::scoped_lock lock(invoker_->mutex);
  const auto opened = std::find_if(invoker_->calls.rbegin(), invoker_->calls.rend(),
                                   [](const auto& call) { return call.command == "open_vault"; });
  ASSERT_NE(opened, invoker_->calls.rend());
  EXPECT_EQ(json::parse(opened->args)["path"], (*root_ / "vault").string());
}

// A plain, a Ctrl and a middle click on a note's web links in the reading view: each address
// goes to the desktop's handler (the test's), and the page stays.
TEST_F(ShellWindow, WebLinksGoToTheDesktopAndThePageStays) {
  js("window.stayed = 43; return 0;");
  const std::string site_link = ".reading-view-wrapper a[href='" + kSite + "']";
  // The tree may still be drawn again after the vault's opening, which can drop a click: the
  // note's row is clicked until the note shows.
  ASSERT_TRUE(pump_until([&] {
    return js("if (document.querySelector(" + json(site_link).dump() + ")) return true;" +
              R"([...document.querySelectorAll(".ws-tree-name")]
                   .find((e) => e.textContent.trim() === "first")?.click();
                 return false;)") == "true";
  }));
  const struct {
    std::string address;
    guint button;
    guint state;
  } clicks[] = {{kSite, 1, 0}, {kMail, 1, GDK_CONTROL_MASK}, {kSite, 2, 0}, {kMail, 2, 0}};
  for (const auto& click : clicks) {
    const std::string selector = ".reading-view-wrapper a[href='" + click.address + "']";
    json box =
        js_json("const r = document.querySelector(" + json(selector).dump() +
                ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];");
    const size_t before = opened_externally_.size();
    click_at(GTK_WIDGET(window_->view()), box[0].get<double>(), box[1].get<double>(), click.button,
             click.state);
    ASSERT_TRUE(pump_until([&] { return opened_externally_.size() == before + 1; }))
        << click.address << " button " << click.button;
    EXPECT_EQ(opened_externally_.back(), click.address);
    EXPECT_EQ(js("return [window.stayed, location.href]"), R"([43,"tessary://app/index.html"])");
  }
}

// A desktop application offering a file to drag: a small window of its own, beside the main
// one, whose drag carries the file's address as the desktop's file managers send it.
class DesktopFileSource {
 public:
  explicit DesktopFileSource(const fs::path& file) : uri_("file://" + file.string()) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("file"));
    gtk_container_add(GTK_CONTAINER(window_), box);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(&DesktopFileSource::give_uri), this);
    gtk_window_set_default_size(GTK_WINDOW(window_), 100, 100);
    gtk_window_move(GTK_WINDOW(window_), kLeft, kTop);
    gtk_widget_show_all(window_);
    pump_for(300);
  }
  ~DesktopFileSource() { gtk_widget_destroy(window_); }

  static void give_uri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                       gpointer self) {
    gchar* uris[] = {const_cast<gchar*>(static_cast<DesktopFileSource*>(self)->uri_.c_str()),
                     nullptr};
    gtk_selection_data_set_uris(data, uris);
  }
  DesktopFileSource(const DesktopFileSource&) = delete;
  DesktopFileSource& operator=(const DesktopFileSource&) = delete;

  // Drags the file with the display's own pointer, as a person would, from this window to
  // (x, y) of the screen, lingers there and lets go.
  void drag_to(int x, int y) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    auto move = [&](int to_x, int to_y) {
      XTestFakeMotionEvent(display, -1, to_x, to_y, CurrentTime);
      XFlush(display);
      pump_for(30);
    };
    move(kLeft + 50, kTop + 50);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    pump_for(100);
    const int steps = 40;
    for (int i = 1; i <= steps; ++i)
      move(kLeft + 50 + (x - kLeft - 50) * i / steps, kTop + 50 + (y - kTop - 50) * i / steps);
    for (int i = 0; i < 10; ++i)
      move(x + i % 2, y);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    pump_for(1000);
  }

 private:
  static constexpr int kLeft = 1450;
  static constexpr int kTop = 40;
  GtkWidget* window_ = nullptr;
  std::string uri_;
};

// A file dragged from the desktop over a file row of the tree and let go there: the page sees
// the drag, refuses it (no row's handler lets it go by unrefused) and stays where it is.
TEST_F(ShellWindow, AFileDraggedFromTheDesktopOntoTheTreeNeverMovesThePage) {
  const fs::path dropped = *root_ / "outside" / "dropped.md";
  std::ofstream(dropped) << "# Dropped\n";
  json row = js_json(R"(
    window.stayed = 44;
    window.fileDrags = [];
    // Read once every handler has run: whether the page refused the drag it was offered.
    for (const type of ["dragover", "drop"])
      window.addEventListener(type, (e) => {
        const types = [...(e.dataTransfer?.types ?? [])];
        const files = types.includes("Files") || types.includes("text/uri-list");
        const row = e.target.closest?.(".ws-tree-row")?.getAttribute("data-path") ?? null;
        setTimeout(() => window.fileDrags.push([type, files, row, e.defaultPrevented]), 0);
      }, true);
    const target = [...document.querySelectorAll(".ws-tree-row")]
      .find((e) => e.getAttribute("data-path") === "first.md");
    const r = target.getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];)");
  ASSERT_TRUE(row.is_array()) << row.dump();
  {
    DesktopFileSource source(dropped);
    source.drag_to(static_cast<int>(row[0].get<double>()), static_cast<int>(row[1].get<double>()));
  }
  json drags = js_json(R"(return window.fileDrags.filter(([, files, row]) =>
                            files && row === "first.md");)");
  ASSERT_FALSE(drags.empty()) << "no drag of the file reached the row";
  for (const auto& drag : drags)
    EXPECT_TRUE(drag[3].get<bool>()) << drag.dump();
  EXPECT_EQ(js("return [window.stayed, location.href]"), R"([44,"tessary://app/index.html"])");
}

TEST_F(ShellWindow, Screenshot) {
  const char* path = std::getenv("TESSARY_TEST_SCREENSHOT");
  ASSERT_NE(path, nullptr) << "TESSARY_TEST_SCREENSHOT is not set";
  // Let the page paint.
  pump_until([] { return js("return document.readyState") == "\"complete\""; });
  for (int i = 0; i < 200; ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  }
  fs::remove(path);
  const std::string command = std::string("import -window root '") + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_GT(fs::file_size(path), 1000u);
}

// The new-note dialog in the window's own font (the system's): its buttons hold on one line.
// After the screenshot: under Xvfb the window's picture no longer follows the page once the
// dialog's blurred backdrop has shown, so the dialog is pictured by the web view itself.
TEST_F(ShellWindow, NewNoteButtonsHoldOnOneLine) {
  json lines = js_json(R"(
    document.body.dispatchEvent(new KeyboardEvent("keydown",
      { key: "n", code: "KeyN", ctrlKey: true, bubbles: true, cancelable: true }));
    for (let i = 0; i < 600 && !document.querySelector(".new-note-input"); i++)
      await new Promise((r) => setTimeout(r, 50));
    const input = document.querySelector(".new-note-input");
    input.value = "Title";
    input.dispatchEvent(new Event("input", { bubbles: true }));
    return [...document.querySelectorAll(".new-note-buttons .btn")].map((button) => {
      const range = document.createRange();
      range.selectNodeContents(button);
      return [button.textContent.trim(), range.getClientRects().length];
    });)");
  EXPECT_EQ(lines, json::parse(R"([["Cancel", 1], ["Create Note", 1]])"));
  snapshot(window_->view(), "new-note");
  js(R"(document.querySelector(".new-note-dialog .btn").click(); return 0;)");
}

// The interface itself, closing with a note it cannot write: it asks (the note and the error),
// the shell's limit passes without closing the window, and "Stay" keeps the window and the
// typed text. The vault is the one the page opened earlier; this case runs last, and the window
// stays open for the suite's own tear-down.
TEST_F(ShellWindow, AsksBeforeClosingWhileANoteCannotBeWritten) {
  ASSERT_TRUE(pump_until([] {
    return js(R"(return !!document.querySelector('.ws-tree-row[data-path="first.md"]'))") == "true";
  }));
  js(R"(document.querySelector('.ws-tree-row[data-path="first.md"]').click(); return 0;)");
  ASSERT_TRUE(pump_until([] { return js("return !!document.querySelector('.tab')") == "true"; }));
  js(R"(if (!document.querySelector(".cm-content"))
          window.dispatchEvent(new KeyboardEvent("keydown", { key: "e", ctrlKey: true }));
        return 0;)");
  ASSERT_TRUE(
      pump_until([] { return js("return !!document.querySelector('.cm-content')") == "true"; }));
  // A folder where the note's file was: no write can replace it, not even as root.
  fs::remove(*root_ / "vault" / "first.md");
  fs::create_directories(*root_ / "vault" / "first.md" / "inside");
  js(R"(const editor = document.querySelector(".cm-content");
        editor.focus();
        document.execCommand("insertText", false, "Typed before closing.");
        return 0;)");
  ASSERT_TRUE(pump_until([] {
    return js("return document.querySelector('.cm-content').textContent")
               .find("Typed before closing.") != std::string::npos;
  }));

  bool destroyed = false;
  const gulong watch = g_signal_connect(
      window_->window(), "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer done) { *static_cast<bool*>(done) = true; }), &destroyed);
  gtk_window_close(window_->window());
  ASSERT_TRUE(pump_until([] {
    return js("return !!document.querySelector('.ws-dialog [data-choice=\"stay\"]')") == "true";
  }));
  const std::string question = js("return document.querySelector('.ws-dialog').textContent");
  EXPECT_NE(question.find("First"), std::string::npos) << question;
  pump_for(6500);  // past the shell's own limit
  EXPECT_FALSE(destroyed) << "the window closed while the page was asking";
  js(R"(document.querySelector('.ws-dialog [data-choice="stay"]').click(); return 0;)");
  pump_for(500);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(js("return !!document.querySelector('.ws-dialog')"), "false");
  EXPECT_NE(
      js("return document.querySelector('.cm-content').textContent").find("Typed before closing."),
      std::string::npos);
  g_signal_handler_disconnect(window_->window(), watch);
}

// Answers every command with an error: the closing windows need no backend.
class NoCommands final : public tessary::dispatch::CommandInvoker {
 public:
  void invoke(std::string, std::string, tessary::dispatch::CommandReply reply) override {
    reply(tl::unexpected(std::string("No backend")));
  }
};

// A window of its own on a page without scripts (the page's side is played by the test),
// closed through the window manager's request.
class ClosingWindow : public ::testing::Test {
 protected:
  void SetUp() override { open_window(WindowOptions{}); }

  void open_window(WindowOptions options) {
    window_.reset();
    destroyed_ = false;
    auto config = build_app_config(fixture_asset_table());
    ASSERT_TRUE(config) << config.error();
    config_.emplace(std::move(*config));
    window_ =
        std::make_unique<MainWindow>(*config_, ShellServices{&invoker_, {}, {}}, *events_, options);
    g_signal_connect(window_->window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer done) {
                       *static_cast<bool*>(done) = true;
                     }),
                     &destroyed_);
    ASSERT_TRUE(pump_until([&] {
      return !webkit_web_view_is_loading(window_->view()) &&
             js_in(window_->view(), "return document.readyState") == "\"complete\"";
    }));
  }

  // Subscribes the page to the close request, as the interface does; the requests are
  // counted in window.asked.
  void listen_for_close() {
    EXPECT_EQ(js_in(window_->view(), R"(
      window.asked = 0;
      document.addEventListener("tessary:bridge-event", (ev) => {
        if (JSON.parse(ev.detail).event === "window:close-requested") window.asked++;
      });
      return (await request({ kind: "listen", event: "window:close-requested" })).ok;)"),
              "true");
  }

  // Asks the window to close; answers the milliseconds until it was destroyed.
  long close_and_time(const std::function<void()>& while_waiting = {}) {
    const auto start = std::chrono::steady_clock::now();
    gtk_window_close(window_->window());
    if (while_waiting)
      while_waiting();
    const auto limit = start + std::chrono::seconds(40);
    while (!destroyed_ && std::chrono::steady_clock::now() < limit)
      pump_for(10);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }

  NoCommands invoker_;
  std::shared_ptr<EventHub> events_ = std::make_shared<EventHub>();
  std::optional<AppConfig> config_;
  std::unique_ptr<MainWindow> window_;
  bool destroyed_ = false;
};

TEST_F(ClosingWindow, ClosesAtOnceWhenThePageDoesNotListen) {
  EXPECT_LT(close_and_time(), 1000);
  EXPECT_TRUE(destroyed_);
}

// With a limit far beyond the test's own time, only the answer can close the window.
TEST_F(ClosingWindow, WaitsForThePagesAnswer) {
  WindowOptions patient;
  patient.close_wait_ms = 60'000;
  open_window(patient);
  listen_for_close();
  const long elapsed = close_and_time([&] {
    ASSERT_TRUE(pump_until([&] { return js_in(window_->view(), "return window.asked") == "1"; }));
    pump_for(1500);
    EXPECT_FALSE(destroyed_) << "closed before the page answered";
    gtk_window_close(window_->window());  // a second request while waiting asks nothing more
    pump_for(200);
    EXPECT_EQ(js_in(window_->view(), "return window.asked"), "1");
    // The window goes as soon as the answer arrives, so neither the page's own request nor
    // this script may hear back: neither is awaited.
    (void)js_in(window_->view(), R"(request({ kind: "window.close-ready" }); return 0;)");
  });
  EXPECT_TRUE(destroyed_);
  EXPECT_LT(elapsed, 30'000);
}

// A page that asks the user holds the request: the limit passes and the window stays; after
// "stay" a new request asks the page again, and its answer closes the window.
TEST_F(ClosingWindow, StaysWhileThePageHoldsTheRequest) {
  WindowOptions quick;
  quick.close_wait_ms = 300;
  open_window(quick);
  listen_for_close();
  gtk_window_close(window_->window());
  ASSERT_TRUE(pump_until([&] { return js_in(window_->view(), "return window.asked") == "1"; }));
  EXPECT_EQ(js_in(window_->view(), R"(return (await request({ kind: "window.close-hold" })).ok)"),
            "true");
  pump_for(1500);
  EXPECT_FALSE(destroyed_) << "the limit closed a window whose page was asking";

  const long elapsed = close_and_time([&] {
    ASSERT_TRUE(pump_until([&] { return js_in(window_->view(), "return window.asked") == "2"; }));
    // The window may go before this script's result comes back: not checked.
    (void)js_in(window_->view(), R"(request({ kind: "window.close-ready" }); return 0;)");
  });
  EXPECT_TRUE(destroyed_);
  EXPECT_LT(elapsed, 30'000);
}

TEST_F(ClosingWindow, ClosesWithinTheLimitWhenThePageNeverAnswers) {
  listen_for_close();
  const long elapsed = close_and_time();
  EXPECT_TRUE(destroyed_);
  EXPECT_GE(elapsed, 4500);
  EXPECT_LT(elapsed, 8000);
}

}  // namespace
