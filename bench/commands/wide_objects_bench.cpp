// JSON objects with many keys through the dispatcher: "get_note" of a note whose frontmatter
// has 12,500 to 100,000 keys (the parsed frontmatter written as JSON), and a command body of as
// many keys (read before the command runs), and the object type alone against the JSON
// library's own ordered object. Each doubling of the keys should about double the time: a key
// looked up by scanning the object makes it four times.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backend_calls.hpp"
#include "dispatch/backend.hpp"
#include "models/json.hpp"

namespace {

using tessary::models::Json;
namespace fs = std::filesystem;

using tessary::bench::CompletionSink;

// Keys that sort differently from the order they are written in.
std::string key_name(long i) {
  return "key" + std::to_string((i * 7919) % 1000003);
}

void BM_GetNoteWideFrontmatter(benchmark::State& state) {
  const long keys = state.range(0);
  const fs::path vault = fs::temp_directory_path() / ("tessary-bench-wide-" + std::to_string(keys));
  fs::remove_all(vault);
  fs::create_directories(vault);
  {
    std::ofstream note(vault / "wide.md");
    note << "---\n";
    for (long i = 0; i < keys; ++i)
      note << key_name(i) << ": " << i << "\n";
    note << "---\n# Wide\n";
  }
  auto sink = std::make_shared<CompletionSink>();
  tessary::dispatch::Backend backend(sink);
  auto opened = tessary::bench::call_command(backend, "open_vault",
                                             tessary::models::dump(Json{{"path", vault.string()}}));
  if (!opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  sink->wait_for(1);
  auto listed = tessary::bench::call_command(backend, "list_notes", "{}");
  const std::string id = Json::parse(*listed).at(0).at("id");
  const std::string args = tessary::models::dump(Json{{"id", id}});
  for (auto _ : state) {
    auto note = tessary::bench::call_command(backend, "get_note", args);
    if (!note) {
      state.SkipWithError(note.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(note->size());
  }
  state.counters["keys"] = static_cast<double>(keys);
  fs::remove_all(vault);
}
BENCHMARK(BM_GetNoteWideFrontmatter)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CommandBodyKeys(benchmark::State& state) {
  const long keys = state.range(0);
  std::string body = "{";
  for (long i = 0; i < keys; ++i)
    body += "\"" + key_name(i) + "\":" + std::to_string(i) + ",";
  body += "\"unused\":0}";
  auto sink = std::make_shared<CompletionSink>();
  tessary::dispatch::Backend backend(sink);
  for (auto _ : state) {
    // Any command reads its whole body first; this one then answers without a vault.
    auto answer = tessary::bench::call_command(backend, "get_indexing_status", body);
    benchmark::DoNotOptimize(answer.has_value());
  }
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_CommandBodyKeys)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The object type alone, reading the same object text: the library's own ordered object
// (which scans for each key) beside ours.
template <typename JsonType>
void BM_ParseObject(benchmark::State& state) {
  const long keys = state.range(0);
  std::string text = "{";
  for (long i = 0; i < keys; ++i)
    text += "\"" + key_name(i) + "\":" + std::to_string(i) + ",";
  text += "\"unused\":0}";
  for (auto _ : state) {
    const auto parsed = JsonType::parse(text);
    benchmark::DoNotOptimize(parsed.size());
  }
  state.counters["keys"] = static_cast<double>(keys);
}
// 100,000 keys take the library's object about a minute.
BENCHMARK_TEMPLATE(BM_ParseObject, nlohmann::ordered_json)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_ParseObject, Json)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
