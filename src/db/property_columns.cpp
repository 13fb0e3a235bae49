/*
 * Turns a property value into the typed columns it is stored in, and parses date texts into Unix
 * seconds for the date column. `property_columns` always sets the type tag and fills the value
 * column that matches the type. A Date keeps its text and adds its seconds, which stay empty when
 * neither date form parses. `date_unix_seconds` tries a bare calendar date first, then an RFC 3339
 * date-time; both are read with the small `Reader` cursor and checked by `valid_date` before
 * `days_from_civil` converts them.
 */
#include "db/property_columns.hpp"

#include <algorithm>

#include "models/json.hpp"

namespace tessary::db {

namespace {

using models::PropertyValue;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Counts years from March, so a leap day falls at the end of its year: January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Eras are 400 years of 146097 days each; subtracting 399 first makes the division round down
  // for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  // Gives the day of a March-based year at 153 days per five months. For January, the shifted
  // month is 10: (1530 + 2) / 5 = 306.
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Check: 1970-01-01 gives year 1969, era 4, year of era 369, day of year 306 and day of era
  // 135080. Then 4 * 146097 + 135080 = 719468, and subtracting 719468 leaves 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

bool is_leap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `valid_date` checks the month's range first, so the table is only ever indexed with months 1
  // to 12.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

bool valid_date(std::int64_t year, unsigned month, unsigned day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// A cursor over the text that reads digits and literal characters.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  bool done() const { return pos == text.size(); }
  bool literal(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool one_of(std::string_view chars) {
    if (pos < text.size() && chars.find(text[pos]) != std::string_view::npos) {
      ++pos;
      return true;
    }
    return false;
  }
  // Between min and max decimal digits.
  std::optional<std::int64_t> digits(std::size_t min, std::size_t max) {
    std::size_t start = pos;
    std::int64_t value = 0;
    // At most 18 digits enter the sum, which keeps it below 10^18, so the int64 cannot overflow.
    while (pos < text.size() && pos - start < max && text[pos] >= '0' && text[pos] <= '9') {
      if (pos - start < 18) {  // longer runs (a fraction) are only skipped
        value = value * 10 + (text[pos] - '0');
      }
      ++pos;
    }
    // Fewer than `min` digits fails. The cursor has already moved past the digits read, but every
    // caller then gives up on the whole text.
    if (pos - start < min) {
      return std::nullopt;
    }
    return value;
  }
};

// "%Y-%m-%d": a year with an optional sign, a month and a day of one or two digits each.
std::optional<std::int64_t> calendar_date_seconds(std::string_view text) {
  Reader r{text};
  bool negative = false;
  if (r.literal('-')) {
    negative = true;
  } else {
    r.literal('+');
  }
  // Takes up to nine digits. Example: "+2024-2-29" is 2024-02-29, which passes as a leap day.
  auto year = r.digits(1, 9);
  if (!year || !r.literal('-')) {
    return std::nullopt;
  }
  auto month = r.digits(1, 2);
  if (!month || !r.literal('-')) {
    return std::nullopt;
  }
  auto day = r.digits(1, 2);
  if (!day || !r.done()) {
    return std::nullopt;
  }
  std::int64_t y = negative ? -*year : *year;
  auto m = static_cast<unsigned>(*month);
  auto d = static_cast<unsigned>(*day);
  if (!valid_date(y, m, d)) {
    return std::nullopt;
  }
  return days_from_civil(y, m, d) * 86400;
}

// RFC 3339 date-time: YYYY-MM-DD, 'T' (or 't' or a blank), hh:mm:ss, an optional fraction,
// then 'Z' or an offset +hh:mm / -hh:mm. The fraction is dropped.
std::optional<std::int64_t> rfc3339_seconds(std::string_view text) {
  Reader r{text};
  auto year = r.digits(4, 4);
  if (!year || !r.literal('-')) {
    return std::nullopt;
  }
  auto month = r.digits(2, 2);
  if (!month || !r.literal('-')) {
    return std::nullopt;
  }
  auto day = r.digits(2, 2);
  if (!day || !r.one_of("Tt ")) {
    return std::nullopt;
  }
  auto hour = r.digits(2, 2);
  if (!hour || !r.literal(':')) {
    return std::nullopt;
  }
  auto minute = r.digits(2, 2);
  if (!minute || !r.literal(':')) {
    return std::nullopt;
  }
  auto second = r.digits(2, 2);
  if (!second) {
    return std::nullopt;
  }
  // A dot must be followed by at least one digit. Any number of digits is consumed, and their
  // value is discarded.
  if (r.literal('.') && !r.digits(1, std::string_view::npos)) {
    return std::nullopt;
  }
  std::int64_t offset = 0;
  if (!r.one_of("Zz")) {
    bool negative = r.literal('-');
    if (!negative && !r.literal('+')) {
      return std::nullopt;
    }
    auto offset_hour = r.digits(2, 2);
    if (!offset_hour || !r.literal(':')) {
      return std::nullopt;
    }
    auto offset_minute = r.digits(2, 2);
    if (!offset_minute || *offset_hour > 23 || *offset_minute > 59) {
      return std::nullopt;
    }
    // Example: 12:00:00+02:00 has an offset of 7200, and subtracting it below gives 10:00 UTC.
    offset = (*offset_hour * 3600 + *offset_minute * 60) * (negative ? -1 : 1);
  }
  auto m = static_cast<unsigned>(*month);
  auto d = static_cast<unsigned>(*day);
  // A leap second (60) counts as the last second of its minute.
  if (!r.done() || !valid_date(*year, m, d) || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::int64_t seconds_of_day = *hour * 3600 + *minute * 60 + std::min<std::int64_t>(*second, 59);
  return days_from_civil(*year, m, d) * 86400 + seconds_of_day - offset;
}

std::string tagged_array_json(const PropertyValue::Array& items) {
  models::Json array = models::Json::array();
  for (const PropertyValue& item : items) {
    array.push_back(models::to_json(item));
  }
  return models::dump(array);
}

}  // namespace

std::optional<std::int64_t> date_unix_seconds(std::string_view text) {
  // A text with a time fails the calendar form at its `done` check and falls through to RFC 3339.
  if (auto seconds = calendar_date_seconds(text)) {
    return seconds;
  }
  return rfc3339_seconds(text);
}

PropertyColumns property_columns(const PropertyValue& value) {
  PropertyColumns columns;
  columns.value_type = std::string(models::type_tag(value.type()));
  // Only the column that matches the type is assigned; the others keep their default-constructed
  // values.
  switch (value.type()) {
    case PropertyValue::Type::String:
    case PropertyValue::Type::Link:
      columns.value_text = value.text();
      break;
    case PropertyValue::Type::Number:
      columns.value_number = value.as_number();
      break;
    case PropertyValue::Type::Boolean:
      columns.value_boolean = value.as_boolean() ? 1 : 0;
      break;
    case PropertyValue::Type::Date:
      columns.value_text = value.text();
      // The text is kept even when it parses as no date; `value_date` is then empty.
      columns.value_date = date_unix_seconds(value.text());
      break;
    case PropertyValue::Type::Array:
      // Each item goes through `models::to_json`, so the stored array holds exactly what that
      // function emits for each item.
      columns.value_text = tagged_array_json(value.items());
      break;
    case PropertyValue::Type::Object:
      columns.value_text = models::dump(models::to_json(value.members()));
      break;
  }
  return columns;
}

}  // namespace tessary::db
