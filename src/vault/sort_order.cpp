/*
 * Maps each SortOrder to its text by using the enum's value as an index into one table, and reads
 * a SortOrder back from JSON by finding that text in the same table.
 */
#include "vault/sort_order.hpp"

#include <array>

namespace tessary::vault {

namespace {

// The position in this table is the enum's value, so its order must follow SortOrder's numbering:
// index 3 is "modified-asc" for ModifiedAsc.
constexpr std::array<std::string_view, 6> kTexts = {"name-asc",     "name-desc",    "modified-desc",
                                                    "modified-asc", "created-desc", "created-asc"};

}  // namespace

std::string_view to_string(SortOrder order) {
  return kTexts[static_cast<std::size_t>(order)];
}

tl::expected<SortOrder, std::string> sort_order_from_json(const models::Json& value) {
  if (!value.is_string()) {
    return tl::unexpected(std::string("invalid type: expected one of the sort orders"));
  }
  const auto& text = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    if (text == kTexts[i])
      return static_cast<SortOrder>(i);
  }
  return tl::unexpected("unknown variant `" + text +
                        "`, expected one of `name-asc`, `name-desc`, `modified-desc`, "
                        "`modified-asc`, `created-desc`, `created-asc`");
}

}  // namespace tessary::vault
