// Whether two YAML readings are the same, for tests and fuzz targets that set the fast
// frontmatter reader beside the general one: YamlValue's == holds NaN unequal to itself, and
// here two NaNs are the same reading.
#pragma once

#include <cmath>
#include <cstddef>

#include "parser/parser_yaml.hpp"

namespace tessary::testing {

inline bool same_yaml(const parser::YamlValue& a, const parser::YamlValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.integer != b.integer || a.text != b.text ||
      a.items.size() != b.items.size() || a.entries.size() != b.entries.size()) {
    return false;
  }
  if (a.floating != b.floating && !(std::isnan(a.floating) && std::isnan(b.floating)))
    return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!same_yaml(a.items[i], b.items[i]))
      return false;
  }
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    if (!same_yaml(a.entries[i].key, b.entries[i].key) ||
        !same_yaml(a.entries[i].value, b.entries[i].value)) {
      return false;
    }
  }
  return true;
}

}  // namespace tessary::testing
