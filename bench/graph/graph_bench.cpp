// Graph engine benchmarks on generated vaults of 10,000 and 100,000 notes with 5 links each,
// compared with networkx timing the same operations on the same graph. The load reads the
// vault from a note database, as the application's does.
//
// After the benchmarks run, the graph of each size is written to a temporary file and
// networkx_compare.py times load, whole graph, depth-2 subgraph, shortest path and statistics
// on it; the table printed last gives each engine CPU time and its ratio to networkx, and the
// memory per node and per edge of both. `--python=<interpreter>` picks the Python that runs the
// script (default "python3"); `--no-compare` skips it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "db/schema.hpp"
#include "db/transactions.hpp"
#include "graph/engine.hpp"
#include "models/edge.hpp"
#include "models/note.hpp"

// Heap bytes in use by the whole process (malloc's own overhead included).
namespace {
// Sums mallinfo2's bytes in ordinary allocated chunks and in mmap'd blocks, so large allocations
// count too; the difference of two calls gives what the code between them allocated.
long long heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}
}  // namespace

namespace tessary::graph {
namespace {

// make_vault gives each note exactly this many distinct targets, none of them itself, so the
// vaults have 50,000 and 500,000 edges.
constexpr int kLinksPerNote = 5;
// Centres and start/end pairs drawn per vault; the query benchmarks cycle through them modulo 200.
constexpr std::size_t kQueries = 200;

// Formats two 64-bit draws as 36 characters in hyphenated hex groups of 8-4-4-4-12, in the layout
// of a random UUID; text[37] leaves room for the terminator.
std::string fake_uuid(std::mt19937_64& random) {
  char text[37];
  const auto a = random();
  const auto b = random();
  std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-%04llx-%012llx",
                static_cast<unsigned long long>(a >> 32),
                static_cast<unsigned long long>((a >> 16) & 0xffff),
                static_cast<unsigned long long>(a & 0xfff),
                static_cast<unsigned long long>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return text;
}

// A generated vault held in memory, shaped like the note database's answers.
struct Vault {
  std::vector<models::Note> notes;
  std::vector<models::Edge> edges;
  std::vector<std::string> centres;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// The generator is seeded with the note count, so each size yields the same ids, titles, links and
// queries on every run.
Vault make_vault(std::size_t note_count) {
  std::mt19937_64 random(note_count);
  Vault vault;
  vault.notes.reserve(note_count);
  for (std::size_t i = 0; i < note_count; ++i) {
    models::Note note;
    note.id = fake_uuid(random);
    note.title = "Note " + std::to_string(i);
    note.file_path = note.title + ".md";
    vault.notes.push_back(std::move(note));
  }
  // pick spans every index; the target loop below needs at least six notes to find five distinct
  // others.
  std::uniform_int_distribution<std::size_t> pick(0, note_count - 1);
  for (std::size_t i = 0; i < note_count; ++i) {
    std::vector<std::size_t> targets;
    // Draws repeat until five targets differ from the note and from each other, so there are no
    // self-links and no duplicate links from one note.
    while (targets.size() < kLinksPerNote) {
      const std::size_t target = pick(random);
      if (target != i && std::find(targets.begin(), targets.end(), target) == targets.end()) {
        targets.push_back(target);
      }
    }
    for (std::size_t target : targets) {
      models::Edge edge;
      edge.id = fake_uuid(random);
      edge.source_id = vault.notes[i].id;
      edge.target_id = vault.notes[target].id;
      vault.edges.push_back(std::move(edge));
    }
  }
  // Drawn after all edges from the same generator; a pair's two ends may be the same note.
  for (std::size_t i = 0; i < kQueries; ++i) {
    vault.centres.push_back(vault.notes[pick(random)].id);
    vault.pairs.emplace_back(vault.notes[pick(random)].id, vault.notes[pick(random)].id);
  }
  return vault;
}

// Builds each size's vault once, on first request, and keeps it for the rest of the process.
const Vault& vault_of(std::size_t note_count) {
  static std::map<std::size_t, std::unique_ptr<Vault>> vaults;
  auto& slot = vaults[note_count];
  if (!slot) {
    slot = std::make_unique<Vault>(make_vault(note_count));
  }
  return *slot;
}

// A vault's notes and links written into a note database in a temporary folder, removed at
// exit, which the loads read as the application's does.
struct StoredVault {
  std::filesystem::path folder;
  std::optional<db::Database> database;  // closed before the folder goes

