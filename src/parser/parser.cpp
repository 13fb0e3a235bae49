#include "parser/parser.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "models/unicode.hpp"

namespace tessary::parser {

using models::PropertyValue;
namespace unicode = models::unicode;

namespace {

// Characters of context kept on each side of a link's first '['.
constexpr std::size_t kContextChars = 50;

// A word that begins with one of these is markup rather than prose and is not counted.
constexpr std::string_view kUncountedStarts = "!#*>[_`-";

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
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_white_space(next_char(text, pos)))
      end = pos;
  }
  return text.substr(0, end);
}

// A frontmatter block at the very start of the text, as the pattern
//   ^---\s*\n((?s:.)*?)\n---      (\s: Unicode white space)
// matches it with leftmost-first preference: the greedy white-space run gives back characters
// only as far as needed, and the block is the shortest text before a "\n---".
struct FrontmatterMatch {
  std::string_view raw;  // group 1
  std::size_t end = 0;   // one past the closing "---"
};

std::optional<FrontmatterMatch> match_frontmatter(std::string_view text) {
  if (!text.starts_with("---"))
    return std::nullopt;
  // The white-space run after the opening hyphens, and the last two line feeds in it.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t last_feed = kNone;
  std::size_t feed_before = kNone;
  std::size_t pos = 3;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(next_char(text, next)))
      break;
    if (text[pos] == '\n') {
      feed_before = last_feed;
      last_feed = pos;
    }
    pos = next;
  }
  if (last_feed == kNone)
    return std::nullopt;
  const std::size_t run_end = pos;
  // The pattern's '.' takes whole characters only, so bytes that are not UTF-8 end a block.
  const std::size_t block = last_feed + 1;
  const std::size_t close = text.find("\n---", block);
  if (close != kNone && unicode::is_valid_utf8(text.substr(block, close - block))) {
    return FrontmatterMatch{text.substr(block, close - block), close + 4};
  }
  // Giving back the last line feed helps only when it closes the block itself, right at the
  // end of the run; the block is then the white space after the line feed before it.
  if (feed_before != kNone && last_feed + 1 == run_end && text.substr(run_end).starts_with("---")) {
    return FrontmatterMatch{text.substr(feed_before + 1, last_feed - feed_before - 1),
                            last_feed + 4};
  }
  return std::nullopt;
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
    if (found && line_end > start && text[line_end - 1] == '\r')
      --line_end;
    visit(text.substr(start, line_end - start), ++number);
    start = end + 1;
  }
}

// Where a wiki link matched in a line: byte offsets of the whole match and of its groups.
struct LinkMatch {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the closing "]]"
  std::string_view target;
  std::optional<std::string_view> alias;
};

// The leftmost-first matches of the wiki-link pattern in one line, left to right, without
// overlap:  "[[" ([^\]|]+) ( "|" ([^\]]+) )? "]]", where neither run holds a further "[[".
// The target run is as long as it can be and ends at the first ']' or '|'; after a '|' the
// alias runs to the first ']'; either way "]]" must follow and the run must hold no "[[", or no
// match starts at that "[[" and the next '[' is tried. So "[[a [[b]]" links to b, as the
// interface reads it.
//
// Runs are ended by the next ']' or '|' (target) and the next ']' (alias) at or after their
// start, and the next "[[" is looked for the same way. Those positions only move forward as the
// candidate start does, so each is searched for once per stretch of the line and the whole line
// costs linear time, even for a line of nothing but '['.
class LinkScanner {
 public:
  explicit LinkScanner(std::string_view line) : line_(line) {}

  std::optional<LinkMatch> next() {
    while (pos_ + 1 < line_.size()) {
      const void* found = std::memchr(line_.data() + pos_, '[', line_.size() - pos_ - 1);
      if (found == nullptr) {
        break;
      }
      const std::size_t open =
          static_cast<std::size_t>(static_cast<const char*>(found) - line_.data());
      if (line_[open + 1] != '[') {
        pos_ = open + 1;
        continue;
      }
      if (auto match = match_at(open)) {
        pos_ = match->end;
        return match;
      }
      pos_ = open + 1;
    }
    pos_ = line_.size();
    return std::nullopt;
  }

 private:
  // The first position at or after `from` holding one of the bytes, or the line's end.
  static std::size_t find_cached(std::string_view line, std::size_t from, std::size_t& cache,
                                 const char* bytes) {
    if (cache == kUnknown || cache < from) {
      const std::size_t at = line.find_first_of(bytes, from);
      cache = at == std::string_view::npos ? line.size() : at;
    }
    return cache;
  }

  // The first "[[" at or after `from`, or the line's end.
  std::size_t next_opening(std::size_t from) {
    if (opening_ == kUnknown || opening_ < from) {
      const std::size_t at = line_.find("[[", from);
      opening_ = at == std::string_view::npos ? line_.size() : at;
    }
    return opening_;
  }

