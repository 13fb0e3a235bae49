// One `PropertyValue` read from its JSON text, for tests and fuzz targets: the value read as
// the single element of a stored "array" property, by the reader the application uses.
#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "models/property.hpp"

namespace tessary::testing {

inline tl::expected<models::PropertyValue, std::string> property_value_from_json(
    std::string_view text) {
  std::string array = "[";
  array += text;
  array += "]";
  auto items = models::property_array_from_json(array);
  if (!items) {
    return tl::unexpected(std::move(items.error()));
  }
  if (items->size() != 1) {
    return tl::unexpected(std::string("expected one property value, found ") +
                          std::to_string(items->size()));
  }
  return std::move(items->front());
}

}  // namespace tessary::testing
