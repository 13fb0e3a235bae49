/*
 * Moves typed property values and frontmatter between memory and JSON. Writing builds Json values
 * through to_json and always uses the object form {"type","value"}. Reading parses the text into a
 * RawJson tree, which keeps every object member in order, repeats included, and then walks it with
 * mutually recursive readers. read_property takes either a two-item array [tag, value] or an
 * object with "type" and "value", and read_tagged checks the value's kind against the tag,
 * recursing into arrays and maps. A read stops at the first failure and returns its message as
 * text. NoteProperty::to_property_value rebuilds a value from a stored row and re-reads stored
 * JSON for array and object types.
 */
#include "models/property.hpp"

#include <array>

#include "models/json.hpp"
#include "models/raw_json.hpp"

namespace tessary::models {

namespace {

// Each tag's index equals its PropertyValue::Type value (String 0 through Object 6), which lets
// type_tag and type_from_tag convert by position.
constexpr std::array<std::string_view, 7> kTags = {"string", "number", "boolean", "date",
                                                   "array",  "link",   "object"};
constexpr std::string_view kPropertyExpectation = "adjacently tagged enum PropertyValue";
constexpr std::string_view kFrontmatterExpectation = "struct FrontmatterData";

using Error = tl::unexpected<std::string>;

// For example, a number where a string is needed gives "invalid type: a number, expected a
// string".
Error invalid_type(const RawJson& json, std::string_view expected) {
  return Error("invalid type: " + std::string(describe(json.kind)) + ", expected " +
               std::string(expected));
}

// This is declared ahead because read_property, read_property_array and read_property_map call one
// another for nested values.
tl::expected<PropertyValue, std::string> read_property(const RawJson& json);

tl::expected<PropertyValue::Array, std::string> read_property_array(const RawJson& json) {
  if (json.kind != RawJson::Kind::Array)
    return invalid_type(json, "a sequence");
  // Items are collected in order, and the first bad item returns its error without any partial
  // array.
  PropertyValue::Array items;
  items.reserve(json.items.size());
  for (const auto& item : json.items) {
    auto value = read_property(item);
    if (!value)
      return Error(value.error());
    items.push_back(std::move(*value));
  }
  return items;
}

tl::expected<PropertyMap, std::string> read_property_map(const RawJson& json) {
  if (json.kind != RawJson::Kind::Object)
    return invalid_type(json, "a map");
  PropertyMap members;
  // keys[i] names items[i], because the parser records each key just before that member's value.
  for (std::size_t i = 0; i < json.items.size(); ++i) {
    auto value = read_property(json.items[i]);
    if (!value)
      return Error(value.error());
    // A property name that repeats keeps its last value. This differs from a repeated "type" or
    // "value" member, which read_property refuses.
    members.insert_or_assign(json.keys[i], std::move(*value));
  }
  return members;
}

tl::expected<PropertyValue, std::string> read_tagged(const RawJson& tag, const RawJson& value) {
  if (tag.kind != RawJson::Kind::String)
    return invalid_type(tag, "variant identifier");
  // The tag must match one of the seven names exactly, with case significant, so "String" falls to
  // the unknown-variant error.
  const auto type = type_from_tag(tag.string);
  if (!type) {
    return Error("unknown variant `" + tag.string +
                 "`, expected one of `string`, `number`, `boolean`, `date`, `array`, `link`, "
                 "`object`");
  }
  const auto want = [&](RawJson::Kind kind,
                        std::string_view expected) -> tl::expected<void, std::string> {
    if (value.kind != kind)
      return invalid_type(value, expected);
    return {};
  };
  switch (*type) {
    case PropertyValue::Type::String:
    case PropertyValue::Type::Date:
    // These three tags share the string check and differ only in which constructor is called
    // afterwards.
    case PropertyValue::Type::Link: {
      if (auto ok = want(RawJson::Kind::String, "a string"); !ok)
        return Error(ok.error());
      if (*type == PropertyValue::Type::String)
        return PropertyValue::string(value.string);
      if (*type == PropertyValue::Type::Date)
        return PropertyValue::date(value.string);
      return PropertyValue::link(value.string);
    }
    case PropertyValue::Type::Number:
      // JSON integers pass this check too, since every number is stored as a double when parsed.
      if (auto ok = want(RawJson::Kind::Number, "f64"); !ok)
        return Error(ok.error());
      return PropertyValue::number(value.number);
    case PropertyValue::Type::Boolean:
      if (auto ok = want(RawJson::Kind::Boolean, "a boolean"); !ok)
        return Error(ok.error());
      return PropertyValue::boolean(value.boolean);
    case PropertyValue::Type::Array:
      // On success, map wraps the read items as an array value; on failure, it passes the
      // element's error through unchanged.
      return read_property_array(value).map(PropertyValue::array);
    case PropertyValue::Type::Object:
      return read_property_map(value).map(PropertyValue::object);
  }
  // Reached only if the type holds a value outside the seven enumerators.
  return Error("unreachable property type");
}

// For example, ["number", 3] and {"type":"number","value":3} both give the number 3. In the object
// form, members other than "type" and "value" are ignored.
tl::expected<PropertyValue, std::string> read_property(const RawJson& json) {
  if (json.kind == RawJson::Kind::Array) {
    if (json.items.size() != 2) {
      return Error("invalid length " + std::to_string(json.items.size()) + ", expected " +
                   std::string(kPropertyExpectation));
    }
    return read_tagged(json.items[0], json.items[1]);
  }
  if (json.kind != RawJson::Kind::Object)
    return invalid_type(json, kPropertyExpectation);
  const RawJson* tag = nullptr;
  const RawJson* value = nullptr;
  for (std::size_t i = 0; i < json.items.size(); ++i) {
    const std::string& name = json.keys[i];
    // slot points at whichever of tag or value the member fills; any other name leaves it null and
    // is skipped.
    const RawJson** slot = name == "type" ? &tag : name == "value" ? &value : nullptr;
    if (slot == nullptr)
      continue;
    if (*slot != nullptr)
      return Error("duplicate field `" + name + "`");
    *slot = &json.items[i];
  }
  if (tag == nullptr)
    return Error("missing field `type`");
  if (value == nullptr)
    return Error("missing field `value`");
  return read_tagged(*tag, *value);
}

tl::expected<std::vector<std::string>, std::string> read_strings(const RawJson& json) {
  if (json.kind != RawJson::Kind::Array)
    return invalid_type(json, "a sequence");
  std::vector<std::string> texts;
  texts.reserve(json.items.size());
  for (const auto& item : json.items) {
    if (item.kind != RawJson::Kind::String)
      return invalid_type(item, "a string");
    texts.push_back(item.string);
  }
  return texts;
}

// Fields are checked in the order raw, properties, aliases, tags, and the first that fails is the
// one reported.
tl::expected<FrontmatterData, std::string> read_frontmatter_fields(const RawJson& raw,
                                                                   const RawJson& properties,
                                                                   const RawJson& aliases,
                                                                   const RawJson& tags) {
  FrontmatterData data;
  if (raw.kind != RawJson::Kind::String)
    return invalid_type(raw, "a string");
  data.raw = raw.string;
  auto map = read_property_map(properties);
  if (!map)
    return Error(map.error());
  data.properties = std::move(*map);
  auto alias_list = read_strings(aliases);
  if (!alias_list)
    return Error(alias_list.error());
  data.aliases = std::move(*alias_list);
  auto tag_list = read_strings(tags);
  if (!tag_list)
    return Error(tag_list.error());
  data.tags = std::move(*tag_list);
  return data;
}

tl::expected<FrontmatterData, std::string> read_frontmatter(const RawJson& json) {
  // The array form lists the four fields by position in the same order as kFields, with no names.
  if (json.kind == RawJson::Kind::Array) {
    if (json.items.size() != 4) {
      return Error("invalid length " + std::to_string(json.items.size()) + ", expected " +
                   std::string(kFrontmatterExpectation) + " with 4 elements");
    }
    return read_frontmatter_fields(json.items[0], json.items[1], json.items[2], json.items[3]);
  }
  if (json.kind != RawJson::Kind::Object)
    return invalid_type(json, kFrontmatterExpectation);
  constexpr std::array<std::string_view, 4> kFields = {"raw", "properties", "aliases", "tags"};
  std::array<const RawJson*, 4> fields{};
  // Unknown keys match no field and are skipped. A known key seen twice is refused.
  for (std::size_t m = 0; m < json.items.size(); ++m) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (json.keys[m] != kFields[i])
        continue;
      if (fields[i] != nullptr)
        return Error("duplicate field `" + json.keys[m] + "`");
      fields[i] = &json.items[m];
    }
  }
  // Missing fields are reported in kFields order; with both aliases and tags absent, the error
  // names `aliases`.
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (fields[i] == nullptr)
      return Error("missing field `" + std::string(kFields[i]) + "`");
  }
  return read_frontmatter_fields(*fields[0], *fields[1], *fields[2], *fields[3]);
}

