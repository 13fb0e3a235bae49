// tessary-bridge as a process: one real session over HTTP, and the refusals of its routes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/http_bridge.hpp"
#include "commands/command_harness.hpp"
#include "shell/local_files.hpp"

// The process's environment block is declared by hand for posix_spawn, which passes it on so that
// the bridge runs with the test's own environment.
extern char** environ;

namespace tessary::testing {
namespace {

// The bridge process, its address and token; stopped with SIGTERM at the end.
class BridgeProcess {
 public:
  // Spawns the bridge serving `dist` with its standard output on a pipe, then reads the first line
  // it prints and takes it as the bridge's address, with the token in the query.
  explicit BridgeProcess(const std::string& dist) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and the read end is closed, so
    // only the parent reads the pipe.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string binary = TESSARY_BRIDGE_PATH;
    std::string flag = "--dist";
    char* argv[] = {binary.data(), flag.data(), const_cast<char*>(dist.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once; otherwise a bridge that exits before printing would
    // leave fgets waiting on a pipe the parent itself keeps open.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[512] = {};
    // Blocks until the bridge has printed its address, so no request is made before the fixture
    // knows where to send it.
    EXPECT_NE(fgets(line, sizeof line, stream), nullptr);
    fclose(stream);
    // Trailing line feeds are stripped so that the token, which is taken from the end of the line,
    // carries none.
    url_ = line;
    while (!url_.empty() && url_.back() == '\n')
      url_.pop_back();
    const auto port_start = url_.find(':', 5) + 1;
    port_ = std::stoi(url_.substr(port_start, url_.find('/', port_start) - port_start));
    token_ = url_.substr(url_.find("token=") + 6);
  }
  // Stops a bridge that the test left running; after stop() pid_ is -1, so a bridge is never
  // signalled twice.
  ~BridgeProcess() {
    if (pid_ > 0)
      stop();
  }
  // Sends SIGTERM, then waits for the exit and returns the raw wait status, so 0 means the bridge
  // exited normally with code 0.
  int stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  const std::string& url() const { return url_; }
  int port() const { return port_; }
  const std::string& token() const { return token_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
  int port_ = 0;
  std::string token_;
};

class BridgeSession : public ::testing::Test {
 protected:
  // Members are built in declaration order: dist_ exists before bridge_ is spawned on its path,
  // and client_ gets the port that bridge_ parsed. The two files are written only after the spawn,
  // so the tests rely on the bridge looking into the folder when a request arrives.
  BridgeSession() : bridge_(dist_.str()), client_("127.0.0.1", bridge_.port()) {
    dist_.write("index.html", "<html>app</html>");
    dist_.write("assets/app.js", "console.log(1)");
    // Bounds every read, so a bridge that stops answering fails the test instead of hanging it.
    client_.set_read_timeout(kHangGuard);
  }

  httplib::Result post(const std::string& command, const Json& args, bool with_token = true) {
    return post_raw(command, models::dump(args), with_token);
  }
  // Sends the body as given, which lets tests post text that is not valid JSON; with_token false
  // leaves out the Authorization header.
  httplib::Result post_raw(const std::string& command, const std::string& body,
                           bool with_token = true) {
    httplib::Headers headers;
    if (with_token)
      headers.emplace("Authorization", "Bearer " + bridge_.token());
    return client_.Post(("/invoke/" + command).c_str(), headers, body, "application/json");
  }
  // Expects a 200 and returns the parsed body. Without any response it returns an empty Json after
  // the failed expectation, so the caller never reaches into a missing answer.
  Json ok(const std::string& command, const Json& args = Json::object()) {
    auto response = post(command, args);
    EXPECT_TRUE(response) << command;
    if (!response)
      return Json();
    EXPECT_EQ(response->status, 200) << command << ": " << response->body;
    return Json::parse(response->body);
  }

  TempDir dist_;
  BridgeProcess bridge_;
  httplib::Client client_;
};

TEST_F(BridgeSession, WalksOneRealSession) {
  EXPECT_EQ(bridge_.url().rfind("http://127.0.0.1:", 0), 0u);
  TempDir vault;
  vault.write("first.md", note_text("First", "about [[Second]]"));
  vault.write("second.md", note_text("Second", "quiet words"));

  // Listen to /events first, as the interface does, until the indexing completes.
  std::mutex mutex;
  std::condition_variable changed;
  std::string stream;
  bool subscribed = false;
  bool complete = false;
  // Runs the stream on its own connection and thread. Every chunk is appended under the mutex, the
  // first one marks the subscription, and returning false ends the stream once the
  // indexing-complete event has arrived.
  std::thread listener([&] {
    httplib::Client events("127.0.0.1", bridge_.port());
    events.set_read_timeout(kHangGuard);
    events.Get(("/events?token=" + bridge_.token()).c_str(), [&](const char* data, size_t size) {
      std::lock_guard lock(mutex);
      stream.append(data, size);
      subscribed = true;
      complete = stream.find("event: vault:indexing-complete\ndata: null\n\n") != std::string::npos;
      changed.notify_all();
      return !complete;
    });
  });
  {
    std::unique_lock lock(mutex);
    // The vault is opened only after the stream has delivered something, so indexing events cannot
    // be sent before the listener is there to receive them.
    ASSERT_TRUE(changed.wait_for(lock, kHangGuard, [&] { return subscribed; }));
  }
  Json info = ok("open_vault", {{"path", vault.str()}});
  EXPECT_EQ(info["noteCount"], 2);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kHangGuard, [&] { return complete; }));
  }
  listener.join();
  // The first progress report for the two notes must have reached the stream before completion.
  EXPECT_NE(stream.find("event: vault:indexing-status\ndata: "
                        R"({"isIndexing":true,"phase":"preparing","progress":0,"total":2})"),
            std::string::npos);

