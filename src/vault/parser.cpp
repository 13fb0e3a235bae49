/*
 * Turns a note's text into a ParsedNote. A YAML block between '---' lines at the very top is split
 * off and read, and its keys are sorted into tags, aliases, type and the rest. Wikilinks and
 * headings are collected line by line from the whole text, while words are counted in the body
 * alone. The title comes from a text 'title' key, else a first heading of level one, else the
 * caller's fallback. to_frontmatter_data later turns the frontmatter into typed properties,
 * converting each remaining YAML value recursively. The only shared state is the two compiled
 * patterns, and extract_links also serves alone when only links are wanted.
 */
#include "vault/parser.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "models/unicode.hpp"

namespace tessary::vault {

using models::PropertyValue;
namespace unicode = models::unicode;

namespace {

// RE2's \s is ASCII only; the Unicode White_Space class written out.
#define TESSARY_WHITE_SPACE \
  R"([\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])"

// Group 1 is the YAML up to the first later '\n---', taken lazily. The white-space run after the
// opening dashes may also take line feeds, and the group lies between two line feeds, so an empty
// block must be written '---\n\n---' while '---\n---' does not match. The closing dashes need not
// end their line.
constexpr const char* kFrontmatterPattern = "^---" TESSARY_WHITE_SPACE R"(*\n((?s:.)*?)\n---)";
// Group 1 is the target, with no ']' or '|'. Group 2 is the optional alias after the first '|' and
// may itself hold '|', so '[[a|b|c]]' gives target 'a' and alias 'b|c'. A link cannot span lines
// because each line is matched on its own.
constexpr const char* kWikilinkPattern = R"(\[\[([^\]|]+)(?:\|([^\]]+))?\]\])";

#undef TESSARY_WHITE_SPACE

// Characters of context kept on each side of a link's first '['.
constexpr std::size_t kContextChars = 50;

// A word that begins with one of these is markup rather than prose and is not counted.
constexpr std::string_view kUncountedStarts = "!#*>[_`-";

// Built on first use: a static local is initialised once, and a thread that arrives while
// another builds it waits. A built-in pattern that does not build is a programming error: the
// work that meets it ends with an exception.
const RE2& checked(const RE2& regex) {
  if (!regex.ok()) {
    std::cerr << "built-in pattern does not compile: " << regex.pattern() << ": " << regex.error()
              << '\n';
    throw std::logic_error("built-in pattern does not compile");
  }
  return regex;
}

const RE2& frontmatter_regex() {
  static const RE2 regex(kFrontmatterPattern);
  return checked(regex);
}

const RE2& wikilink_regex() {
  static const RE2 regex(kWikilinkPattern);
  return checked(regex);
}

// Decodes the scalar value at text[pos] and advances past it, with a fast path for ASCII.
char32_t next_char(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte;
  }
  return unicode::next_code_point(text, pos);
}

bool is_white_space(char32_t c) {
  if (c < 0x80)
    return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_char(text, next)))
      break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim(std::string_view text) {
  text = trim_start(text);
  // end stays just past the last non-white character seen, so for 'ab \t' it is 2. A text that is
  // all white space is already empty after trim_start and stays empty.
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_white_space(next_char(text, pos)))
      end = pos;
  }
  return text.substr(0, end);
}

// Calls visit(line, number) for each line as described in the header.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    const std::size_t end =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
              : text.size();
    std::size_t line_end = end;
    // Only a line ended by '\n' loses a final '\r'; the last line of a text without a closing line
    // feed keeps it. Lines are numbered from 1, an empty line between two line feeds is still
    // visited, and a final line feed adds no empty line after it.
    if (found && line_end > start && text[line_end - 1] == '\r')
      --line_end;
    visit(text.substr(start, line_end - start), ++number);
    start = end + 1;
  }
}

// Character positions of one line, computed only when a link needs them.
class LineChars {
 public:
  // For an ASCII line, byte offsets serve directly as character indices. For any other line,
  // starts_ holds the byte where each character begins, so index_of is a binary search and byte_of
  // a lookup.
  explicit LineChars(std::string_view line) : line_(line) {
    ascii_ = std::all_of(line.begin(), line.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii_) {
      for (std::size_t pos = 0; pos < line.size();) {
        starts_.push_back(pos);
        next_char(line, pos);
      }
    }
  }

  std::size_t count() const { return ascii_ ? line_.size() : starts_.size(); }