template <typename T, typename Reader>
tl::expected<T, std::string> read_text(std::string_view text, Reader reader) {
  // A parse failure returns before the reader runs, so readers only ever see a complete tree.
  auto json = RawJson::parse(text);
  if (!json)
    return Error(json.error());
  return reader(*json);
}

}  // namespace

std::string_view type_tag(PropertyValue::Type type) {
  return kTags[static_cast<std::size_t>(type)];
}

// The match is exact and case-sensitive; unknown text gives nullopt.
std::optional<PropertyValue::Type> type_from_tag(std::string_view tag) {
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (tag == kTags[i])
      return static_cast<PropertyValue::Type>(i);
  }
  return std::nullopt;
}

PropertyValue PropertyValue::string(std::string text) {
  return {Type::String, std::move(text)};
}
PropertyValue PropertyValue::number(double value) {
  return {Type::Number, value};
}
PropertyValue PropertyValue::boolean(bool value) {
  return {Type::Boolean, value};
}
PropertyValue PropertyValue::date(std::string text) {
  return {Type::Date, std::move(text)};
}
PropertyValue PropertyValue::array(Array items) {
  return {Type::Array, std::move(items)};
}
PropertyValue PropertyValue::link(std::string target) {
  return {Type::Link, std::move(target)};
}
PropertyValue PropertyValue::object(Object members) {
  return {Type::Object, std::move(members)};
}