  // Walks the note commands in order: Third links to First, its update adds the word that the
  // search then finds only in Third, and Second is removed by the id looked up from its title.
  EXPECT_EQ(ok("complete_vault_indexing"), Json(nullptr));
  Json created = ok("create_note", {{"title", "Third"}, {"content", "# Third\n\nsee [[First]]\n"}});
  ok("update_note", {{"id", created["id"]}, {"content", "# Third\n\nsee [[First]] often\n"}});
  ok("delete_note", {{"id", ok("get_note_by_title", {{"title", "Second"}})["id"]}});
  Json hits = ok("search_notes", {{"query", "often"}});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["noteId"], created["id"]);
  // First and Third remain, and the one edge is Third's link to First, since First's link names
  // the deleted Second.
  Json graph = ok("get_graph_data");
  EXPECT_EQ(graph["nodes"].size(), 2u);
  EXPECT_EQ(graph["edges"].size(), 1u);
  EXPECT_EQ(ok("delete_note", {{"id", created["id"]}}), Json(nullptr));

  EXPECT_EQ(bridge_.stop(), 0);
}

TEST_F(BridgeSession, RefusesWhatItMust) {
  // While no vault is open, commands that need one are refused with 400 and a JSON string.
  auto error = post("get_note", {{"id", "ghost"}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, 400);
  EXPECT_EQ(Json::parse(error->body), "Vault not opened");

  auto unknown = post("get_notes", Json::object());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(Json::parse(unknown->body), "Command get_notes not found");

  // A command without the bearer token is refused with 401 before it runs.
  auto no_token = post("list_notes", Json::object(), /*with_token=*/false);
  ASSERT_TRUE(no_token);
  EXPECT_EQ(no_token->status, 401);

  // A body that is an array, a JSON string or not JSON at all is refused with 400, because the
  // arguments must be an object.
  for (const std::string body : {"[1]", "\"x\"", "{oops"}) {
    auto bad = post_raw("list_notes", body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << body;
  }

  // A foreign Origin is refused with 403 even when the right token is sent.
  httplib::Headers evil_origin = {{"Authorization", "Bearer " + bridge_.token()},
                                  {"Origin", "http://example.com"}};
  auto cross = client_.Post("/invoke/list_notes", evil_origin, "{}", "application/json");
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->status, 403);
  // A Host other than the bridge's own is refused with 403, even for a static page that needs no
  // token.
  httplib::Headers evil_host = {{"Host", "attacker.test"}};
  auto rebound = client_.Get("/index.html", evil_host);
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);

  // The event stream takes its token from the query; without one it is refused with 401.
  auto events = client_.Get("/events");
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 401);
}

