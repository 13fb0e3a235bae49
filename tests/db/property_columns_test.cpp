// A date property's Unix seconds and the stored form of each property type.
#include "db/property_columns.hpp"

#include <gtest/gtest.h>

namespace tessary::db {
namespace {

// seconds is nullopt where the text must not be read as a date.
struct DateCase {
  const char* text;
  std::optional<std::int64_t> seconds;
};

class DateSeconds : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateSeconds, ReadsCalendarDatesAndRfc3339) {
  EXPECT_EQ(date_unix_seconds(GetParam().text), GetParam().seconds) << GetParam().text;
}

// A space for T is accepted, as are lowercase t and z. A missing offset, an out-of-range hour or a
// missing seconds field is refused, and so is any surrounding space. 10:00+02:00 is 08:00 UTC, so
// 1709596800 + 28800 = 1709625600. -01:30 gives 11:30 UTC: 1709596800 + 41400 = 1709638200.
// Fraction digits do not round up: .999… still gives 10:00:00.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateSeconds,
    ::testing::Values(
        // Calendar dates: midnight UTC at the start of the day.
        DateCase{"1970-01-01", 0}, DateCase{"2024-03-05", 1709596800},
        DateCase{"2024-3-5", 1709596800}, DateCase{"2024-02-29", 1709164800},
        DateCase{"1969-12-31", -86400}, DateCase{"2023-02-29", std::nullopt},
        DateCase{"2024-13-01", std::nullopt}, DateCase{" 2024-03-05", std::nullopt},
        DateCase{"2024-03-05 ", std::nullopt}, DateCase{"2024/03/05", std::nullopt},
        // RFC 3339 instants with an offset.
        DateCase{"2024-03-05T10:00:00+02:00", 1709625600},
        DateCase{"2024-03-05T10:00:00Z", 1709632800}, DateCase{"2024-03-05t10:00:00z", 1709632800},
        DateCase{"2024-03-05 10:00:00-01:30", 1709638200},
        DateCase{"2024-03-05T10:00:00.999999999999+00:00", 1709632800},
        DateCase{"2024-03-05T10:00:00", std::nullopt},
        DateCase{"2024-03-05T25:00:00Z", std::nullopt}, DateCase{"2024-03-05T10:00Z", std::nullopt},
        // Neither.
        DateCase{"", std::nullopt}, DateCase{"next week", std::nullopt},
        DateCase{"2024", std::nullopt}));

// Only the column of the value's own type is set. A number fills value_number and leaves the text
// empty; false is stored as 0 in value_boolean with no number.
TEST(PropertyColumns, NumberAndBooleanLeaveTheTextColumnEmpty) {
  const auto number = property_columns(models::PropertyValue::number(3));
  EXPECT_EQ(number.value_text, std::nullopt);
  EXPECT_EQ(number.value_number, 3.0);
  EXPECT_EQ(number.value_type, "number");
  const auto boolean = property_columns(models::PropertyValue::boolean(false));
  EXPECT_EQ(boolean.value_boolean, 0);
  EXPECT_EQ(boolean.value_number, std::nullopt);
  EXPECT_EQ(boolean.value_type, "boolean");
}

}  // namespace
}  // namespace tessary::db
