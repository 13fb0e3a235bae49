/*
 * Assembles the fixed application configuration and parses its version text. The configuration is
 * refused when the asset table lacks the page or the version does not parse.
 */
#include "shell/app_config.hpp"

#include <charconv>

namespace tessary::shell {

tl::expected<Version, std::string> parse_version(std::string_view text) {
  unsigned parts[3] = {0, 0, 0};
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    const auto end = i < 2 ? rest.find('.') : rest.size();
    if (end == std::string_view::npos)
      break;
    const std::string_view digits = rest.substr(0, end);
    // "0" is accepted, while "01" is rejected.
    const bool leading_zero = digits.size() > 1 && digits.front() == '0';
    // A number too large for unsigned sets `ec`.
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
    if (digits.empty() || leading_zero || ec != std::errc() ||
        ptr != digits.data() + digits.size()) {
      break;
    }
    if (i == 2)
      return Version{parts[0], parts[1], parts[2]};
    rest.remove_prefix(end + 1);
  }
  return tl::unexpected("invalid version \"" + std::string(text) + "\"");
}

tl::expected<AppConfig, std::string> build_app_config(const AssetTableData& assets) {
  Identity identity{"Tessary",
                    "0.1.0",
                    {},
                    "org.tessary.app",
                    "A markdown editor built around a knowledge graph"};
  WindowConfig window{"main", "Tessary", 1400, 900, 800, 600, "index.html"};
  AssetTable table(assets);
  // The page is checked before the version, so a missing page is reported first.
  if (table.find(AssetTable::kPageKey) == nullptr) {
    return tl::unexpected(std::string("the asset table has no index.html"));
  }
  auto version = parse_version(identity.version_text);
  if (!version)
    return tl::unexpected(version.error());
  identity.version = *version;
  return AppConfig{std::move(identity), std::move(window), table};
}

}  // namespace tessary::shell
