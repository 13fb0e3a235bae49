// MarkdownParser: reads one note's text into what the vault layer needs from it (frontmatter,
// wiki links with line numbers and context, headings, body, word count, title).
//
// The parser holds no state: every operation is a pure function of its arguments and may run on
// any number of threads at once. It recognises a leading frontmatter block, wiki links, headings
// and fenced code blocks; there is no further markdown grammar behind them, so a link inside a
// code block or inside the frontmatter is a link like any other, while a heading is one only
// outside both. It never fails: frontmatter that cannot be read is treated as absent. It is
// memory-safe on any bytes and runs in time linear in the text.
//
// Lines: the text is split at each line feed; a carriage return just before a line feed belongs
// to the line break; a final line without a line feed is a line; the empty text has no lines.
// Line numbers start at 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/property.hpp"
#include "parser/parser_yaml.hpp"

namespace tessary::parser {

struct ExtractedLink {
  // What stands between "[[" and the first '|' or "]]", trimmed; may be empty.
  std::string target;
  // Up to 50 characters of the line on each side of the link's first '[', with "..." where the
  // line goes on.
  std::string context;
  // What stands after the first '|', trimmed; absent when there is no '|'.
  std::optional<std::string> alias;
  std::size_t line = 0;

  bool operator==(const ExtractedLink&) const = default;
};

// A link target read as a note and a place in it: "Note#Heading", "Note#^block" and "Note^block"
// name the note before the first '#' or '^' (trimmed), and the section after it stays with the
// link. `note` is empty for a link into the note that holds it ("#Heading").
struct LinkTarget {
  std::string_view note;
  std::string_view section;  // after the '#' or '^'; empty without one
  bool has_section = false;
};
LinkTarget split_link_target(std::string_view target);

struct Heading {
  std::string text;  // trimmed, never empty
  std::size_t line = 0;
  std::uint8_t level = 0;  // 1 to 6

  bool operator==(const Heading&) const = default;
};

struct Frontmatter {
  std::vector<std::string> tags;
  std::vector<std::string> aliases;
  std::optional<std::string> note_type;
  // Every key other than tags, domains, aliases, type and note_type, with its value as read.
  std::map<std::string, YamlValue> extra;

  bool operator==(const Frontmatter&) const = default;

  // The stored form: the known keys as "type", "tags" and "aliases" properties, then every other
  // key that has a value.
  models::FrontmatterData to_frontmatter_data(std::string_view raw) const;
  // A YAML value as a typed property; null gives none.
  static std::optional<models::PropertyValue> yaml_to_property_value(const YamlValue& value);
};

// The frontmatter block split off a note.
struct FrontmatterSplit {
  std::string raw;  // the block's text between the fence lines; empty without a block
  std::optional<Frontmatter> frontmatter;
  std::string body;  // after the block, leading white space removed; the whole text without one

  bool operator==(const FrontmatterSplit&) const = default;
};

struct ParsedNote {
  std::string title;
  std::vector<ExtractedLink> links;  // of the whole text, frontmatter included
  std::vector<Heading> headings;     // outside the frontmatter and fenced code blocks
  std::string body;
  std::optional<Frontmatter> frontmatter;
  std::optional<models::FrontmatterData> frontmatter_data;  // present exactly with frontmatter
  std::size_t word_count = 0;                               // words of the body
};

class MarkdownParser {
 public:
  // Raised whenever a change of these rules can give a stored note another title, headings or
  // fields from the same text: notes parsed under an older version are parsed again.
  static constexpr int kRulesVersion = 1;

  // The title is the frontmatter's "title" text, else the first heading when it has level 1,
  // else the fallback title.
  static ParsedNote parse(std::string_view text, std::string_view fallback_title);
  static FrontmatterSplit parse_frontmatter_with_raw(std::string_view text);
  static std::vector<ExtractedLink> extract_links(std::string_view text);
  // A heading is a line whose first characters after any white space are one to six '#'
  // followed by white space or the line's end, with words after them; lines inside the
  // frontmatter block (when it reads as YAML) and inside fenced code blocks are none.
  static std::vector<Heading> extract_headings(std::string_view text);
  // A text as a one-element list; a sequence as its text elements; anything else as nothing.
  static std::vector<std::string> yaml_to_string_vec(const YamlValue& value);
};

}  // namespace tessary::parser
