/*
 * Lists the vault's markdown files, then reads and hashes them in parallel ranges, and times the
 * whole pass including the listing. The returned byte total counts only files that could be read,
 * while the file count includes every listed file.
 */
#include "read_hash_floor.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "models/note.hpp"
#include "vault/scan.hpp"

namespace tessary::bench {

FloorPass read_and_hash(const std::filesystem::path& vault) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto real = vault::real_file_system();
  const auto files = vault::scan::list_markdown_files(*real, vault);
  // Both counters are only added to inside the loop and read after parallel_for returns, so
  // relaxed ordering is enough.
  std::atomic<std::size_t> bytes{0};
  std::atomic<std::size_t> digest_chars{0};  // keeps the hashing from being optimised away
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size()),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        auto text = vault::scan::read_text_file(*real, files[i]);
                        // Files that cannot be read are skipped and add nothing to either counter.
                        if (text) {
                          const std::string hash = models::Note::compute_hash(*text);
                          bytes.fetch_add(text->size(), std::memory_order_relaxed);
                          digest_chars.fetch_add(hash.size(), std::memory_order_relaxed);
                        }
                      }
                    });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A digest total of zero while files were listed means no read succeeded.
  if (digest_chars.load() == 0 && !files.empty()) {
    throw std::runtime_error("no file of " + vault.string() + " could be read");
  }
  return {seconds, files.size(), bytes.load()};
}

}  // namespace tessary::bench
