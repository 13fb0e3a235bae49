// Frontmatter and typed property values: FrontmatterData, PropertyValue, NoteProperty.
//
// Plain values: each owns its contents, copies are deep, no thread-safety concerns.
// JSON readers accept both the object form {"type","value"} and the array form
// ["type", value] of a PropertyValue at every level of nesting; they report failure
// as an error text and never throw.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

#include "models/json.hpp"

namespace tessary::models {

struct PropertyValue;
// Maps of properties are keyed by name; the order is not part of the format.
using PropertyMap = std::map<std::string, PropertyValue>;

struct PropertyValue {
  enum class Type : std::uint8_t { String, Number, Boolean, Date, Array, Link, Object };
  using Array = std::vector<PropertyValue>;
  using Object = PropertyMap;

  static PropertyValue string(std::string text);
  static PropertyValue number(double value);
  static PropertyValue boolean(bool value);
  static PropertyValue date(std::string text);
  static PropertyValue array(Array items);
  static PropertyValue link(std::string target);
  static PropertyValue object(Object members);

  Type type() const { return type_; }
  // The text of a String, Date or Link value.
  const std::string& text() const { return std::get<std::string>(value_); }
  double as_number() const { return std::get<double>(value_); }
  bool as_boolean() const { return std::get<bool>(value_); }
  const Array& items() const { return std::get<Array>(value_); }
  const Object& members() const { return std::get<Object>(value_); }

  bool operator==(const PropertyValue& other) const;

 private:
  PropertyValue(Type type, std::variant<std::string, double, bool, Array, Object> value)
      : type_(type), value_(std::move(value)) {}

  Type type_;
  std::variant<std::string, double, bool, Array, Object> value_;
};

// The tag text of a type ("string", "number", ...).
std::string_view type_tag(PropertyValue::Type type);
std::optional<PropertyValue::Type> type_from_tag(std::string_view tag);

struct FrontmatterData {
  std::string raw;
  PropertyMap properties;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;

  bool operator==(const FrontmatterData&) const = default;
};

struct NoteProperty {
  std::string note_id;
  std::string key;
  std::optional<std::string> value_text;
  std::optional<double> value_number;
  std::optional<std::int32_t> value_boolean;
  std::optional<std::int64_t> value_date;
  std::string value_type;

  bool operator==(const NoteProperty&) const = default;

  // Turns a stored row back into a typed value; unreadable stored JSON gives an empty value.
  PropertyValue to_property_value() const;
};

Json to_json(const PropertyValue& value);
Json to_json(const PropertyMap& properties);
Json to_json(const FrontmatterData& data);
Json to_json(const NoteProperty& property);

// Readers over JSON text. A duplicated "type" or "value" member is refused, which a parsed
// nlohmann value could no longer show, so these read the text themselves.
tl::expected<FrontmatterData, std::string> frontmatter_from_json(std::string_view text);
// A JSON array of PropertyValues, or a JSON object of them (the stored forms of "array"
// and "object" properties).
tl::expected<PropertyValue::Array, std::string> property_array_from_json(std::string_view text);
tl::expected<PropertyValue::Object, std::string> property_object_from_json(std::string_view text);

}  // namespace tessary::models
