// RawJson: a JSON tree that keeps every object member, duplicates included, in document
// order. The record readers need to see a duplicated member, which a parsed nlohmann
// value has already merged away. Nesting is bounded so that hostile input can neither
// exhaust the stack nor make destruction recurse without end.
#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace tessary::models {

struct RawJson {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  // An array's elements, or an object's member values; keys[i] names items[i] in an object.
  // (Two vectors because a pair cannot hold the still incomplete RawJson.)
  std::vector<RawJson> items;
  std::vector<std::string> keys;

  // Fails with the reader's message on malformed JSON or nesting deeper than kMaxDepth.
  static tl::expected<RawJson, std::string> parse(std::string_view text);
  static constexpr int kMaxDepth = 256;
};

// "a string", "an array", ... for error texts.
std::string_view describe(RawJson::Kind kind);

}  // namespace tessary::models