  // The destructor body runs before members are destroyed, so without this reset the folder would
  // be removed while the database still had its file open.
  ~StoredVault() {
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// Creates and fills one database per size on first use; the random number in the folder name keeps
// a folder from another run from being reused, and static destruction removes the folder at exit.
const db::Database& database_of(std::size_t note_count) {
  static std::map<std::size_t, std::unique_ptr<StoredVault>> stored;
  auto& slot = stored[note_count];
  if (slot) {
    return *slot->database;
  }
  slot = std::make_unique<StoredVault>();
  slot->folder = std::filesystem::temp_directory_path() /
                 ("tessary-graph-bench-db-" + std::to_string(note_count) + "-" +
                  std::to_string(std::random_device{}()));
  std::filesystem::create_directories(slot->folder);
  auto opened = db::Database::open(slot->folder / "vault.db");
  if (!opened) {
    std::fprintf(stderr, "graph_bench: %s\n", opened.error().message().c_str());
    std::exit(1);
  }
  slot->database.emplace(std::move(*opened));
  const db::Database& database = *slot->database;
  const Vault& vault = vault_of(note_count);
  // All notes and edges go in one write transaction; `written` holds the first error, stops both
  // loops, and lets commit run only if every insert succeeded.
  db::WriteTransaction transaction(database);
  auto written = transaction.begin();
  for (std::size_t i = 0; written && i < vault.notes.size(); ++i) {
    written = database.insert_note(vault.notes[i]);
  }
  for (std::size_t i = 0; written && i < vault.edges.size(); ++i) {
    const models::Edge& edge = vault.edges[i];
    written = database.execute(
        "INSERT INTO edges (id, source_id, target_id, relation, context, line_number, "
        "created_by, confidence, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        {edge.id, edge.source_id, edge.target_id, models::to_string(edge.relation), edge.context,
         edge.line_number, models::to_string(edge.created_by), edge.confidence, edge.created_at});
  }
  if (written) {
    written = transaction.commit();
  }
  if (!written) {
    std::fprintf(stderr, "graph_bench: %s\n", written.error().message().c_str());
    std::exit(1);
  }
  return database;
}

// One engine per size, loaded on first use and shared by the query benchmarks, so they time
// queries on a loaded graph and not the load itself.
const GraphEngine& engine_of(std::size_t note_count) {
  static std::map<std::size_t, std::unique_ptr<GraphEngine>> engines;
  auto& slot = engines[note_count];
  if (!slot) {
    slot = std::make_unique<GraphEngine>(GraphEngine::create());
    (void)slot->load_from_db(database_of(note_count));
  }
  return *slot;
}

void BM_Load(benchmark::State& state) {
  const db::Database& database = database_of(state.range(0));
  GraphEngine engine = GraphEngine::create();
  (void)engine.load_from_db(database);  // so every timed load also clears a full graph
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.load_from_db(database));
  }
}

void BM_GraphData(benchmark::State& state) {
  const GraphEngine& engine = engine_of(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.get_graph_data());
  }
}

// The text "get_graph_data" answers, as the command writes it.
void BM_GraphDataJson(benchmark::State& state) {
  const GraphEngine& engine = engine_of(state.range(0));
  for (auto _ : state) {
    std::string out;
    // A new string each iteration, so every call writes the whole text from empty.
    engine.write_graph_data_json(out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Subgraph(benchmark::State& state) {
  const Vault& vault = vault_of(state.range(0));
  const GraphEngine& engine = engine_of(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.get_subgraph(vault.centres[i++ % kQueries], 2));
  }
}

void BM_ShortestPath(benchmark::State& state) {
  const Vault& vault = vault_of(state.range(0));
  const GraphEngine& engine = engine_of(state.range(0));
  std::size_t i = 0;
  for (auto _ : state) {
    // Cycles through the same 200 pairs that are written for the script, so both engines answer
    // identical queries.
    const auto& [start, end] = vault.pairs[i++ % kQueries];
    benchmark::DoNotOptimize(engine.shortest_path(start, end));
  }
}

void BM_Statistics(benchmark::State& state) {
  const GraphEngine& engine = engine_of(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.get_statistics());
  }
}

BENCHMARK(BM_Load)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphData)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphDataJson)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Subgraph)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortestPath)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Statistics)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each benchmark's mean CPU time in seconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Prints first, then records only iteration runs that did not fail, keyed by names such as
  // "BM_Load/10000". CPU time comes in the run's unit, so dividing by the unit's multiplier gives
  // seconds: 12.5 ms becomes 0.0125.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds[run.benchmark_name()] =
            run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
  std::map<std::string, double> seconds;
};

// Heap bytes per node and per edge that the engine holds for a vault of this size.
std::pair<double, double> engine_memory(const Vault& vault) {
  // Builds a separate engine through add_node and add_edge and samples the heap before, after the
  // nodes and after the edges; edge bytes are divided by the engine's edge count, not the vault's.
  const long long before = heap_in_use();
  auto engine = std::make_unique<GraphEngine>(GraphEngine::create());
  for (const auto& note : vault.notes) {
    engine->add_node(note);
  }
  const long long after_nodes = heap_in_use();
  for (const auto& edge : vault.edges) {
    engine->add_edge(edge);
  }
  const long long after_edges = heap_in_use();
  return {
      static_cast<double>(after_nodes - before) / static_cast<double>(vault.notes.size()),
      static_cast<double>(after_edges - after_nodes) / static_cast<double>(engine->edge_count())};
}

