// Full-text search on generated vaults: indexing throughput through `index_note_in_bulk`, as
// the opening's indexing adds a vault's notes, against the analyzer alone over the same texts, and
// the latency of `search` and `quick_search` against a plain scan of the note files with ripgrep,
// as ratios.
//
// Usage: search_bench [--sizes=10000,50000] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/analyzer.hpp"
#include "search/service.hpp"

namespace {

namespace fs = std::filesystem;
using tessary::search::SearchService;
using Clock = std::chrono::steady_clock;

// This is the number of distinct generated words, and also the length of the Zipf table in
// make_corpus.
constexpr std::size_t kVocabulary = 20000;
constexpr std::size_t kWordsPerNote = 450;  // about 3 KB of text
// make_corpus places this word into only a few notes, so the rare-word query has few hits.
constexpr const char* kRareWord = "quixotry";

struct Corpus {
  std::vector<std::string> vocabulary;
  std::vector<tessary::models::Note> notes;
};

// Builds words from two to four of the twenty syllables. The map rejects repeats, so the loop runs
// until kVocabulary distinct words exist.
std::vector<std::string> make_vocabulary(std::mt19937_64& rng) {
  static const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "po",
                                    "an", "el", "is", "or", "um", "be", "da", "fu", "gi", "ho"};
  std::uniform_int_distribution<int> syllable(0, 19);
  std::uniform_int_distribution<int> length(2, 4);
  std::vector<std::string> words;
  std::map<std::string, bool> seen;
  while (words.size() < kVocabulary) {
    std::string word;
    for (int i = length(rng); i > 0; --i)
      word += syllables[syllable(rng)];
    if (!seen[word]) {
      seen[word] = true;
      words.push_back(word);
    }
  }
  return words;
}

