/*
 * Tests the JSON forms of property values, frontmatter and stored property rows. Values are
 * written as an object with "type" then "value". They read back from that object in any key order,
 * or from a two-element [type, value] array, at every nesting level. Malformed, missing or
 * repeated fields are refused with an error text, and frontmatter reads the same way as an object
 * or a [raw, properties, aliases, tags] array. NoteProperty rows turn into values by their stored
 * type text; in JSON they write boolean as an integer and absent fields as null.
 */
#include "models/property.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "models/json.hpp"
#include "support/property_json.hpp"

namespace tessary::models {
namespace {

using PV = PropertyValue;
using tessary::testing::property_value_from_json;

TEST(PropertyJson, WritesTypeThenValue) {
  // Numbers are always written with a fractional part, 3 as 3.0, and a non-finite number as null.
  // Nested arrays and objects repeat the tagged form for each element.
  const std::vector<std::pair<PV, std::string>> cases = {
      {PV::string("a\"b"), R"({"type":"string","value":"a\"b"})"},
      {PV::number(3), R"({"type":"number","value":3.0})"},
      {PV::number(2.5), R"({"type":"number","value":2.5})"},
      {PV::number(INFINITY), R"({"type":"number","value":null})"},
      {PV::boolean(false), R"({"type":"boolean","value":false})"},
      {PV::date("2024-01-02"), R"({"type":"date","value":"2024-01-02"})"},
      {PV::link("Other"), R"({"type":"link","value":"Other"})"},
      {PV::array({PV::string("x"), PV::number(-1)}),
       R"({"type":"array","value":[{"type":"string","value":"x"},{"type":"number","value":-1.0}]})"},
      {PV::object({{"k", PV::boolean(true)}}),
       R"({"type":"object","value":{"k":{"type":"boolean","value":true}}})"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(dump(to_json(value)), expected);
}

TEST(PropertyJson, ReadsBothFormsAtEveryLevel) {
  // Key order is free and unknown keys such as "extra" are ignored. The array form can mix with
  // the object form inside one value.
  const std::vector<std::pair<std::string, PV>> cases = {
      {R"({"type":"string","value":"s"})", PV::string("s")},
      {R"({"value":"s","type":"string"})", PV::string("s")},
      {R"({"extra":1,"type":"link","value":"L"})", PV::link("L")},
      {R"(["number", 3])", PV::number(3)},
      {R"(["boolean", true])", PV::boolean(true)},
      {R"({"type":"array","value":[["date","2020-01-01"],{"type":"number","value":1.5}]})",
       PV::array({PV::date("2020-01-01"), PV::number(1.5)})},
      {R"(["object", {"a": ["array", []], "b": {"value": "x", "type": "string"}}])",
       PV::object({{"a", PV::array({})}, {"b", PV::string("x")}})},
  };
  for (const auto& [text, expected] : cases) {
    const auto read = property_value_from_json(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(*read, expected) << text;
  }
}

TEST(PropertyJson, RefusesMalformedForms) {
  // Refused inputs include arrays of other than two elements, type names that are unknown or
  // differ in case, and missing or repeated keys. Also refused are values of the wrong kind, a
  // null number, a bare string, truncated text and input nested a thousand levels deep.
  const std::vector<std::string> refused = {
      R"(["string"])",
      R"(["string", "a", "b"])",
      R"({"type":"String","value":"a"})",
      R"({"type":"text","value":"a"})",
      R"({"type":"string"})",
      R"({"value":"a"})",
      R"({"type":"string","type":"string","value":"a"})",
      R"({"type":"string","value":"a","value":"b"})",
      R"({"type":"number","value":null})",
      R"({"type":"number","value":"3"})",
      R"({"type":"boolean","value":1})",
      R"({"type":"array","value":[["string"]]})",
      R"({"type":"object","value":[]})",
      R"("string")",
      R"({"type":"string","value":"a")",
      std::string(1000, '[') + std::string(1000, ']'),
  };
  for (const auto& text : refused)
    EXPECT_FALSE(property_value_from_json(text)) << text;
  // The error for a bare number names the enum being read.
  EXPECT_NE(property_value_from_json("3").error().find("adjacently tagged enum PropertyValue"),
            std::string::npos);
}

TEST(FrontmatterJson, RoundTripsAndAcceptsTheArrayForm) {
  const FrontmatterData data{"title: x\ntags: [a]",
                             {{"title", PV::string("x")},
                              {"n", PV::number(3)},
                              {"nested", PV::object({{"l", PV::array({PV::link("T")})}})}},
                             {"alias"},
                             {"a"}};
  // Writing and reading back gives equal data, nested links included.
  const auto read = frontmatter_from_json(dump(to_json(data)));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, data);

  // The array form takes raw text, properties, aliases and tags in that order.
  const auto from_array = frontmatter_from_json(R"(["r", {"k": ["string", "v"]}, [], ["t"]])");
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, (FrontmatterData{"r", {{"k", PV::string("v")}}, {}, {"t"}}));

  const auto reordered =
      frontmatter_from_json(R"({"tags":[],"x":0,"aliases":[],"properties":{},"raw":""})");
  EXPECT_TRUE(reordered);
}

TEST(FrontmatterJson, RefusesMissingDuplicatedOrUnreadableFields) {
  // Refused inputs include a missing tags field, a repeated raw field and a three-element array.
  // An unreadable nested property and fields of the wrong kind are refused too.
  const std::vector<std::string> refused = {
      R"({"raw":"","properties":{},"aliases":[]})",
      R"({"raw":"","raw":"","properties":{},"aliases":[],"tags":[]})",
      R"(["r", {}, []])",
      R"({"raw":"","properties":{"k":{"type":"number","value":null}},"aliases":[],"tags":[]})",
      R"({"raw":1,"properties":{},"aliases":[],"tags":[]})",
      R"({"raw":"","properties":{},"aliases":[1],"tags":[]})",
      "not json",
  };
  for (const auto& text : refused)
    EXPECT_FALSE(frontmatter_from_json(text)) << text;
  // The error for a bare number names the struct being read.
  EXPECT_NE(frontmatter_from_json("1").error().find("struct FrontmatterData"), std::string::npos);
}

TEST(FrontmatterJson, NonFiniteNumberDoesNotReadBack) {
  const FrontmatterData data{"x: .inf", {{"x", PV::number(INFINITY)}}, {}, {}};
  // Infinity writes as null, and a null number is refused on reading, so such frontmatter does not
  // read back.
  EXPECT_FALSE(frontmatter_from_json(dump(to_json(data))));
}

NoteProperty row(std::string type, std::optional<std::string> text = std::nullopt,
                 std::optional<double> number = std::nullopt,
                 std::optional<std::int32_t> boolean = std::nullopt) {
  // Fields in order: note id, key, text, number, boolean, date (always absent here) and the type
  // text.
  return {"n", "k", std::move(text), number, boolean, std::nullopt, std::move(type)};
}

TEST(NotePropertyValue, ConvertsByStoredType) {
  // The type text decides which column is read. A number type ignores the text, and a missing
  // number gives 0.0. Any nonzero boolean such as 5 is true, and a missing one is false. Array and
  // object parse the text as property JSON, and absent, unreadable or wrongly shaped text gives an
  // empty value. An unknown type falls back to a string of the text.
  const std::vector<std::pair<NoteProperty, PV>> cases = {
      {row("string", "s"), PV::string("s")},
      {row("string"), PV::string("")},
      {row("number", "ignored", 4.5), PV::number(4.5)},
      {row("number"), PV::number(0.0)},
      {row("boolean", std::nullopt, std::nullopt, 5), PV::boolean(true)},
      {row("boolean", std::nullopt, std::nullopt, 0), PV::boolean(false)},
      {row("boolean"), PV::boolean(false)},
      {row("date"), PV::date("")},
      {row("date", "2024-03-01"), PV::date("2024-03-01")},
      {row("link", "Target"), PV::link("Target")},
      {row("array", R"([{"type":"string","value":"a"},["string","b"]])"),
       PV::array({PV::string("a"), PV::string("b")})},
      {row("array", "not json"), PV::array({})},
      {row("array"), PV::array({})},
      {row("object", R"({"x":{"type":"number","value":1.0}})"), PV::object({{"x", PV::number(1)}})},
      {row("object", "[]"), PV::object({})},
      {row("mystery", "text", 1.0), PV::string("text")},
  };
  for (const auto& [property, expected] : cases) {
    EXPECT_EQ(property.to_property_value(), expected) << property.value_type;
  }
}

TEST(NotePropertyJson, WritesBooleanAsIntegerAndAbsentAsNull) {
  NoteProperty property = row("boolean", std::nullopt, std::nullopt, 1);
  EXPECT_EQ(dump(to_json(property)),
            R"({"noteId":"n","key":"k","valueText":null,"valueNumber":null,"valueBoolean":1,)"
            R"("valueDate":null,"valueType":"boolean"})");
  // The date column is written as the stored integer, not as text.
  property = {"n", "d", "2024-01-01", std::nullopt, std::nullopt, 1704067200, "date"};
  EXPECT_EQ(dump(to_json(property)),
            R"({"noteId":"n","key":"d","valueText":"2024-01-01","valueNumber":null,)"
            R"("valueBoolean":null,"valueDate":1704067200,"valueType":"date"})");
}

}  // namespace
}  // namespace tessary::models
