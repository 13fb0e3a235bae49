// Opening and scanning a vault against the floor of reading and hashing its files.
//
// For each size the floor (walk, read and SHA-256 of every markdown file on the oneTBB pool)
// is measured first, which also warms the page cache; then VaultManager::create + scan_vault
// on a vault without a database ("fresh") or with the database of an earlier scan
// ("reopen"). Each reports floor_ms and x_floor, its time divided by the floor.
//
// Vaults are generated once and cached under $TESSARY_BENCH_VAULTS or --vault-cache=DIR
// (default: a folder in the system's temporary directory).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../read_hash_floor.hpp"
#include "../vault_generator.hpp"
#include "models/note.hpp"
#include "vault/manager.hpp"
#include "vault/scan.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path& cache_root() {
  static fs::path root = [] {
    if (const char* env = std::getenv("TESSARY_BENCH_VAULTS")) {
      return fs::path(env);
    }
    return fs::temp_directory_path() / "tessary-bench-vaults";
  }();
  return root;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double floor_seconds(const fs::path& vault) {
  return tessary::bench::read_and_hash(vault).seconds;
}

double open_and_scan(const fs::path& vault) {
  const auto start = Clock::now();
  auto manager = tessary::vault::VaultManager::create(vault.string());
  if (!manager) {
    throw std::runtime_error(manager.error().to_string());
  }
  auto notes = manager->scan_vault();
  if (!notes) {
    throw std::runtime_error(notes.error().to_string());
  }
  benchmark::DoNotOptimize(notes->size());
  return seconds_since(start);
}

void report(benchmark::State& state, double seconds, double floor) {
  state.SetIterationTime(seconds);
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["x_floor"] = seconds / floor;
  state.counters["notes"] = static_cast<double>(state.range(0));
}

void BM_FreshScan(benchmark::State& state) {
  const fs::path vault = tessary::bench::cached_vault(cache_root(), state.range(0));
  for (auto _ : state) {
    fs::remove_all(vault / ".corvel");
    const double floor = floor_seconds(vault);
    report(state, open_and_scan(vault), floor);
  }
}

void BM_Reopen(benchmark::State& state) {
  const fs::path vault = tessary::bench::cached_vault(cache_root(), state.range(0));
  if (!fs::exists(vault / ".corvel" / "vault.db")) {
    open_and_scan(vault);
  }
  for (auto _ : state) {
    const double floor = floor_seconds(vault);
    report(state, open_and_scan(vault), floor);
  }
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(
      benchmark::kMillisecond);
}

BENCHMARK(BM_FreshScan)->Apply(sizes);
BENCHMARK(BM_Reopen)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--vault-cache=")) {
      cache_root() = fs::path(std::string(arg.substr(14)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
