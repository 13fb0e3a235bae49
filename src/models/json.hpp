// Writing JSON the way every record crosses to the interface: compact, keys in
// insertion order, floats in shortest round-trip form with a zero fraction when
// integral, non-finite floats as null, invalid UTF-8 replaced rather than thrown.
// Json objects keep insertion order and find keys by hash (json_object.hpp), so reading or
// building an object is linear in its number of keys.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/json_object.hpp"

namespace tessary::models {

using Json = nlohmann::basic_json<IndexedObject>;

std::string dump(const Json& value);

// Direct writers for the long lists the interface asks for often: each appends exactly the
// text `dump` gives for the same value, without building the JSON tree first.
void append_json_string(std::string& out, std::string_view text);
void append_json_int(std::string& out, std::int64_t number);
void append_json_strings(std::string& out, const std::vector<std::string>& items);
// The number of characters append_json_string appends for the text.
std::size_t json_string_size(std::string_view text);

// Reserves room for `more` characters beyond the text's size. A text of several megabytes
// asks for huge pages where the system offers them: each fresh page of a large answer
// otherwise costs a page fault of its own, which on some machines is most of the time spent
// writing it.
void reserve_text(std::string& out, std::size_t more);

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