TEST_F(BridgeSession, ServesTheDistFolderWithIndexFallback) {
  auto script = client_.Get("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->body, "console.log(1)");
  // A path that names no file serves the index page: the root, a route of the interface, a path
  // that climbs with '..', and a folder.
  for (const char* path : {"/", "/graph/view", "/../../etc/passwd", "/assets/"}) {
    auto page = client_.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_EQ(page->body, "<html>app</html>") << path;
  }
}

// The open vault's images, behind the token, confined as the window confines them.
TEST_F(BridgeSession, ServesTheVaultsImagesBehindTheToken) {
  TempDir vault;
  TempDir outside;
  const std::string png("\x89PNG\r\n\x1a\n-pixel", 14);
  vault.write("img/pixel one.png", png);
  vault.write("note.md", note_text("Note", "![](img/pixel one.png)"));
  outside.write("secret.png", png);
  // A link inside the vault that leads to a file outside it; it must be refused even though it
  // resolves.
  std::filesystem::create_symlink(outside.path() / "secret.png", vault.path() / "escape.png");
  const std::string token = "?token=" + bridge_.token();
  // Turns every '/' into %2F so that a whole path travels as one encoded segment after
  // /vault-file/.
  const auto slashes_encoded = [](std::string path) {
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at))
      path.replace(at, 1, "%2F");
    return path;
  };

  // Before any vault is open the route finds nothing and answers 404.
  auto before = client_.Get(("/vault-file/pixel.png" + token).c_str());
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 404);  // no vault yet
  ok("open_vault", {{"path", vault.str()}});

  // The vault-relative path is sent percent-encoded; img%2Fpixel%20one.png decodes to img/pixel
  // one.png.
  auto image = client_.Get(("/vault-file/img%2Fpixel%20one.png" + token).c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  EXPECT_EQ(image->body, png);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
  // Refusals in order: no token and a wrong token get 401; the outward link, a climb out with
  // '..', an absolute path and a markdown note get 403; a file that does not exist gets 404.
  const struct {
    std::string path;
    int status;
  } refused[] = {
      {"/vault-file/img%2Fpixel%20one.png", 401},
      {"/vault-file/img%2Fpixel%20one.png?token=wrong", 401},
      {"/vault-file/escape.png" + token, 403},
      {"/vault-file/..%2F" + outside.path().filename().string() + "%2Fsecret.png" + token, 403},
      {"/vault-file/" + slashes_encoded((outside.path() / "secret.png").string()) + token, 403},
      {"/vault-file/note.md" + token, 403},
      {"/vault-file/missing.png" + token, 404},
  };
  for (const auto& [path, status] : refused) {
    auto answer = client_.Get(path.c_str());
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, status) << path;
    // No refusal may carry the image bytes in its body.
    EXPECT_NE(answer->body, png) << path;
  }
}