  std::optional<LinkMatch> match_at(std::size_t open) {
    const std::size_t target_begin = open + 2;
    const std::size_t target_end = find_cached(line_, target_begin, bar_or_close_, "]|");
    if (target_end == target_begin || target_end == line_.size() ||
        next_opening(target_begin) < target_end) {
      return std::nullopt;
    }
    LinkMatch match;
    match.start = open;
    match.target = line_.substr(target_begin, target_end - target_begin);
    if (line_[target_end] == '|') {
      const std::size_t alias_begin = target_end + 1;
      const std::size_t alias_end = find_cached(line_, alias_begin, close_, "]");
      if (alias_end == alias_begin || alias_end + 1 >= line_.size() ||
          line_[alias_end + 1] != ']' || next_opening(alias_begin) < alias_end) {
        return std::nullopt;  // without the alias group a '|' cannot be followed by "]]"
      }
      match.alias = line_.substr(alias_begin, alias_end - alias_begin);
      match.end = alias_end + 2;
      return match;
    }
    if (target_end + 1 >= line_.size() || line_[target_end + 1] != ']') {
      return std::nullopt;
    }
    match.end = target_end + 2;
    return match;
  }

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  std::string_view line_;
  std::size_t pos_ = 0;
  std::size_t bar_or_close_ = kUnknown;
  std::size_t close_ = kUnknown;
  std::size_t opening_ = kUnknown;
};

// The context windows of one line's links, taken left to right. Character positions are
// counted once along the line; the starts of the last characters passed are kept in a ring,
// enough to reach back the width of the window.
class ContextWindows {
 public:
  explicit ContextWindows(std::string_view line) : line_(line) {}

  // REQUIRES: `match_start` is not before the previous call's.
  std::string around(std::size_t match_start) {
    while (pos_ < match_start) {
      starts_[count_ % kRing] = pos_;
      ++count_;
      next_char(line_, pos_);
    }
    // count_ characters start before the match: that is the link's character position W.
    const std::size_t w = count_;
    const std::size_t from_byte = w > kContextChars ? starts_[(w - kContextChars) % kRing] : 0;
    std::size_t to_byte = pos_;
    std::size_t after = 0;
    while (after < kContextChars && to_byte < line_.size()) {
      next_char(line_, to_byte);
      ++after;
    }
    std::string context;
    context.reserve(to_byte - from_byte + 6);
    if (w > kContextChars)
      context += "...";
    context.append(line_.substr(from_byte, to_byte - from_byte));
    if (to_byte < line_.size())
      context += "...";
    return context;
  }

 private:
  static constexpr std::size_t kRing = 64;
  static_assert(kRing > kContextChars);

  std::string_view line_;
  std::size_t pos_ = 0;    // start of the first character not yet counted
  std::size_t count_ = 0;  // characters that start before pos_
  std::size_t starts_[kRing] = {};
};

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (is_white_space(next_char(text, next))) {
      pos = next;
      continue;
    }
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
  if (root.kind != YamlValue::Kind::Mapping)
    return frontmatter;
  for (const YamlEntry& entry : root.entries) {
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

// The frontmatter split off the text, and where the block ends (0 without a usable block).
struct SplitWithEnd {
  FrontmatterSplit split;
  std::size_t block_end = 0;
};

SplitWithEnd split_frontmatter(std::string_view text) {
  SplitWithEnd result;
  FrontmatterSplit& split = result.split;
  const auto match = match_frontmatter(text);
  if (!match) {
    split.body = std::string(text);
    return result;
  }
  // In a note with CRLF line breaks the block ends in the carriage return of the line break
  // before the closing "---"; the YAML reader would keep it in the last value.
  std::string_view yaml_text = match->raw;
  if (yaml_text.ends_with('\r'))
    yaml_text.remove_suffix(1);
  auto yaml = read_yaml(yaml_text);
  if (!yaml) {
    split.body = std::string(text);
    return result;
  }
  split.raw = std::string(match->raw);
  split.body = std::string(trim_start(text.substr(match->end)));
  split.frontmatter = frontmatter_of(*yaml);
  result.block_end = match->end;
  return result;
}

// A fence line opens or closes a fenced code block: three or more backticks or tildes after any
// white space. An opening backtick fence's info string holds no backtick; a closing fence is of
// the opening's character, at least as long, with nothing but white space after it.
struct Fence {
  char mark = 0;
  std::size_t length = 0;
};

std::optional<Fence> fence_of(std::string_view rest) {
  if (rest.empty() || (rest[0] != '`' && rest[0] != '~'))
    return std::nullopt;
  const char mark = rest[0];
  const std::size_t length = std::min(rest.find_first_not_of(mark), rest.size());
  if (length < 3)
    return std::nullopt;
  if (mark == '`' && rest.find('`', length) != std::string_view::npos)
    return std::nullopt;
  return Fence{mark, length};
}

bool closes(const Fence& open, std::string_view rest) {
  const std::size_t length = std::min(rest.find_first_not_of(open.mark), rest.size());
  return length >= open.length && trim(rest.substr(length)).empty();
}

// The headings of the lines that start at or after `from`, outside fenced code blocks; a block
// that is never closed runs to the end of the text.
std::vector<Heading> headings_from(std::string_view text, std::size_t from) {
  std::vector<Heading> headings;
  std::optional<Fence> open_fence;
  for_each_line(text, [&](std::string_view line, std::size_t number) {
    if (static_cast<std::size_t>(line.data() - text.data()) < from)
      return;
    const std::string_view rest = trim_start(line);
    if (open_fence) {
      if (closes(*open_fence, rest))
        open_fence.reset();
      return;
    }
    if ((open_fence = fence_of(rest)))
      return;
    const std::size_t run = std::min(rest.find_first_not_of('#'), rest.size());
    if (run == 0 || run > 6)
      return;
    std::size_t after = run;
    if (after < rest.size() && !is_white_space(next_char(rest, after)))
      return;  // "#tag" or "#+BEGIN": no blank after the run
    const std::string_view words = trim(rest.substr(run));
    if (words.empty())
      return;
    headings.push_back(Heading{std::string(words), number, static_cast<std::uint8_t>(run)});
  });
  return headings;
}

}  // namespace

