// libFuzzer target: every command's argument reading and body through the real dispatcher,
// against a real temporary vault. Each input is a short run of requests: a command chosen by
// the input and an argument object of the command's own keys and stray ones, holding
// strings (hostile paths, ids of real notes, random bytes), numbers, booleans, null, arrays
// and objects. Any answer is fine; a crash, a sanitizer report or a request left unanswered
// (a hang) is not.
//
// The vault stays small: it is replaced by a freshly seeded one every few hundred inputs or
// when it has grown, and "open_vault" only ever opens the vault or a new folder beside it,
// so nothing outside the fuzzer's own temporary folder is touched. A symbolic link inside
// the vault leads to a folder outside it, for the path checks to meet.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/event_sink.hpp"
#include "dispatch/backend.hpp"
#include "models/json.hpp"

namespace {

namespace fs = std::filesystem;
using tessary::models::Json;

// How long call, and open's polling, wait before the run is ended as a hang.
constexpr auto kAnswerGuard = std::chrono::seconds(30);
// At most six requests per input; fewer when the input runs out of bytes first.
constexpr std::size_t kRequestsPerInput = 6;
// After 300 inputs on one vault, or once more than 60 note ids are listed, before_input seeds a
// fresh vault.
constexpr std::size_t kInputsPerVault = 300;
constexpr std::size_t kMostNotes = 60;

// One name is picked per request, by input bytes, through PickValueInArray.
constexpr std::array<std::string_view, 33> kCommands = {"open_vault",
                                                        "complete_vault_indexing",
                                                        "get_indexing_status",
                                                        "get_vault_info",
                                                        "create_note",
                                                        "get_note",
                                                        "get_note_by_title",
                                                        "update_note",
                                                        "delete_note",
                                                        "list_notes",
                                                        "get_file_tree",
                                                        "create_folder",
                                                        "rename_folder",
                                                        "delete_folder",
                                                        "move_folder",
                                                        "move_note",
                                                        "get_backlinks",
                                                        "get_outlinks",
                                                        "get_unresolved_links",
                                                        "get_frontmatter",
                                                        "get_property",
                                                        "get_properties",
                                                        "query_notes_by_property",
                                                        "query_notes_by_tag",
                                                        "get_note_by_title_or_alias",
                                                        "get_graph_data",
                                                        "get_subgraph",
                                                        "get_neighbors",
                                                        "find_shortest_path",
                                                        "get_link_count",
                                                        "get_graph_statistics",
                                                        "search_notes",
                                                        "quick_open"};

// The same key pool serves every command and every nested object, so a request often carries keys
// that its command does not read.
constexpr std::array<std::string_view, 24> kKeys = {
    "path",     "title",      "content",    "folder",    "id",    "noteId", "folderPath", "oldPath",
    "newName",  "sourcePath", "destFolder", "sortOrder", "key",   "value",  "operator",   "tag",
    "centerId", "depth",      "fromId",     "toId",      "query", "limit",  "name",       "x"};

// Path shapes with "..", backslashes and absolute roots, the seeded vault's folder names and its
// "link" entry, sort orders and operators in lowercase spelling, a search query, and a short note
// body.
constexpr std::array<std::string_view, 22> kTexts = {"",
                                                     "/",
                                                     "..",
                                                     "../..",
                                                     "./a",
                                                     "a/../b",
                                                     "\\..\\x",
                                                     "/etc",
                                                     "\\/tmp",
                                                     "a\\b",
                                                     "notes",
                                                     "notes/sub",
                                                     "link",
                                                     "Alpha",
                                                     "beta",
                                                     "name-desc",
                                                     "modified-asc",
                                                     "equals",
                                                     "contains",
                                                     "exists",
                                                     "title:alpha OR \"words\"*",
                                                     "# Title\n\n[[Alpha]] #tag\n"};

// Discards every event, so that event delivery costs nothing during fuzzing.
class QuietSink final : public tessary::commands::EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// Creates the parent folders first; binary mode writes the text byte for byte, with no newline
// translation.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class Fixture {
 public:
  // sink_ is declared before backend_, so it is built first and is already set when it is passed
  // to the backend.
  Fixture() : sink_(std::make_shared<QuietSink>()), backend_(sink_, 2) {
    std::random_device random;
    // A memory-backed folder where there is one: the notes' writes are flushed to disk, and
    // there that costs nothing.
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // A random suffix gives each fuzzer process its own root, so parallel jobs do not share
    // vaults.
    root_ = base / ("tessary-dispatch-fuzz-" + std::to_string(random()));
    fs::create_directories(root_);
    // A sibling of every vault under root_ and the target of each vault's "link" entry; reset
    // never removes it.
    outside_ = root_ / "outside";
    write(outside_ / "keep.md", "# Keep\n");
    reset();
  }
  // Uses the error_code overload, so a failed removal at exit does not throw.
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The answer of one request; a request left unanswered ends the run.
  tessary::dispatch::CommandResult call(std::string_view command, const Json& args) {
    // The callback holds the promise through a shared_ptr; the future taken here receives whatever
    // the worker passes to it.
    auto promise = std::make_shared<std::promise<tessary::dispatch::CommandResult>>();
    auto answer = promise->get_future();
    backend_.invoker().invoke(std::string(command), tessary::models::dump(args),
                              [promise](tessary::dispatch::CommandResult result) {
                                promise->set_value(std::move(result));
                              });
    // After 30 seconds with no answer, the command and its arguments are printed and abort ends
    // the process, which libFuzzer records as a crash for this input.
    if (answer.wait_for(kAnswerGuard) != std::future_status::ready) {
      std::fprintf(stderr, "no answer to %.*s %s\n", static_cast<int>(command.size()),
                   command.data(), tessary::models::dump(args).c_str());
      std::abort();
    }
    return answer.get();
  }