// Every answer says how the browser must treat it: the page and whatever else the bridge
// serves under the page's own policy, a vault file (which may be an SVG with script) under a
// sandbox that runs and loads nothing.
TEST_F(BridgeSession, EveryAnswerCarriesItsContentPolicy) {
  // Reads the built page named by TESSARY_UI_INDEX_PAGE, whose meta element must state exactly the
  // header's policy text.
  std::ifstream page(TESSARY_UI_INDEX_PAGE);
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("content=\"" + std::string(bridge::kPagePolicy) + "\""), std::string::npos)
      << "the page's meta element and the bridge's header must state one policy";

  TempDir vault;
  // An SVG holding a script, which must be served under the file policy rather than the page's.
  vault.write("evil.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>document.title='ran'</script>"
              "</svg>");
  ok("open_vault", {{"path", vault.str()}});
  const std::string token = "?token=" + bridge_.token();
  const std::string page_policy(bridge::kPagePolicy);
  const std::string file_policy(shell::kLocalFilePolicy);
  const httplib::Headers bearer = {{"Authorization", "Bearer " + bridge_.token()}};
  const httplib::Headers evil_origin = {{"Origin", "http://example.com"}};
  // Every request is sent while the array is built; the loop then checks the status and both
  // headers on each answer, including the 401, 403 and 404 ones.
  const struct {
    httplib::Result answer;
    int status;
    std::string policy;
  } cases[] = {
      {client_.Get("/"), 200, page_policy},
      {client_.Get("/assets/app.js"), 200, page_policy},
      {client_.Post("/invoke/list_notes", bearer, "{}", "application/json"), 200, page_policy},
      {client_.Post("/invoke/list_notes", "{}", "application/json"), 401, page_policy},
      {client_.Get("/index.html", evil_origin), 403, page_policy},
      {client_.Get(("/vault-file/evil.svg" + token).c_str()), 200, file_policy},
      {client_.Get(("/vault-file/missing.svg" + token).c_str()), 404, file_policy},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.answer);
    EXPECT_EQ(c.answer->status, c.status) << c.answer->body;
    EXPECT_EQ(c.answer->get_header_value("Content-Security-Policy"), c.policy) << c.status;
    EXPECT_EQ(c.answer->get_header_value("X-Content-Type-Options"), "nosniff") << c.status;
  }
}

// Answers of a megabyte or more go out from buffers that are kept and written again: each one
// arrives whole, uncompressed, with its headers, and none carries text of an earlier one.
TEST_F(BridgeSession, LongAnswersArriveWholeFromReusedBuffers) {
  TempDir vault;
  // One note of one and a half million characters plus three short ones, so the list holds four
  // notes.
  vault.write("long.md", note_text("Long", std::string(1'500'000, 'x')));
  for (int i = 0; i < 3; ++i)
    vault.write("short" + std::to_string(i) + ".md", note_text("Short", "words"));
  ok("open_vault", {{"path", vault.str()}});
  const std::string id = ok("get_note_by_title", {{"title", "Long"}})["id"];
  // Asks for gzip or brotli; the answers must still come back uncompressed.
  const httplib::Headers asks_compression = {{"Authorization", "Bearer " + bridge_.token()},
                                             {"Accept-Encoding", "gzip, br"}};
  std::string first_list;
  // Three rounds, so that each long answer and each list reuse buffers written in earlier rounds.
  for (int round = 0; round < 3; ++round) {
    auto note = client_.Post("/invoke/get_note", asks_compression, models::dump(Json{{"id", id}}),
                             "application/json");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->status, 200);
    EXPECT_EQ(note->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_FALSE(note->has_header("Content-Encoding"));
    EXPECT_EQ(note->get_header_value("Content-Security-Policy"), bridge::kPagePolicy);
    EXPECT_EQ(Json::parse(note->body)["content"], note_text("Long", std::string(1'500'000, 'x')));

    // The list is written into a buffer that held a long answer before.
    auto list = client_.Post("/invoke/list_notes", asks_compression, "{}", "application/json");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(Json::parse(list->body).size(), 4u);
    if (round == 0)
      first_list = list->body;
    // Every round's list must match the first byte for byte, so no text from the long answer shows
    // through.
    EXPECT_EQ(list->body, first_list);
  }
}

