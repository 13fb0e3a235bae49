// The `tessary` executable: the desktop shell over the command layer.
#include "shell/builtin_assets.hpp"
#include "shell/command_layer.hpp"
#include "shell/run.hpp"

int main() {
  using namespace tessary::shell;
  return run(command_layer_backend, [] { return build_app_config(builtin_asset_table()); });
}
