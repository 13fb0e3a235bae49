// YamlValue: the value tree a note's frontmatter reads into, and read_yaml, its reader.
//
// A YamlValue is a plain value that owns its contents; copies are deep. read_yaml is a pure
// function, safe to call from any number of threads at once. Plain scalars are resolved by the
// YAML 1.2 core schema (null, booleans, integers, floats, everything else text), so an unquoted
// date or the words yes and no stay texts. Tags other than the core schema's own are kept as
// Tagged values around the value they carry. Mappings keep their entries in document order,
// repeated keys included.
//
// The reader refuses, as an error value, text that is not YAML, text nested deeper than
// kMaxYamlDepth, and documents whose aliases would expand beyond a budget proportional to the
// input (so a billion-laughs document costs neither memory nor time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace tessary::parser {

struct YamlEntry;

struct YamlValue {
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Float, Text, Sequence, Mapping, Tagged };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  double floating = 0.0;
  // Text: the scalar. Tagged: the tag, as written after expansion ("!custom"). Float that is
  // not finite: the scalar as written (".inf", "-.Inf", "1e999"), which JSON can carry.
  std::string text;
  // Sequence: the elements. Tagged: exactly one element, the tagged value.
  std::vector<YamlValue> items;
  // Mapping: the entries in document order.
  std::vector<YamlEntry> entries;

  static YamlValue null();
  static YamlValue from_bool(bool value);
  static YamlValue from_int(std::int64_t value);
  static YamlValue from_float(double value);
  static YamlValue from_text(std::string value);
  static YamlValue sequence(std::vector<YamlValue> items);
  static YamlValue mapping(std::vector<YamlEntry> entries);
  static YamlValue tagged(std::string tag, YamlValue value);

  // This value with every tag around it removed (the value itself when it has none).
  const YamlValue& untagged() const;
  // The untagged value is a text.
  bool is_text() const { return untagged().kind == Kind::Text; }

  bool operator==(const YamlValue& other) const;
};

struct YamlEntry {
  YamlValue key;
  YamlValue value;

  bool operator==(const YamlEntry& other) const;
};

// Nesting deeper than this (collections and tags inside each other) is refused.
inline constexpr int kMaxYamlDepth = 128;

// Reads the first YAML document of the text. An empty document reads as null. The common
// shapes of frontmatter take a fast path (simple_yaml.hpp) with the same answer.
tl::expected<YamlValue, std::string> read_yaml(std::string_view text);
// read_yaml with every text through the general reader (yaml-cpp).
tl::expected<YamlValue, std::string> read_yaml_with_library(std::string_view text);

// The core schema's value of a plain scalar, as the general reader resolves it: null, boolean,
// integer, float (one that is not finite keeps its text) or text.
YamlValue plain_scalar_value(const std::string& scalar);

}  // namespace tessary::parser