  // REQUIRES: byte is the start of a character of the line.
  std::size_t index_of(std::size_t byte) const {
    if (ascii_)
      return byte;
    return static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), byte) -
                                    starts_.begin());
  }

  // Byte offset of character index (count() gives the end of the line).
  std::size_t byte_of(std::size_t index) const {
    // An index at or past the last character maps to the end of the line.
    if (ascii_ || index >= starts_.size())
      return std::min(index, line_.size());
    return starts_[index];
  }

 private:
  std::string_view line_;
  bool ascii_ = true;
  std::vector<std::size_t> starts_;
};

std::string link_context(std::string_view line, const LineChars& chars, std::size_t match_start) {
  // The window spans kContextChars characters on each side of the link's first '[', counted in
  // characters so a multibyte character is never cut, and '...' marks a side where the line goes
  // on. Example: with a link at 70 in a 120-character ASCII line, from is 20 and to is 120, giving
  // '...' plus characters 20 to 119 and no trailing mark.
  const std::size_t w = chars.index_of(match_start);
  const std::size_t n = chars.count();
  const std::size_t from = w > kContextChars ? w - kContextChars : 0;
  const std::size_t to = std::min(n, w + kContextChars);
  const std::size_t from_byte = chars.byte_of(from);
  const std::size_t to_byte = to == n ? line.size() : chars.byte_of(to);
  std::string context;
  if (w > kContextChars)
    context += "...";
  context.append(line.substr(from_byte, to_byte - from_byte));
  if (w + kContextChars < n)
    context += "...";
  return context;
}

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_white_space(next_char(text, next))) {
      pos = next;
      continue;
    }
    // Only the word's first byte is checked, so '- item' counts one word, '#tag' none and 'x-y'
    // one. The lead byte of a multibyte character never matches the list.
    if (kUncountedStarts.find(text[pos]) == std::string_view::npos)
      ++words;
    pos = next;
    while (pos < text.size()) {
      next = pos;
      if (is_white_space(next_char(text, next)))
        break;
      pos = next;
    }
  }
  return words;
}

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYY-MM-DD naming a day of the proleptic Gregorian calendar.
bool is_calendar_date(std::string_view s) {
  // The text must be exactly ten bytes with dashes at 4 and 7 and digits elsewhere, and the day
  // must exist in that month. '2024-02-29' passes, while '2023-02-29' and '2024-13-01' fail. Year
  // 0000 is accepted and counts as leap.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-')
    return false;
  int parts[3] = {0, 0, 0};
  const std::pair<std::size_t, std::size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = spans[i].first; k < spans[i].first + spans[i].second; ++k) {
      if (s[k] < '0' || s[k] > '9')
        return false;
      parts[i] = parts[i] * 10 + (s[k] - '0');
    }
  }
  const int year = parts[0];
  const int month = parts[1];
  const int day = parts[2];
  if (month < 1 || month > 12 || day < 1)
    return false;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int last = kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
  return day <= last;
}

PropertyValue text_property(const std::string& text) {
  // The date test comes first, so '2024-01-05' becomes a date. Text wrapped in '[[' and ']]'
  // becomes a link with every leading '[[' and trailing ']]' removed, so '[[[[Note]]]]' gives
  // 'Note' and '[[]]' gives an empty link. Anything else stays a string.
  if (is_calendar_date(text))
    return PropertyValue::date(text);
  if (text.size() < 2)
    return PropertyValue::string(text);
  std::string_view s = text;
  if (s.starts_with("[[") && s.ends_with("]]")) {
    while (s.starts_with("[["))
      s.remove_prefix(2);
    while (s.ends_with("]]"))
      s.remove_suffix(2);
    return PropertyValue::link(std::string(s));
  }
  return PropertyValue::string(text);
}

std::vector<PropertyValue> string_values(const std::vector<std::string>& texts) {
  std::vector<PropertyValue> values;
  values.reserve(texts.size());
  for (const auto& text : texts)
    values.push_back(PropertyValue::string(text));
  return values;
}