// Notes whose words follow a Zipf distribution over the vocabulary; the rare word is put into
// three notes only.
Corpus make_corpus(std::size_t count) {
  std::mt19937_64 rng(42);
  Corpus corpus;
  corpus.vocabulary = make_vocabulary(rng);
  // cdf[i] is the running sum of 1/(k+1). With three words it would be 1, 1.5, 1.833, and a draw
  // of 1.2 would land on index 1. Word 0 is drawn most often.
  std::vector<double> cdf(kVocabulary);
  double total = 0;
  for (std::size_t i = 0; i < kVocabulary; ++i)
    cdf[i] = total += 1.0 / double(i + 1);
  std::uniform_real_distribution<double> uniform(0, total);
  const auto pick = [&]() -> const std::string& {
    const auto it = std::lower_bound(cdf.begin(), cdf.end(), uniform(rng));
    // The clamp covers a draw at or past the last entry, where lower_bound returns end.
    return corpus.vocabulary[std::min<std::size_t>(it - cdf.begin(), kVocabulary - 1)];
  };
  for (std::size_t n = 0; n < count; ++n) {
    std::string title = pick() + " " + pick() + " " + std::to_string(n);
    // The first byte of the title is capitalised. The trailing note number keeps every title
    // distinct.
    title[0] = static_cast<char>(std::toupper(title[0]));
    std::string content = "# " + title + "\n\n";
    for (std::size_t w = 0; w < kWordsPerNote; ++w) {
      content += pick();
      // Every fifteenth word is closed by a period and a line feed.
      content += (w % 15 == 14) ? ".\n" : " ";
      // The rare word goes after the 101st word of each note whose index leaves 1 modulo count/3.
      // With 10000 notes, those are notes 1, 3334 and 6667.
      if (n % (count / 3) == 1 && w == 100)
        content += std::string(kRareWord) + " ";
    }
    tessary::models::Note note;
    note.id = "note-" + std::to_string(n);
    note.title = std::move(title);
    note.content = std::move(content);
    note.file_path = "notes/" + std::to_string(n) + ".md";
    corpus.notes.push_back(std::move(note));
  }
  return corpus;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Collects the mean real time of every run by name, in seconds.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        std::string name = run.benchmark_name();
        // The rg runs carry an "/iterations:10" suffix in their names. Cutting it off lets the
        // table look them up by plain name.
        name = name.substr(0, name.find("/iterations:"));
        // The mean wall time per iteration, in seconds.
        times[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    // Still prints the usual console output.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

struct QueryCase {
  // The label shared by the three benchmark names and the table row.
  std::string kind;
  std::string query;
  // The ripgrep arguments for the same search as query.
  std::string rg_args;
};

void run_size(std::size_t count) {
  std::string pattern = (fs::temp_directory_path() / "tessary-search-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place. When it fails, this size is skipped without a message.
  if (::mkdtemp(pattern.data()) == nullptr)
    return;
  const fs::path root = pattern;
  std::printf("\n=== %zu notes ===\n", count);
  const Corpus corpus = make_corpus(count);
  std::size_t bytes = 0;
  fs::create_directories(root / "vault" / "notes");
  for (const auto& note : corpus.notes) {
    // The files are written only for rg to scan. The service is fed the in-memory notes.
    std::ofstream(root / "vault" / note.file_path, std::ios::binary) << note.content;
    bytes += note.content.size();
  }
  std::printf("corpus: %.1f MB\n", double(bytes) / 1e6);

  // The floor: the analyzer over the title and content of every note, as the index's
  // tokenizer runs it. The median of five passes, so that one disturbed pass does not move it.
  std::vector<double> passes;
  for (int pass = 0; pass < 5; ++pass) {
    const auto begin = Clock::now();
    std::size_t words = 0;
    for (const auto& note : corpus.notes) {
      for (const std::string* text : {&note.title, &note.content}) {
        tessary::search::for_each_word(*text, [&](const tessary::search::AnalyzedWord& word) {
          benchmark::DoNotOptimize(word.text.data());
          ++words;
          return true;
        });
      }
    }
    benchmark::DoNotOptimize(words);
    passes.push_back(seconds_since(begin));
  }
  std::sort(passes.begin(), passes.end());
  // After sorting the five passes, index 2 is the median.
  const double tokenize_seconds = passes[passes.size() / 2];

  auto created = SearchService::create(root / "search");
  if (!created) {
    std::printf("cannot create the index: %s\n", created.error().to_string().c_str());
    return;
  }
  SearchService service = std::move(*created);
  // The indexing time includes the flush that follows the loop.
  auto start = Clock::now();
  // In the order the indexing thread adds a vault's notes.
  for (std::size_t position : SearchService::indexing_order(corpus.notes)) {
    if (auto ok = service.index_note_in_bulk(corpus.notes[position]); !ok) {
      std::printf("index_note failed: %s\n", ok.error().to_string().c_str());
      return;
    }
  }
  (void)service.flush();
  const double index_seconds = seconds_since(start);

  const auto& v = corpus.vocabulary;
  const std::string dir = (root / "vault").string();
  const std::vector<QueryCase> cases = {
      {"rare word", kRareWord, "-w quixotry"},
      {"common word", v[0], "-w " + v[0]},
      {"three words", v[100] + " " + v[500] + " " + v[2000],
       "-w -e " + v[100] + " -e " + v[500] + " -e " + v[2000]},
      {"phrase", "\"" + v[10] + " " + v[11] + "\"", "-F '" + v[10] + " " + v[11] + "'"},
      {"prefix", v[50].substr(0, 3) + "*", "'\\b" + v[50].substr(0, 3) + "'"},
      // The first letters typed in quick open, of the most common word: the most matches.
      {"one letter", v[0].substr(0, 1), "'\\b" + v[0].substr(0, 1) + "'"},
      {"two letters", v[0].substr(0, 2), "'\\b" + v[0].substr(0, 2) + "'"},
  };
  for (const auto& c : cases) {
    // The registered benchmarks run inside RunSpecifiedBenchmarks below, before run_size returns,
    // so the reference to service stays valid while they run.
    benchmark::RegisterBenchmark(("search/" + c.kind).c_str(), [&service, c](benchmark::State& s) {
      for (auto _ : s)
        benchmark::DoNotOptimize(service.search(c.query, 20));
    });
    benchmark::RegisterBenchmark(("quick_search/" + c.kind).c_str(),
                                 [&service, c](benchmark::State& s) {
                                   for (auto _ : s) {
                                     benchmark::DoNotOptimize(service.quick_search(c.query, 10));
                                   }
                                 });
    // -l lists only matching files and -i ignores case. The output is discarded, and each run also
    // pays for starting a shell and the rg process.
    const std::string command = "rg -l -i " + c.rg_args + " " + dir + " > /dev/null";
    // The iteration count is fixed at 10 because every iteration starts a process.
    benchmark::RegisterBenchmark(("rg/" + c.kind).c_str(), [command](benchmark::State& s) {
      for (auto _ : s)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    })->Iterations(10);
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // The benchmarks are cleared so the next size does not run them again against a service that is
  // gone.
  benchmark::ClearRegisteredBenchmarks();

  // The ratio is indexing time over analyzer time. 12x is the printed target.
  std::printf(
      "\nindexing %zu notes: %.2f s (%.0f notes/s); analyzer alone: %.3f s; "
      "ratio %.1fx (target <= 12x)\n",
      count, index_seconds, double(count) / index_seconds, tokenize_seconds,
      index_seconds / tokenize_seconds);
  std::printf("%-12s %12s %12s %12s %14s %14s\n", "query", "search", "quick", "rg", "rg/search",
              "rg/quick");
  for (const auto& c : cases) {
    // operator[] yields 0 for a run that never reported, such as one excluded by a filter flag.
    const double search = collector.times["search/" + c.kind];
    const double quick = collector.times["quick_search/" + c.kind];
    const double rg = collector.times["rg/" + c.kind];
    // A ratio above 1 means the service answered faster than ripgrep.
    std::printf("%-12s %10.3fms %10.3fms %10.3fms %13.1fx %13.1fx\n", c.kind.c_str(), search * 1e3,
                quick * 1e3, rg * 1e3, rg / search, rg / quick);
  }
  std::error_code ignored;
  // Errors during removal are ignored.
  fs::remove_all(root, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes = {10000, 50000};
  std::vector<char*> rest;
  // argv[0] passes into rest because Initialize expects the program name first.
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--sizes=")) {
      sizes.clear();
      // 8 is the length of "--sizes=". Each comma-separated number is read, so "--sizes=1000,5000"
      // gives 1000 and 5000. A find that returns npos is clamped to the end for the last number,
      // and stoul throws on text that is not a number.
      std::size_t pos = 8;
      while (pos < arg.size()) {
        const std::size_t comma = std::min(arg.find(',', pos), arg.size());
        sizes.push_back(std::stoul(arg.substr(pos, comma - pos)));
        pos = comma + 1;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  for (std::size_t size : sizes)
    run_size(size);
  benchmark::Shutdown();
  return 0;
}