// A save through the bridge after another program changed the note keeps the outside text
// until the caller asks to overwrite it.
TEST_F(BridgeSession, AnOutsideEditIsNotOverwrittenUnlessAsked) {
  TempDir vault;
  vault.write("folder/a.md", note_text("A", "first"));
  ok("open_vault", {{"path", vault.str()}});
  const Json id = ok("get_note_by_title", {{"title", "A"}})["id"];
  const std::string outside = note_text("A", "first") + "added elsewhere\n";
  // The file is rewritten after the vault is opened, so it no longer matches what the vault read.
  vault.write("folder/a.md", outside);
  const auto on_disk = [&] {
    std::ifstream in(vault.path() / "folder" / "a.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  // A save without overwrite is refused with 400 and a message naming the vault-relative path, and
  // the file keeps the outside text.
  auto refused = post("update_note", {{"id", id}, {"content", "typed"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(Json::parse(refused->body), "Note changed on disk: folder/a.md");
  EXPECT_EQ(on_disk(), outside);
  // With overwrite true the same save goes through and replaces the file's whole text.
  EXPECT_EQ(ok("update_note", {{"id", id}, {"content", "typed"}, {"overwrite", true}})["content"],
            "typed");
  EXPECT_EQ(on_disk(), "typed");
}

// Event streams cannot take every server thread: one past the cap is refused, and commands
// are answered with all of them open.
TEST_F(BridgeSession, EventStreamsLeaveThreadsForCommands) {
  // Sixteen streams are expected to fit under the cap; one more is refused.
  constexpr int kStreams = 16;
  std::mutex mutex;
  std::condition_variable changed;
  int connected = 0;
  std::atomic<bool> done{false};
  std::vector<std::thread> listeners;
  for (int i = 0; i < kStreams; ++i) {
    listeners.emplace_back([&] {
      httplib::Client events("127.0.0.1", bridge_.port());
      events.set_read_timeout(kHangGuard);
      bool counted = false;
      // Each stream counts itself once, on its first chunk, and stays open while done is false.
      events.Get(("/events?token=" + bridge_.token()).c_str(), [&](const char*, size_t) {
        if (!counted) {
          counted = true;
          std::lock_guard lock(mutex);
          ++connected;
          changed.notify_all();
        }
        return !done.load();
      });
    });
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kHangGuard, [&] { return connected == kStreams; }));
  }
  // The seventeenth stream is answered with 503 and a JSON string naming the reason.
  auto refused = client_.Get(("/events?token=" + bridge_.token()).c_str());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_NE(Json::parse(refused->body).get<std::string>().find("Too many event streams"),
            std::string::npos);
  // With every stream open, commands are still answered; the phase is idle because no vault is
  // open.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ok("get_indexing_status")["phase"], "idle");

  // Many more stream requests at once, from clients that would keep their connections: each
  // is refused with "Connection: close", which makes the server drop the connection instead
  // of holding one of its threads for the keep-alive wait, so the refusals cannot starve the
  // commands.
  constexpr int kMore = 64;
  // Separate keep-alive clients, one per request, so the 64 requests arrive at once on connections
  // of their own.
  std::vector<std::unique_ptr<httplib::Client>> clients;
  std::vector<std::thread> requests;
  std::vector<int> statuses(kMore, 0);
  std::vector<std::string> closes(kMore);
  for (int i = 0; i < kMore; ++i) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", bridge_.port()));
    clients.back()->set_keep_alive(true);
    clients.back()->set_read_timeout(kHangGuard);
  }
  for (int i = 0; i < kMore; ++i) {
    requests.emplace_back([&, i] {
      auto answer = clients[i]->Get(("/events?token=" + bridge_.token()).c_str());
      if (answer) {
        statuses[i] = answer->status;
        closes[i] = answer->get_header_value("Connection");
      }
    });
  }
  for (auto& request : requests)
    request.join();
  // Each of the 64 must be refused with 503 and told to close the connection.
  for (int i = 0; i < kMore; ++i) {
    EXPECT_EQ(statuses[i], 503) << "request " << i;
    EXPECT_EQ(closes[i], "close") << "request " << i;
  }

  // The streams end when the bridge stops.
  done = true;
  EXPECT_EQ(bridge_.stop(), 0);
  for (auto& listener : listeners)
    listener.join();
}

TEST_F(BridgeSession, APortThatIsTakenFailsClearly) {
  // Bounded, in case the second bridge does start serving.
  const std::string command = "timeout 20 " + std::string(TESSARY_BRIDGE_PATH) + " --port " +
                              std::to_string(bridge_.port()) + " 2>&1";
  // Runs a second bridge on the first one's port through the shell, with standard error merged
  // into the output read here.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  // pclose gives the wait status; the second bridge must have exited with code 1 and printed that
  // the port is taken.
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  EXPECT_NE(output.find("cannot listen on 127.0.0.1:" + std::to_string(bridge_.port()) +
                        ": the port is taken"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace tessary::testing
