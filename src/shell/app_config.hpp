// The application's built-in configuration: its identity, its one window and the table of
// the interface's files. Built once at start-up on a thread of its own, then read-only and
// owned by the caller of build_app_config.
#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "shell/asset_table.hpp"

namespace tessary::shell {

struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

// "MAJOR.MINOR.PATCH", each a decimal number without leading zeros.
tl::expected<Version, std::string> parse_version(std::string_view text);

struct Identity {
  std::string product_name;
  std::string version_text;
  Version version;
  std::string identifier;
  std::string description;
};

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string page;  // a key of the asset table, without the leading '/'
};

struct AppConfig {
  Identity identity;
  WindowConfig window;
  AssetTable assets;
};

// REQUIRES: `assets` outlives the configuration.
tl::expected<AppConfig, std::string> build_app_config(const AssetTableData& assets);

}  // namespace tessary::shell