  // Opens `path` and waits until no indexing runs, so that completing it next does not
  // race the indexing thread for the index.
  void open(const fs::path& path) {
    // A failed open returns at once, without polling for indexing.
    if (!call("open_vault", {{"path", path.string()}}))
      return;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerGuard;
    while (true) {
      auto status = call("get_indexing_status", Json::object());
      // The status answer is JSON text; a failed status call or "isIndexing": true keeps the loop
      // polling until the deadline.
      if (status && !Json::parse(*status)["isIndexing"].get<bool>())
        return;
      if (std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "indexing did not finish\n");
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Builds vault-1, vault-2 and so on: alpha with frontmatter linking to Beta and Missing, beta in
  // notes linking back, gamma in notes/sub, and the link to outside_. The new vault is opened and
  // fully indexed before the previous folder and "fresh" are removed, so the backend has already
  // moved off them.
  void reset() {
    const fs::path previous = vault_;
    vault_ = root_ / ("vault-" + std::to_string(++generation_));
    write(vault_ / "alpha.md",
          "---\ntags: [a, b]\naliases: [First]\nstatus: done\n---\n# Alpha\n\n[[Beta]] "
          "[[Missing]]\n");
    write(vault_ / "notes" / "beta.md", "# Beta\n\nback to [[Alpha]] #tag\n");
    write(vault_ / "notes" / "sub" / "gamma.md", "# Gamma\n\nwords\n");
    fs::create_directory_symlink(outside_, vault_ / "link");
    open(vault_);
    call("complete_vault_indexing", Json::object());
    std::error_code ignored;
    if (!previous.empty())
      fs::remove_all(previous, ignored);
    fs::remove_all(root_ / "fresh", ignored);
    inputs_ = 0;
    // inputs_ is zeroed and ids_ reloaded, so both limits count from the new vault.
    refresh_ids();
  }

  // On a failed listing, ids_ stays empty and random_text falls back to "no-such-id".
  void refresh_ids() {
    ids_.clear();
    auto listed = call("list_notes", Json::object());
    if (!listed)
      return;
    for (const Json& note : Json::parse(*listed))
      ids_.push_back(note["id"].get<std::string>());
  }

  void before_input() {
    // ids_.size() is the count at the last refresh. A vault that no longer holds ".corvel" is also
    // replaced.
    if (++inputs_ > kInputsPerVault || ids_.size() > kMostNotes || !fs::exists(vault_ / ".corvel"))
      reset();
  }

  const fs::path& vault() const { return vault_; }
  const fs::path& root() const { return root_; }
  const std::vector<std::string>& ids() const { return ids_; }

 private:
  std::shared_ptr<QuietSink> sink_;
  tessary::dispatch::Backend backend_;
  fs::path root_;
  fs::path outside_;
  fs::path vault_;
  std::size_t generation_ = 0;
  std::size_t inputs_ = 0;
  std::vector<std::string> ids_;
};

// Set once in LLVMFuzzerInitialize; random_text reads ids from it.
Fixture* fixture = nullptr;

Json random_value(FuzzedDataProvider& input, int depth);

// The input picks one of five kinds: a fixed text, an id of a listed note, a fixed text plus "/"
// and up to 16 random bytes, a single byte (any of 256 values, NUL included) repeated 1 to 300
// times, or up to 64 random bytes.
std::string random_text(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return std::string(input.PickValueInArray(kTexts));
    case 1:
      if (!fixture->ids().empty())
        return fixture
            ->ids()[input.ConsumeIntegralInRange<std::size_t>(0, fixture->ids().size() - 1)];
      return "no-such-id";
    case 2:
      return std::string(input.PickValueInArray(kTexts)) + "/" +
             input.ConsumeRandomLengthString(16);
    case 3:
      return std::string(input.ConsumeIntegralInRange<std::size_t>(1, 300),
                         static_cast<char>(input.ConsumeIntegralInRange<int>(0, 255)));
    default:
      return input.ConsumeRandomLengthString(64);
  }
}

Json random_value(FuzzedDataProvider& input, int depth) {
  // At depth 0 only choices 0 to 5 (scalars) exist, so nesting stops. From the caller's depth 2, a
  // value can be at most an array or object whose members are arrays or objects of scalars.
  switch (input.ConsumeIntegralInRange<int>(0, depth > 0 ? 7 : 5)) {
    case 0:
    case 1:
      return random_text(input);
    case 2:
      return input.ConsumeIntegral<std::int64_t>();
    case 3:
      return input.ConsumeFloatingPoint<double>();
    case 4:
      return input.ConsumeBool();
    case 5:
      return nullptr;
    case 6: {
      Json array = Json::array();
      // Zero to three items; zero gives an empty container.
      for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i)
        array.push_back(random_value(input, depth - 1));
      return array;
    }
    default: {
      Json object = Json::object();
      for (int i = input.ConsumeIntegralInRange<int>(0, 3); i > 0; --i)
        object[std::string(input.PickValueInArray(kKeys))] = random_value(input, depth - 1);
      return object;
    }
  }
}

}  // namespace