// The type must be compared as well as the variant, because String, Date and Link all hold a
// std::string; otherwise a date and a string with the same text would compare equal.
bool PropertyValue::operator==(const PropertyValue& other) const {
  return type_ == other.type_ && value_ == other.value_;
}

PropertyValue NoteProperty::to_property_value() const {
  const std::string text = value_text.value_or("");
  // An unknown value_type falls back to String, and an absent value_text reads as an empty text.
  switch (type_from_tag(value_type).value_or(PropertyValue::Type::String)) {
    case PropertyValue::Type::Number:
      return PropertyValue::number(value_number.value_or(0.0));
    case PropertyValue::Type::Boolean:
      // Only a present, nonzero value_boolean gives true; an absent one gives false.
      return PropertyValue::boolean(value_boolean.has_value() && *value_boolean != 0);
    case PropertyValue::Type::Date:
      // The date is rebuilt from value_text, and value_date is not read here.
      return PropertyValue::date(text);
    case PropertyValue::Type::Link:
      return PropertyValue::link(text);
    case PropertyValue::Type::Array:
      // Absent stored text, or text that fails to read, yields an empty array rather than an
      // error; the object case below works the same way.
      return PropertyValue::array(
          value_text ? property_array_from_json(*value_text).value_or(PropertyValue::Array{})
                     : PropertyValue::Array{});
    case PropertyValue::Type::Object:
      return PropertyValue::object(
          value_text ? property_object_from_json(*value_text).value_or(PropertyValue::Object{})
                     : PropertyValue::Object{});
    case PropertyValue::Type::String:
      break;
  }
  return PropertyValue::string(text);
}

Json to_json(const PropertyValue& value) {
  Json json = Json::object();
  json["type"] = std::string(type_tag(value.type()));
  switch (value.type()) {
    case PropertyValue::Type::String:
    case PropertyValue::Type::Date:
    case PropertyValue::Type::Link:
      json["value"] = value.text();
      break;
    case PropertyValue::Type::Number:
      json["value"] = value.as_number();
      break;
    case PropertyValue::Type::Boolean:
      json["value"] = value.as_boolean();
      break;
    case PropertyValue::Type::Array:
      json["value"] = json_array(value.items());
      break;
    case PropertyValue::Type::Object:
      json["value"] = to_json(value.members());
      break;
  }
  return json;
}

Json to_json(const PropertyMap& properties) {
  Json json = Json::object();
  for (const auto& [name, value] : properties)
    json[name] = to_json(value);
  return json;
}

Json to_json(const FrontmatterData& data) {
  Json json = Json::object();
  json["raw"] = data.raw;
  json["properties"] = to_json(data.properties);
  json["aliases"] = data.aliases;
  json["tags"] = data.tags;
  return json;
}

Json to_json(const NoteProperty& property) {
  Json json = Json::object();
  json["noteId"] = property.note_id;
  json["key"] = property.key;
  json["valueText"] = optional_json(property.value_text);
  json["valueNumber"] = optional_json(property.value_number);
  json["valueBoolean"] = optional_json(property.value_boolean);
  json["valueDate"] = optional_json(property.value_date);
  json["valueType"] = property.value_type;
  return json;
}

tl::expected<FrontmatterData, std::string> frontmatter_from_json(std::string_view text) {
  return read_text<FrontmatterData>(text, read_frontmatter);
}

tl::expected<PropertyValue::Array, std::string> property_array_from_json(std::string_view text) {
  return read_text<PropertyValue::Array>(text, read_property_array);
}

tl::expected<PropertyValue::Object, std::string> property_object_from_json(std::string_view text) {
  return read_text<PropertyValue::Object>(text, read_property_map);
}

}  // namespace tessary::models
