// libFuzzer target: MarkdownParser::parse on arbitrary bytes. Besides the sanitizers' checks it
// asserts what holds for every input: the body is a suffix of the text, frontmatter and its
// stored form come together, and links and headings lie on lines that exist. The same bytes read
// as YAML: whatever the fast reader of common frontmatter takes, it reads as the library does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "parser/parser.hpp"
#include "parser/simple_yaml.hpp"
#include "support/same_yaml.hpp"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

using tessary::testing::same_yaml;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto note = tessary::parser::MarkdownParser::parse(text, "fuzz");

  check(text.ends_with(note.body));
  check(note.frontmatter.has_value() == note.frontmatter_data.has_value());
  if (!note.frontmatter)
    check(note.body == text);

  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::size_t previous_line = 0;
  for (const auto& link : note.links) {
    check(link.line >= 1 && link.line <= lines && link.line >= previous_line);
    check(link.context.size() <= text.size() + 6);
    previous_line = link.line;
  }
  previous_line = 0;
  for (const auto& heading : note.headings) {
    check(heading.level >= 1 && heading.level <= 6 && !heading.text.empty());
    check(heading.line >= 1 && heading.line <= lines && heading.line > previous_line);
    previous_line = heading.line;
  }

  if (const auto simple = tessary::parser::read_simple_yaml(text)) {
    const auto library = tessary::parser::read_yaml_with_library(text);
    check(library.has_value() && same_yaml(*simple, *library));
  }
  return 0;
}
