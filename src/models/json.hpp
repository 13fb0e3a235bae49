// Writing JSON the way every record crosses to the interface: compact, keys in
// insertion order, floats in shortest round-trip form with a zero fraction when
// integral, non-finite floats as null, invalid UTF-8 replaced rather than thrown.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessary::models {

using Json = nlohmann::ordered_json;

std::string dump(const Json& value);

// A JSON array of the records' own JSON forms, in list order.
template <typename T>
Json json_array(const std::vector<T>& items) {
  Json array = Json::array();
  for (const auto& item : items)
    array.push_back(to_json(item));
  return array;
}

template <typename T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace tessary::models
