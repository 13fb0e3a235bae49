#include "parser/simple_yaml.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "models/unicode.hpp"

namespace tessary::parser {

namespace {

// Nesting of mappings below keys beyond this goes to the general reader, which bounds it.
constexpr int kMaxDepth = 16;
// A longer key goes to the general reader (YAML bounds implicit keys at 1024 characters).
constexpr std::size_t kMaxKeyBytes = 256;

// Characters other than ASCII that may stand in any scalar here: printable ones that no YAML
// reader takes for white space, a line break or a byte-order mark.
bool is_plain_non_ascii(char32_t c) {
  if (c < 0xA1 || c == 0x1680 || (c >= 0x2000 && c <= 0x206F) || c == 0x3000)
    return false;
  if (c >= 0xD800 && c <= 0xDFFF)
    return false;
  if (c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF))
    return false;
  return c <= 0x10FFFF;
}

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Checks each character of `text` with `ascii_ok` (ASCII) or is_plain_non_ascii (others).
template <typename AsciiOk>
bool all_chars(std::string_view text, AsciiOk&& ascii_ok) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!ascii_ok(static_cast<char>(byte)))
        return false;
      ++pos;
    } else if (!is_plain_non_ascii(models::unicode::next_code_point(text, pos))) {
      return false;
    }
  }
  return true;
}

// Inside a plain scalar: letters, digits, blanks and a few marks that are no YAML indicator.
bool is_plain_ascii(char c) {
  return is_alnum(c) || c == ' ' || c == '_' || c == '.' || c == '-' || c == '+' || c == '/' ||
         c == '(' || c == ')';
}

// A plain scalar: no leading or trailing blank, a start that no indicator takes ('-' and '+'
// only before a further character, so "-" alone stays an entry), and nothing that could end
// it early or begin a comment, a flow collection or a document marker.
bool is_plain_scalar(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ')
    return false;
  if (text.starts_with("---") || text.starts_with("..."))
    return false;
  const char first = text.front();
  if ((first == '-' || first == '+') && (text.size() < 2 || text[1] == ' '))
    return false;
  if (first == '(' || first == ')')
    return false;
  return all_chars(text, is_plain_ascii);
}

// A plain key: a word of letters, digits, '_', '-', '.' and inner blanks, starting with a
// letter, a digit or '_'.
bool is_plain_key(std::string_view text) {
  if (text.empty() || text.size() > kMaxKeyBytes || text.back() == ' ')
    return false;
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80 && !is_alnum(text.front()) && text.front() != '_')
    return false;
  return all_chars(
      text, [](char c) { return is_alnum(c) || c == '_' || c == '-' || c == '.' || c == ' '; });
}

// The text between quotes, when the scalar is quoted without anything to unescape or fold.
std::optional<std::string_view> quoted_inner(std::string_view text) {
  if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') ||
      text.back() != text.front()) {
    return std::nullopt;
  }
  const char quote = text.front();
  const std::string_view inner = text.substr(1, text.size() - 2);
  const bool clean = all_chars(inner, [quote](char c) {
    return c >= 0x20 && c < 0x7F && c != quote && (quote == '\'' || c != '\\');
  });
  if (!clean)
    return std::nullopt;
  return inner;
}

// A scalar standing alone on its line or in a flow sequence.
std::optional<YamlValue> scalar(std::string_view text) {
  if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
    auto inner = quoted_inner(text);
    if (!inner)
      return std::nullopt;
    return YamlValue::from_text(std::string(*inner));
  }
  if (!is_plain_scalar(text))
    return std::nullopt;
  return plain_scalar_value(std::string(text));
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos)
    return {};
  return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
}

// "[]" or "[a, b, ...]" of scalars, none of them empty or holding a ',' or a bracket.
std::optional<YamlValue> flow_sequence(std::string_view text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']')
    return std::nullopt;
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::vector<YamlValue> items;
  if (inner.empty())
    return YamlValue::sequence(std::move(items));
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = inner.find(',', begin);
    const std::string_view item = trim_blanks(
        inner.substr(begin, comma == std::string_view::npos ? inner.npos : comma - begin));
    if (item.empty() || item.find_first_of("[]{}") != std::string_view::npos)
      return std::nullopt;
    auto value = scalar(item);
    if (!value)
      return std::nullopt;
    items.push_back(std::move(*value));
    if (comma == std::string_view::npos)
      break;
    begin = comma + 1;
  }
  return YamlValue::sequence(std::move(items));
}

