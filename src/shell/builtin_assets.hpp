// The asset table of the built interface, generated at build time into the `tessary`
// executable (the `tessary_assets` library). Read-only, safe from any thread.
#pragma once

#include "shell/asset_table.hpp"

namespace tessary::shell {

const AssetTableData& builtin_asset_table();

}  // namespace tessary::shell
