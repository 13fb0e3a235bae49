/*
 * Sets up a Backend from new application state, a task runtime and a command dispatcher that is
 * given references to both, along with the event sink.
 */
#include "lib/backend.hpp"

#include <utility>

namespace tessary::lib {

namespace {

std::unique_ptr<TaskRuntime> make_runtime(std::size_t workers) {
  // A worker count of zero uses TaskRuntime's default constructor; any other count is passed on.
  return workers == 0 ? std::make_unique<TaskRuntime>() : std::make_unique<TaskRuntime>(workers);
}

}  // namespace

Backend::Backend(std::shared_ptr<commands::EventSink> events, std::size_t workers)
    : state_(commands::AppState::create()),
      runtime_(make_runtime(workers)),
      dispatcher_(*state_, *runtime_, std::move(events)) {}

std::optional<std::filesystem::path> Backend::vault_folder() {
  auto path = state_->vault_path.lock();
  if (!path->has_value())
    return std::nullopt;
  // The path is copied out, so the result does not depend on the object that lock() returned.
  return std::filesystem::path(**path);
}

}  // namespace tessary::lib