// The value after "key: " on the key's own line.
std::optional<YamlValue> inline_value(std::string_view text) {
  if (text.front() == '[')
    return flow_sequence(text);
  return scalar(text);
}

class Reader {
 public:
  explicit Reader(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos)
        end = text.size();
      const std::string_view line = text.substr(start, end - start);
      if (!line.empty()) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) {
          valid_ = false;  // a line of blanks alone
          return;
        }
        lines_.push_back({indent, line.substr(indent)});
      }
      start = end + 1;
    }
  }

  std::optional<YamlValue> read() {
    if (!valid_ || lines_.empty() || lines_.front().indent != 0)
      return std::nullopt;
    auto root = mapping(0, 1);
    if (!root || next_ != lines_.size())
      return std::nullopt;
    return root;
  }

 private:
  struct Line {
    std::size_t indent;
    std::string_view rest;  // after the indentation; never empty
  };

  // The entries at exactly `indent`, up to the first line indented less.
  std::optional<YamlValue> mapping(std::size_t indent, int depth) {
    std::vector<YamlEntry> entries;
    std::vector<std::string_view> keys;
    while (next_ < lines_.size() && lines_[next_].indent >= indent) {
      const Line& line = lines_[next_];
      if (line.indent != indent)
        return std::nullopt;  // a continuation, or indentation the block does not have
      const std::size_t colon = line.rest.find(':');
      if (colon == std::string_view::npos)
        return std::nullopt;
      const std::string_view key = line.rest.substr(0, colon);
      std::string_view after = line.rest.substr(colon + 1);
      if (!is_plain_key(key) || (!after.empty() && after.front() != ' '))
        return std::nullopt;
      if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return std::nullopt;
      keys.push_back(key);
      ++next_;
      std::optional<YamlValue> value;
      if (!after.empty()) {
        after.remove_prefix(std::min(after.find_first_not_of(' '), after.size()));
        if (after.empty())
          return std::nullopt;  // blanks after the colon and nothing else
        value = inline_value(after);
      } else if (next_ < lines_.size() && lines_[next_].indent > indent) {
        const Line& below = lines_[next_];
        if (below.rest.starts_with("- ")) {
          value = block_sequence(below.indent);
        } else if (depth < kMaxDepth) {
          value = mapping(below.indent, depth + 1);
        }
      } else {
        value = YamlValue::null();
      }
      if (!value)
        return std::nullopt;
      entries.push_back(YamlEntry{plain_scalar_value(std::string(key)), std::move(*value)});
    }
    return YamlValue::mapping(std::move(entries));
  }

  // "- scalar" lines at exactly `indent`, up to the first line indented less.
  std::optional<YamlValue> block_sequence(std::size_t indent) {
    std::vector<YamlValue> items;
    while (next_ < lines_.size() && lines_[next_].indent >= indent) {
      const Line& line = lines_[next_];
      if (line.indent != indent || !line.rest.starts_with("- "))
        return std::nullopt;
      std::string_view item = line.rest.substr(2);
      item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
      // Trailing blanks are refused by `scalar`; a flow collection in an entry is left alone.
      if (item.empty() || item.front() == '[')
        return std::nullopt;
      auto value = scalar(item);
      if (!value)
        return std::nullopt;
      items.push_back(std::move(*value));
      ++next_;
    }
    return YamlValue::sequence(std::move(items));
  }

  std::vector<Line> lines_;
  std::size_t next_ = 0;
  bool valid_ = true;
};

}  // namespace

std::optional<YamlValue> read_simple_yaml(std::string_view text) {
  if (text.find_first_of("\t\r") != std::string_view::npos ||
      !models::unicode::is_valid_utf8(text)) {
    return std::nullopt;
  }
  return Reader(text).read();
}

}  // namespace tessary::parser
