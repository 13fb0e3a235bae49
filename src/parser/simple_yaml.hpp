// read_simple_yaml: a reader of the plain shapes most frontmatter takes, which gives exactly the
// value tree that the general YAML reader (`read_yaml_with_library`, parser_yaml.hpp) gives for
// them, at a small part of its cost.
//
// It takes a block mapping at the left margin whose keys are plain words and whose values are
// empty, a plain scalar, a quoted scalar without escapes, a flow sequence of such scalars, a
// block sequence of them indented below the key, or a mapping of the same kind indented below
// the key. Anything else (comments, tabs, carriage returns, anchors, tags, document markers,
// multi-line or escaped scalars, repeated keys, unusual characters, deep nesting) it leaves to
// the general reader by answering none: it never refuses a text as YAML itself.
//
// A pure function: safe to call from any number of threads at once; linear in the text.
#pragma once

#include <optional>
#include <string_view>

#include "parser/parser_yaml.hpp"

namespace tessary::parser {

std::optional<YamlValue> read_simple_yaml(std::string_view text);

}  // namespace tessary::parser
