// vault_floor --vault-cache=DIR --sizes=N[,N...] [--repeats=R]: makes sure the generated vault
// of each size exists in the cache (generating it on first use) and measures its floor: walk,
// read and SHA-256 every markdown file on the oneTBB pool, the least any opening must do.
//
// One JSON object per size on standard output:
//   {"notes": N, "vault": "...", "files": F, "bytes": B, "floor_ms": M}
// where M is the median of R timed passes after one untimed pass that warms the page cache,
// the same state the openings measured afterwards meet.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "read_hash_floor.hpp"
#include "vault_generator.hpp"

namespace {

namespace fs = std::filesystem;

using tessary::bench::FloorPass;
using tessary::bench::read_and_hash;

std::vector<std::size_t> parse_sizes(std::string_view text) {
  std::vector<std::size_t> sizes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t comma = std::min(text.find(',', pos), text.size());
    sizes.push_back(std::stoul(std::string(text.substr(pos, comma - pos))));
    pos = comma + 1;
  }
  return sizes;
}

int usage(const std::string& problem) {
  std::fprintf(stderr,
               "vault_floor: %s\nusage: vault_floor --vault-cache=DIR --sizes=N[,N...] "
               "[--repeats=R]\n",
               problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path cache;
  std::vector<std::size_t> sizes;
  int repeats = 3;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg.starts_with("--vault-cache=")) {
        cache = fs::path(std::string(arg.substr(14)));
      } else if (arg.starts_with("--sizes=")) {
        sizes = parse_sizes(arg.substr(8));
      } else if (arg.starts_with("--repeats=")) {
        repeats = std::stoi(std::string(arg.substr(10)));
      } else {
        return usage("unknown argument: " + std::string(arg));
      }
    }
  } catch (const std::exception&) {
    return usage("not a number in the arguments");
  }
  if (cache.empty() || sizes.empty() || repeats < 1) {
    return usage("--vault-cache and --sizes are required");
  }
  try {
    for (std::size_t size : sizes) {
      const fs::path vault = tessary::bench::cached_vault(cache, size);
      FloorPass pass = read_and_hash(vault);  // warms the page cache
      std::vector<double> times;
      for (int r = 0; r < repeats; ++r) {
        pass = read_and_hash(vault);
        times.push_back(pass.seconds);
      }
      std::sort(times.begin(), times.end());
      const nlohmann::json line = {{"notes", size},
                                   {"vault", vault.string()},
                                   {"files", pass.files},
                                   {"bytes", pass.bytes},
                                   {"floor_ms", times[times.size() / 2] * 1e3}};
      std::printf("%s\n", line.dump().c_str());
      std::fflush(stdout);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vault_floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
