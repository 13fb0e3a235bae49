// How one frontmatter property is spread over the typed columns of `note_properties`, and
// how a date property's text becomes Unix seconds. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/property.hpp"

namespace tessary::db {

// The stored form of one property value; every absent column is NULL.
struct PropertyColumns {
  std::optional<std::string> value_text;
  std::optional<double> value_number;
  std::optional<std::int32_t> value_boolean;
  std::optional<std::int64_t> value_date;
  std::string value_type;
};

PropertyColumns property_columns(const models::PropertyValue& value);

// Unix seconds of a date text: a calendar date "%Y-%m-%d" gives the start of that day in UTC;
// otherwise an RFC 3339 date and time with an offset gives that instant; anything else none.
std::optional<std::int64_t> date_unix_seconds(std::string_view text);

}  // namespace tessary::db
