// SortOrder: the six orders of the file tree, read only from JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "models/json.hpp"

namespace tessary::vault {

enum class SortOrder : std::uint8_t {
  NameAsc = 0,
  NameDesc = 1,
  ModifiedDesc = 2,
  ModifiedAsc = 3,
  CreatedDesc = 4,
  CreatedAsc = 5,
};

std::string_view to_string(SortOrder order);
// Exactly one of the six texts, case-sensitive; otherwise an error that lists them.
tl::expected<SortOrder, std::string> sort_order_from_json(const models::Json& value);

}  // namespace tessary::vault
