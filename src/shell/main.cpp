// The `tessary` executable. The command layer is not wired in yet: until it is, every
// command is answered "Command layer not available" and no vault is ever open.
#include "shell/builtin_assets.hpp"
#include "shell/run.hpp"
#include "shell/unavailable_invoker.hpp"

int main() {
  using namespace tessary::shell;
  return run(
      [](tessary::commands::EventSink&) {
        return Backend{std::make_unique<UnavailableCommandInvoker>(),
                       [] { return std::optional<std::filesystem::path>(); }};
      },
      [] { return build_app_config(builtin_asset_table()); });
}
