#include "dispatch/backend.hpp"

#include <malloc.h>

#include <utility>

namespace tessary::dispatch {

namespace {

// Blocks of a megabyte or more (the answers of the listings run to tens of megabytes) are
// mapped for themselves and unmapped when freed; by default the allocator raises that bound
// after each such free, and the freed answers then stay resident in the worker threads'
// arenas. Fixing it also fixes the bound above which free space at an arena's top goes back
// to the system, so that bound is set to what the allocator's own adjustment reaches.
void tune_allocator() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

std::unique_ptr<TaskRuntime> make_runtime(std::size_t workers) {
  return workers == 0 ? std::make_unique<TaskRuntime>() : std::make_unique<TaskRuntime>(workers);
}

}  // namespace

Backend::Backend(std::shared_ptr<commands::EventSink> events, std::size_t workers)
    : state_((tune_allocator(), commands::AppState::create())),
      runtime_(make_runtime(workers)),
      dispatcher_(*state_, *runtime_, std::move(events)) {}

std::optional<std::filesystem::path> Backend::vault_folder() {
  auto path = state_->vault_path.lock();
  if (!path->has_value())
    return std::nullopt;
  return std::filesystem::path(**path);
}

}  // namespace tessary::dispatch