Frontmatter frontmatter_of(const YamlValue& root) {
  Frontmatter frontmatter;
  // A root that is not a mapping, such as a scalar or a list, gives an empty Frontmatter.
  if (root.kind != YamlValue::Kind::Mapping)
    return frontmatter;
  for (const YamlEntry& entry : root.entries) {
    // A key that is not text is filed under the empty key in extra. Repeated keys keep the last
    // value: 'tags' and 'domains' each replace tags, and a later non-text 'type' clears note_type.
    const std::string key = entry.key.is_text() ? entry.key.untagged().text : std::string();
    if (key == "tags" || key == "domains") {
      frontmatter.tags = MarkdownParser::yaml_to_string_vec(entry.value);
    } else if (key == "aliases") {
      frontmatter.aliases = MarkdownParser::yaml_to_string_vec(entry.value);
    } else if (key == "type" || key == "note_type") {
      frontmatter.note_type = entry.value.is_text()
                                  ? std::optional<std::string>(entry.value.untagged().text)
                                  : std::nullopt;
    } else {
      frontmatter.extra.insert_or_assign(key, entry.value);
    }
  }
  return frontmatter;
}

}  // namespace

models::FrontmatterData Frontmatter::to_frontmatter_data(std::string_view raw) const {
  models::FrontmatterData data;
  data.raw = std::string(raw);
  data.tags = tags;
  data.aliases = aliases;
  // The type property is always a string, even when it reads as a date, and values given under
  // 'domains' appear under 'tags'.
  if (note_type)
    data.properties.insert_or_assign("type", PropertyValue::string(*note_type));
  if (!tags.empty())
    data.properties.insert_or_assign("tags", PropertyValue::array(string_values(tags)));
  if (!aliases.empty()) {
    data.properties.insert_or_assign("aliases", PropertyValue::array(string_values(aliases)));
  }
  // frontmatter_of routed every type, note_type, tags, domains and aliases key elsewhere, so no
  // key of extra can overwrite the typed properties. An extra value that converts to nothing, such
  // as a null, is left out entirely.
  for (const auto& [key, value] : extra) {
    if (auto property = yaml_to_property_value(value)) {
      data.properties.insert_or_assign(key, std::move(*property));
    }
  }
  return data;
}

std::optional<PropertyValue> Frontmatter::yaml_to_property_value(const YamlValue& value) {
  // A null, or a value still tagged after untagged(), gives none. It is then dropped from the list
  // or mapping that holds it, so [1, ~, 2] becomes [1, 2].
  const YamlValue& v = value.untagged();
  switch (v.kind) {
    case YamlValue::Kind::Null:
    case YamlValue::Kind::Tagged:
      return std::nullopt;
    case YamlValue::Kind::Boolean:
      return PropertyValue::boolean(v.boolean);
    case YamlValue::Kind::Integer:
      // Converting to double keeps integers exact only up to 2^53 in magnitude.
      return PropertyValue::number(static_cast<double>(v.integer));
    case YamlValue::Kind::Float:
      return PropertyValue::number(v.floating);
    case YamlValue::Kind::Text:
      return text_property(v.text);
    case YamlValue::Kind::Sequence: {
      PropertyValue::Array items;
      for (const YamlValue& item : v.items) {
        if (auto property = yaml_to_property_value(item))
          items.push_back(std::move(*property));
      }
      return PropertyValue::array(std::move(items));
    }
    case YamlValue::Kind::Mapping: {
      PropertyValue::Object members;
      for (const YamlEntry& entry : v.entries) {
        // Members with non-text keys are skipped, and repeated keys keep the last value.
        if (!entry.key.is_text())
          continue;
        if (auto property = yaml_to_property_value(entry.value)) {
          members.insert_or_assign(entry.key.untagged().text, std::move(*property));
        }
      }
      return PropertyValue::object(std::move(members));
    }
  }
  // This is reached only for a kind the switch does not list.
  return std::nullopt;
}

ParsedNote MarkdownParser::parse(std::string_view text, std::string_view fallback_title) {
  FrontmatterSplit split = parse_frontmatter_with_raw(text);
  ParsedNote note;
  // Links and headings come from the whole text, frontmatter lines included, so their line numbers
  // count from the file's first line. Only the word count uses the body.
  note.links = extract_links(text);
  note.headings = extract_headings(text);
  note.word_count = count_words(split.body);

  std::optional<std::string> title;
  if (split.frontmatter) {
    const auto found = split.frontmatter->extra.find("title");
    if (found != split.frontmatter->extra.end() && found->second.is_text()) {
      title = found->second.untagged().text;
    }
  }
  // Only the first heading is considered: if it is level 2, a later level-1 heading is not used.
  if (!title && !note.headings.empty() && note.headings.front().level == 1) {
    title = note.headings.front().text;
  }
  note.title = title ? std::move(*title) : std::string(fallback_title);

  // This must run before split.frontmatter and split.body are moved out below, just as the title
  // was read from extra above.
  if (split.frontmatter)
    note.frontmatter_data = split.frontmatter->to_frontmatter_data(split.raw);
  note.body = std::move(split.body);
  note.frontmatter = std::move(split.frontmatter);
  return note;
}