// A function-local static is built once, before the first input, and destroyed at normal exit,
// which removes the root folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Fixture instance;
  fixture = &instance;
  return 0;
}

// Each input may first replace the vault, then sends up to six requests, and refreshes the ids if
// any request could have changed the set of notes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fixture->before_input();
  bool changed = false;
  for (std::size_t i = 0; i < kRequestsPerInput && input.remaining_bytes() > 0; ++i) {
    const std::string_view command = input.PickValueInArray(kCommands);
    Json args = Json::object();
    for (int keys = input.ConsumeIntegralInRange<int>(0, 5); keys > 0; --keys)
      args[std::string(input.PickValueInArray(kKeys))] = random_value(input, 2);
    if (command == "open_vault") {
      // Only ever the vault itself or a new folder inside the fuzzer's own folder.
      if (args.contains("path") && args["path"].is_string())
        args["path"] =
            input.ConsumeBool() ? fixture->vault().string() : (fixture->root() / "fresh").string();
      // Any open_vault ends the input: reset reopens a freshly seeded vault and reloads the ids,
      // so no later request runs against "fresh" or a vault left half-open. The early return also
      // skips refresh_ids.
      fixture->call(command, args);
      fixture->reset();
      return 0;
    }
    fixture->call(command, args);
    // Judged by name prefix, so create_folder and the other folder commands also count. The ids
    // are refreshed once per input, not once per request.
    changed = changed || command.starts_with("create") || command.starts_with("delete") ||
              command.starts_with("move") || command.starts_with("rename");
  }
  if (changed)
    fixture->refresh_ids();
  return 0;
}