LinkTarget split_link_target(std::string_view target) {
  const std::size_t mark = target.find_first_of("#^");
  if (mark == std::string_view::npos)
    return LinkTarget{trim(target), {}, false};
  return LinkTarget{trim(target.substr(0, mark)), target.substr(mark + 1), true};
}

models::FrontmatterData Frontmatter::to_frontmatter_data(std::string_view raw) const {
  models::FrontmatterData data;
  data.raw = std::string(raw);
  data.tags = tags;
  data.aliases = aliases;
  if (note_type)
    data.properties.insert_or_assign("type", PropertyValue::string(*note_type));
  if (!tags.empty())
    data.properties.insert_or_assign("tags", PropertyValue::array(string_values(tags)));
  if (!aliases.empty()) {
    data.properties.insert_or_assign("aliases", PropertyValue::array(string_values(aliases)));
  }
  for (const auto& [key, value] : extra) {
    if (auto property = yaml_to_property_value(value)) {
      data.properties.insert_or_assign(key, std::move(*property));
    }
  }
  return data;
}

std::optional<PropertyValue> Frontmatter::yaml_to_property_value(const YamlValue& value) {
  const YamlValue& v = value.untagged();
  switch (v.kind) {
    case YamlValue::Kind::Null:
    case YamlValue::Kind::Tagged:
      return std::nullopt;
    case YamlValue::Kind::Boolean:
      return PropertyValue::boolean(v.boolean);
    case YamlValue::Kind::Integer:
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
        if (!entry.key.is_text())
          continue;
        if (auto property = yaml_to_property_value(entry.value)) {
          members.insert_or_assign(entry.key.untagged().text, std::move(*property));
        }
      }
      return PropertyValue::object(std::move(members));
    }
  }
  return std::nullopt;
}

ParsedNote MarkdownParser::parse(std::string_view text, std::string_view fallback_title) {
  SplitWithEnd split_with_end = split_frontmatter(text);
  FrontmatterSplit& split = split_with_end.split;
  ParsedNote note;
  note.links = extract_links(text);
  note.headings = headings_from(text, split_with_end.block_end);
  note.word_count = count_words(split.body);

  std::optional<std::string> title;
  if (split.frontmatter) {
    const auto found = split.frontmatter->extra.find("title");
    if (found != split.frontmatter->extra.end() && found->second.is_text()) {
      title = found->second.untagged().text;
    }
  }
  if (!title && !note.headings.empty() && note.headings.front().level == 1) {
    title = note.headings.front().text;
  }
  note.title = title ? std::move(*title) : std::string(fallback_title);

  if (split.frontmatter)
    note.frontmatter_data = split.frontmatter->to_frontmatter_data(split.raw);
  note.body = std::move(split.body);
  note.frontmatter = std::move(split.frontmatter);
  return note;
}

FrontmatterSplit MarkdownParser::parse_frontmatter_with_raw(std::string_view text) {
  return split_frontmatter(text).split;
}

std::vector<ExtractedLink> MarkdownParser::extract_links(std::string_view text) {
  std::vector<ExtractedLink> links;
  for_each_line(text, [&](std::string_view line, std::size_t number) {
    if (line.find("[[") == std::string_view::npos)
      return;
    LinkScanner scanner(line);
    ContextWindows windows(line);
    while (const auto match = scanner.next()) {
      ExtractedLink link;
      link.target = std::string(trim(match->target));
      if (match->alias) {
        link.alias = std::string(trim(*match->alias));
      }
      link.context = windows.around(match->start);
      link.line = number;
      links.push_back(std::move(link));
    }
  });
  return links;
}

std::vector<Heading> MarkdownParser::extract_headings(std::string_view text) {
  return headings_from(text, split_frontmatter(text).block_end);
}

std::vector<std::string> MarkdownParser::yaml_to_string_vec(const YamlValue& value) {
  std::vector<std::string> texts;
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

}  // namespace tessary::parser