FrontmatterSplit MarkdownParser::parse_frontmatter_with_raw(std::string_view text) {
  FrontmatterSplit split;
  re2::StringPiece groups[2];
  // The cheap prefix test spares the regex for most notes. Because the match is anchored at byte
  // 0, groups[0].size() is also the offset where the body begins.
  if (!text.starts_with("---") ||
      !frontmatter_regex().Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                                 RE2::ANCHOR_START, groups, 2)) {
    split.body = std::string(text);
    return split;
  }
  const std::string_view raw(groups[1].data(), groups[1].size());
  auto yaml = read_yaml(raw);
  // YAML that fails to read leaves the whole text as the body, with no frontmatter and an empty
  // raw.
  if (!yaml) {
    split.body = std::string(text);
    return split;
  }
  split.raw = std::string(raw);
  // Leading white space after the closing dashes is dropped, blank lines included: '---\ntitle:
  // A\n---\n\nText' gives raw 'title: A' and body 'Text'.
  split.body = std::string(trim_start(text.substr(groups[0].size())));
  split.frontmatter = frontmatter_of(*yaml);
  return split;
}

std::vector<ExtractedLink> MarkdownParser::extract_links(std::string_view text) {
  std::vector<ExtractedLink> links;
  const RE2& regex = wikilink_regex();
  for_each_line(text, [&](std::string_view line, std::size_t number) {
    // A line without '[[' costs one search and never builds a LineChars.
    std::size_t pos = line.find("[[");
    if (pos == std::string_view::npos)
      return;
    const LineChars chars(line);
    const re2::StringPiece piece(line.data(), line.size());
    re2::StringPiece groups[3];
    // After each match the search resumes at the next '[[' past its end. When no valid link
    // follows, Match fails and the scan of the line ends.
    while (pos != std::string_view::npos &&
           regex.Match(piece, pos, line.size(), RE2::UNANCHORED, groups, 3)) {
      const std::size_t start = static_cast<std::size_t>(groups[0].data() - line.data());
      ExtractedLink link;
      // Target and alias are trimmed, so '[[ ]]' gives an empty target. RE2 leaves an unused
      // group's data null, so the alias is set only when group 2 took part.
      link.target = std::string(trim(std::string_view(groups[1].data(), groups[1].size())));
      if (groups[2].data() != nullptr) {
        link.alias = std::string(trim(std::string_view(groups[2].data(), groups[2].size())));
      }
      link.context = link_context(line, chars, start);
      link.line = number;
      links.push_back(std::move(link));
      pos = line.find("[[", start + groups[0].size());
    }
  });
  return links;
}

std::vector<Heading> MarkdownParser::extract_headings(std::string_view text) {
  std::vector<Heading> headings;
  for_each_line(text, [&](std::string_view line, std::size_t number) {
    const std::string_view rest = trim_start(line);
    // The min turns npos, for a line of only '#', into the line's length, and the empty words
    // check then rejects it. Leading white space is allowed and no space is needed after the
    // marks, so '#tag' is a level-1 heading 'tag'. Seven or more marks give no heading.
    const std::size_t run = std::min(rest.find_first_not_of('#'), rest.size());
    if (run == 0 || run > 6)
      return;
    const std::string_view words = trim(rest.substr(run));
    if (words.empty())
      return;
    headings.push_back(Heading{std::string(words), number, static_cast<std::uint8_t>(run)});
  });
  return headings;
}

std::vector<std::string> MarkdownParser::yaml_to_string_vec(const YamlValue& value) {
  std::vector<std::string> texts;
  // A Text value gives one entry, and a sequence gives its text items in order. Any other kind,
  // and any item that is not text, gives nothing.
  if (value.kind == YamlValue::Kind::Text) {
    texts.push_back(value.text);
  } else if (value.kind == YamlValue::Kind::Sequence) {
    for (const YamlValue& item : value.items) {
      if (item.is_text())
        texts.push_back(item.untagged().text);
    }
  }
  return texts;
}

}  // namespace tessary::vault
