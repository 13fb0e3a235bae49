// Parse throughput on generated notes of typical shape (frontmatter, headings, prose with wiki
// links), against a floor of one memchr pass over the same bytes looking for line feeds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "parser/parser.hpp"

namespace {

using tessary::parser::MarkdownParser;

// The 500 notes are built once, on the first call, by a static lambda. The fixed seed 42 makes
// every run parse the same bytes. The notes are generated inside whichever benchmark first calls
// this.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> notes = [] {
    static const char* const kWords[] = {
        "the",    "graph",   "note", "of",        "vault", "idea",     "and",    "link",
        "with",   "écrit",   "a",    "knowledge", "to",    "research", "method", "in",
        "system", "données", "is",   "every",     "test",  "ordre",    "paper",  "draft"};
    std::mt19937 rng(42);
    auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };
    std::vector<std::string> out;
    for (int n = 0; n < 500; ++n) {
      // Every note gets frontmatter. Note n links to note n+1, wrapping so that note 499 links to
      // Note 0, and the created day cycles from 1 to 9.
      std::string note = "---\ntitle: Note " + std::to_string(n) +
                         "\ntags: [research, graph]\naliases:\n  - N" + std::to_string(n) +
                         "\ntype: concept\ncreated: 2024-03-0" + std::to_string(1 + n % 9) +
                         "\nrelated: \"[[Note " + std::to_string((n + 1) % 500) + "]]\"\n---\n\n";
      note += "# Note " + std::to_string(n) + "\n\n";
      // Each note has two to five sections, each section one to three paragraphs, and each
      // paragraph 30 to 89 words.
      const int sections = 2 + static_cast<int>(rng() % 4);
      for (int s = 0; s < sections; ++s) {
        note += "## Section " + std::to_string(s) + "\n\n";
        const int paragraphs = 1 + static_cast<int>(rng() % 3);
        for (int p = 0; p < paragraphs; ++p) {
          const int words = 30 + static_cast<int>(rng() % 60);
          for (int w = 0; w < words; ++w) {
            // About one word in twelve becomes a wiki link to a random note, and a third of those
            // carry an alias after the bar, e.g. [[Note 17|graph]].
            if (rng() % 12 == 0) {
              note += "[[Note " + std::to_string(rng() % 500);
              if (rng() % 3 == 0)
                note += "|" + word();
              note += "]] ";
            } else {
              // A line feed follows every fourteenth word (w = 13, 27, ...), so a paragraph spans
              // several lines as wrapped prose does.
              note += word() + (w % 14 == 13 ? "\n" : " ");
            }
          }
          note += "\n\n";
        }
        // Each section ends with a two-item list whose second item holds a link.
        note += "- item one\n- item [[Note " + std::to_string(rng() % 500) + "]]\n\n";
      }
      out.push_back(std::move(note));
    }
    return out;
  }();
  return notes;
}

// The total is summed anew on every call. The benchmarks use it to turn iterations into bytes per
// second.
std::size_t corpus_bytes() {
  std::size_t total = 0;
  for (const auto& note : corpus())
    total += note.size();
  return total;
}

void BM_Parse(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& note : corpus()) {
      benchmark::DoNotOptimize(MarkdownParser::parse(note, "Untitled"));
    }
  }
  // Each iteration counts as the whole corpus, so every benchmark's throughput compares directly
  // with the memchr floor.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
BENCHMARK(BM_Parse);

void BM_FrontmatterSplit(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& note : corpus()) {
      benchmark::DoNotOptimize(MarkdownParser::parse_frontmatter_with_raw(note));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
BENCHMARK(BM_FrontmatterSplit);

void BM_ExtractLinks(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& note : corpus())
      benchmark::DoNotOptimize(MarkdownParser::extract_links(note));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
BENCHMARK(BM_ExtractLinks);

void BM_ExtractHeadings(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& note : corpus()) {
      benchmark::DoNotOptimize(MarkdownParser::extract_headings(note));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
BENCHMARK(BM_ExtractHeadings);

// The floor: the least any line-by-line reader must do.
void BM_MemchrLineFeeds(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const auto& note : corpus()) {
      const char* p = note.data();
      const char* end = p + note.size();
      // Each hit moves p one past the line feed. When p reaches end, the length is zero, memchr
      // returns null and the loop ends.
      while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(found) + 1;
      }
    }
    // The count is handed out so the scanning loop cannot be dropped.
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
BENCHMARK(BM_MemchrLineFeeds);

}  // namespace

BENCHMARK_MAIN();
