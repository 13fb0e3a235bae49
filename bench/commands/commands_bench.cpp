// The command layer through the dispatcher on a generated vault of 10,000 notes: opening with
// background indexing up to its completion, then "complete_vault_indexing"; "update_note"
// latency with the search service held; resident memory at rest after the opening.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backend_calls.hpp"
#include "dispatch/backend.hpp"
#include "models/json.hpp"
#include "vault_generator.hpp"

namespace {

using tessary::models::Json;
namespace fs = std::filesystem;

constexpr std::size_t kNotes = 10000;

using tessary::bench::CompletionSink;

tessary::dispatch::CommandResult call(tessary::dispatch::Backend& backend,
                                      const std::string& command, const Json& args) {
  return tessary::bench::call_command(backend, command, tessary::models::dump(args));
}

// A private copy of the generated vault, so that opening and editing leave the shared cache
// of generated vaults as it was.
const fs::path& bench_vault() {
  static const fs::path vault = [] {
    const fs::path root = fs::temp_directory_path() / "tessary-bench";
    const fs::path source = tessary::bench::cached_vault(root / "cache", kNotes);
    const fs::path copy = root / "commands-vault";
    fs::remove_all(copy);
    fs::copy(source, copy, fs::copy_options::recursive);
    fs::remove_all(copy / ".corvel");
    return copy;
  }();
  return vault;
}

double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// One whole opening: "open_vault", its indexing thread to the completion event, then
// "complete_vault_indexing". `fresh` drops the data folder first (a first opening).
void open_once(tessary::dispatch::Backend& backend, CompletionSink& sink, std::size_t& completions,
               benchmark::State& state) {
  auto opened = call(backend, "open_vault", {{"path", bench_vault().string()}});
  if (!opened)
    state.SkipWithError(opened.error().c_str());
  sink.wait_for(++completions);
  auto completed = call(backend, "complete_vault_indexing", Json::object());
  if (!completed)
    state.SkipWithError(completed.error().c_str());
}

void BM_OpenVault(benchmark::State& state, bool fresh) {
  auto sink = std::make_shared<CompletionSink>();
  tessary::dispatch::Backend backend(sink);
  std::size_t completions = 0;
  bench_vault();
  if (!fresh)
    open_once(backend, *sink, completions, state);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      // Close the previous opening first so its database and index can go.
      (void)call(backend, "open_vault", {{"path", (bench_vault() / "..").string() + "/empty"}});
      sink->wait_for(++completions);
      fs::remove_all(bench_vault() / ".corvel");
      state.ResumeTiming();
    }
    open_once(backend, *sink, completions, state);
  }
  state.counters["notes"] = static_cast<double>(kNotes);
}
BENCHMARK_CAPTURE(BM_OpenVault, first_opening, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenVault, reopening, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// "update_note" with the search service held, over many notes; median and p99 per call.
void BM_UpdateNote(benchmark::State& state) {
  auto sink = std::make_shared<CompletionSink>();
  tessary::dispatch::Backend backend(sink);
  std::size_t completions = 0;
  const double rss_before = resident_mib();
  open_once(backend, *sink, completions, state);
  const double rss_open = resident_mib();

  auto notes = call(backend, "list_notes", Json::object());
  if (!notes) {
    state.SkipWithError(notes.error().c_str());
    return;
  }
  const Json list = Json::parse(*notes);
  std::vector<double> micros;
  std::size_t next = 0;
  for (auto _ : state) {
    const Json& summary = list[next++ % list.size()];
    const std::string content = "# " + summary["title"].get<std::string>() +
                                "\n\nEdited text with a link to [[Note 1]] and more words.\n";
    const auto start = std::chrono::steady_clock::now();
    auto updated = call(backend, "update_note", {{"id", summary["id"]}, {"content", content}});
    const auto end = std::chrono::steady_clock::now();
    if (!updated)
      state.SkipWithError(updated.error().c_str());
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["rss_at_rest_MiB"] = rss_open;
  state.counters["rss_added_by_vault_MiB"] = rss_open - rss_before;
}
BENCHMARK(BM_UpdateNote)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// "update_note" of one note whose text holds `links` wiki links, one per line, every other one
// to an existing title and the rest to titles no note has; median per call.
void BM_UpdateNoteManyLinks(benchmark::State& state) {
  const auto links = static_cast<std::size_t>(state.range(0));
  auto sink = std::make_shared<CompletionSink>();
  tessary::dispatch::Backend backend(sink);
  std::size_t completions = 0;
  open_once(backend, *sink, completions, state);
  auto notes = call(backend, "list_notes", Json::object());
  if (!notes) {
    state.SkipWithError(notes.error().c_str());
    return;
  }
  const Json list = Json::parse(*notes);
  const Json& edited = list[0];
  std::string body = "# " + edited["title"].get<std::string>() + "\n\n";
  for (std::size_t i = 0; i < links; ++i) {
    body += i % 2 == 0 ? "see [[" + list[(i + 1) % list.size()]["title"].get<std::string>() + "]]\n"
                       : "see [[Nowhere " + std::to_string(i) + "]]\n";
  }
  std::vector<double> micros;
  std::size_t round = 0;
  for (auto _ : state) {
    const std::string content = body + "round " + std::to_string(round++) + "\n";
    const auto start = std::chrono::steady_clock::now();
    auto updated = call(backend, "update_note", {{"id", edited["id"]}, {"content", content}});
    const auto end = std::chrono::steady_clock::now();
    if (!updated)
      state.SkipWithError(updated.error().c_str());
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
}
BENCHMARK(BM_UpdateNoteManyLinks)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
