// The floor of opening a vault: walk it, read and SHA-256 every markdown file on the oneTBB
// pool — the least any opening must do. Shared by the benchmarks that compare against it.
#pragma once

#include <cstddef>
#include <filesystem>

namespace tessary::bench {

struct FloorPass {
  double seconds = 0;
  std::size_t files = 0;
  std::size_t bytes = 0;
};

// Throws std::runtime_error when the vault has files but none of them could be read.
FloorPass read_and_hash(const std::filesystem::path& vault);

}  // namespace tessary::bench