// Writes N, E, C and P lines for notes, edges, centres and pairs; titles like "Note 12" hold a
// space and come last on their N lines.
void write_graph_file(const Vault& vault, const std::filesystem::path& path) {
  std::ofstream out(path);
  for (const auto& note : vault.notes) {
    out << "N " << note.id << ' ' << note.title << '\n';
  }
  for (const auto& edge : vault.edges) {
    out << "E " << edge.id << ' ' << edge.source_id << ' ' << edge.target_id << ' '
        << models::to_string(edge.relation) << '\n';
  }
  for (const auto& centre : vault.centres) {
    out << "C " << centre << '\n';
  }
  for (const auto& [start, end] : vault.pairs) {
    out << "P " << start << ' ' << end << '\n';
  }
}

// Runs the networkx script on the vault; an empty object when it cannot run.
nlohmann::json run_networkx(const std::string& python, const Vault& vault) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tessary-graph-bench-" + std::to_string(vault.notes.size()) + "-" +
                     std::to_string(std::random_device{}()) + ".txt");
  write_graph_file(vault, path);
  // The script path is compiled in; the script and data paths are single-quoted for the shell,
  // while the interpreter is passed as given.
  const std::string command = python + " '" + TESSARY_NETWORKX_SCRIPT + "' '" + path.string() + "'";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      output += buffer;
    }
    pclose(pipe);
  }
  std::filesystem::remove(path);
  // Parses without throwing: empty or non-JSON output is not an object, so the caller gets {} and
  // prints dashes.
  auto parsed = nlohmann::json::parse(output, nullptr, false);
  return parsed.is_object() ? parsed : nlohmann::json::object();
}

// Per size, the networkx time and the ratio networkx/engine are printed only for keys the script
// reported; 3.0x means networkx took three times as long.
void print_comparison(const RecordingReporter& reporter, const std::string& python) {
  const std::vector<std::pair<std::string, std::string>> operations = {
      {"BM_Load", "load"},
      {"BM_GraphData", "graph_data"},
      {"BM_GraphDataJson", "graph_data_json"},
      {"BM_Subgraph", "subgraph"},
      {"BM_ShortestPath", "shortest_path"},
      {"BM_Statistics", "statistics"}};
  // These sizes must match the benchmark Args, since each lookup key is built as name/size.
  for (std::size_t size : {10'000, 100'000}) {
    const Vault& vault = vault_of(size);
    const auto [node_bytes, edge_bytes] = engine_memory(vault);
    const nlohmann::json nx = run_networkx(python, vault);
    std::printf("\n%zu notes, %zu links (networkx %s)\n", size, vault.edges.size(),
                nx.value("version", std::string("not run")).c_str());
    std::printf("  %-16s %14s %14s %14s\n", "operation", "engine", "networkx", "nx / engine");
    for (const auto& [bench, key] : operations) {
      const auto found = reporter.seconds.find(bench + "/" + std::to_string(size));
      // Operations that were filtered out or failed have no entry and print no row.
      if (found == reporter.seconds.end()) {
        continue;
      }
      const double ours = found->second;
      if (nx.contains(key)) {
        const double theirs = nx[key].get<double>();
        std::printf("  %-16s %12.3fms %12.3fms %13.1fx\n", key.c_str(), ours * 1e3, theirs * 1e3,
                    theirs / ours);
      } else {
        std::printf("  %-16s %12.3fms %14s %14s\n", key.c_str(), ours * 1e3, "-", "-");
      }
    }
    // Prints 0 B for networkx when the script gave no figure, and the ratio only when it did.
    std::printf("  %-16s %12.0f B %12.0f B", "bytes per node", node_bytes,
                nx.value("bytes_per_node", 0.0));
    if (nx.contains("bytes_per_node")) {
      std::printf(" %13.1fx", nx["bytes_per_node"].get<double>() / node_bytes);
    }
    std::printf("\n  %-16s %12.0f B %12.0f B", "bytes per edge", edge_bytes,
                nx.value("bytes_per_edge", 0.0));
    if (nx.contains("bytes_per_edge")) {
      std::printf(" %13.1fx", nx["bytes_per_edge"].get<double>() / edge_bytes);
    }
    std::printf("\n");
  }
}

}  // namespace
}  // namespace tessary::graph

int main(int argc, char** argv) {
  std::string python = "python3";
  bool compare = true;
  std::vector<char*> rest;
  // argv[0] is kept in rest, because benchmark::Initialize expects the program name first.
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--python=", 0) == 0) {
      python = arg.substr(9);
    } else if (arg == "--no-compare") {
      compare = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  // Any flag left after Initialize belongs neither to the benchmark library nor to this program,
  // so the run stops with status 1.
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) {
    return 1;
  }
  tessary::graph::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Runs after the benchmarks have finished; with --no-compare the script never runs and no extra
  // engine is built.
  if (compare) {
    tessary::graph::print_comparison(reporter, python);
  }
  return 0;
}
