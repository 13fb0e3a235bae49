// libFuzzer target: the JSON readers of property values and frontmatter on arbitrary bytes.
// Besides the sanitizers' checks it asserts that whatever a reader accepts, its written form
// reads back to the same written form (the stored JSON of a property always loads again).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/json.hpp"
#include "models/property.hpp"
#include "support/property_json.hpp"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

// Written form, read back, written again: the two texts agree.
template <typename Read, typename Value>
void check_stable(Read read, const Value& value) {
  const std::string written = tessary::models::dump(tessary::models::to_json(value));
  auto again = read(written);
  check(again.has_value());
  check(tessary::models::dump(tessary::models::to_json(*again)) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace models = tessary::models;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto value = tessary::testing::property_value_from_json(text))
    check_stable(tessary::testing::property_value_from_json, *value);
  if (auto frontmatter = models::frontmatter_from_json(text))
    check_stable(models::frontmatter_from_json, *frontmatter);
  if (auto items = models::property_array_from_json(text))
    check_stable(tessary::testing::property_value_from_json, models::PropertyValue::array(*items));
  if (auto members = models::property_object_from_json(text))
    check_stable(tessary::testing::property_value_from_json,
                 models::PropertyValue::object(*members));
  return 0;
}
