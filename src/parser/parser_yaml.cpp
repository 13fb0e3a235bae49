/*
 * Builds YamlValue trees and reads YAML text into them. read_yaml first tries the fast reader of
 * simple_yaml.hpp and falls back to yaml-cpp, whose node graph Converter walks into a YamlValue.
 * Along the way Converter resolves each plain scalar by the core schema chain (null, bool, int,
 * float, text) and applies tag rules. One Converter per call holds the node and byte budgets that
 * stop alias expansion, while flow_depth_bound and yaml-cpp's own depth guard stop deep nesting
 * before conversion starts.
 */
#include "parser/parser_yaml.hpp"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "parser/simple_yaml.hpp"

namespace tessary::parser {

YamlValue YamlValue::null() {
  return YamlValue();
}

YamlValue YamlValue::from_bool(bool value) {
  YamlValue v;
  v.kind = Kind::Boolean;
  v.boolean = value;
  return v;
}

YamlValue YamlValue::from_int(std::int64_t value) {
  YamlValue v;
  v.kind = Kind::Integer;
  v.integer = value;
  return v;
}

YamlValue YamlValue::from_float(double value) {
  YamlValue v;
  v.kind = Kind::Float;
  v.floating = value;
  return v;
}

YamlValue YamlValue::from_text(std::string value) {
  YamlValue v;
  v.kind = Kind::Text;
  v.text = std::move(value);
  return v;
}

YamlValue YamlValue::sequence(std::vector<YamlValue> items) {
  YamlValue v;
  v.kind = Kind::Sequence;
  v.items = std::move(items);
  return v;
}

YamlValue YamlValue::mapping(std::vector<YamlEntry> entries) {
  YamlValue v;
  v.kind = Kind::Mapping;
  v.entries = std::move(entries);
  return v;
}

YamlValue YamlValue::tagged(std::string tag, YamlValue value) {
  YamlValue v;
  v.kind = Kind::Tagged;
  v.text = std::move(tag);
  v.items.push_back(std::move(value));
  return v;
}

// Each Tagged value holds exactly one item, the value it wraps, so following items.front() peels
// one tag at a time until a value without a tag remains.
const YamlValue& YamlValue::untagged() const {
  const YamlValue* v = this;
  while (v->kind == Kind::Tagged)
    v = &v->items.front();
  return *v;
}

// Every field is compared whatever the kind, so equality relies on the factories leaving the
// fields a kind does not use at their defaults.
bool YamlValue::operator==(const YamlValue& other) const {
  return kind == other.kind && boolean == other.boolean && integer == other.integer &&
         floating == other.floating && text == other.text && items == other.items &&
         entries == other.entries;
}

bool YamlEntry::operator==(const YamlEntry& other) const {
  return key == other.key && value == other.value;
}

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// Hex letters count only in base 16, and the c - '0' < base test turns '8' and '9' away in base 8.
bool is_digit(char c, int base) {
  if (c >= '0' && c <= '9')
    return c - '0' < base;
  if (base != 16)
    return false;
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Callers check is_digit first, so any byte that is not a decimal digit here is taken to be a hex
// letter.
int digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// An empty scalar, as after a bare "key:", resolves to null.
std::optional<YamlValue> resolve_null(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
    return YamlValue::null();
  return std::nullopt;
}

std::optional<YamlValue> resolve_bool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE")
    return YamlValue::from_bool(true);
  if (s == "false" || s == "False" || s == "FALSE")
    return YamlValue::from_bool(false);
  return std::nullopt;
}

// Digits of the given base, all of them; an integer too large for 64 bits becomes a float.
std::optional<YamlValue> integer_from_digits(std::string_view digits, int base, bool negative) {
  // The whole digit run is validated before any arithmetic, so an empty run or a stray character
  // gives none and resolution moves on to the float and text rules.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [base](char c) { return is_digit(c, base); })) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  bool overflow = false;
  // This double runs alongside the exact value and is the result only for an octal or hex number
  // too large for 64 bits.
  double approx = 0.0;
  for (char c : digits) {
    const int d = digit_value(c);
    approx = approx * base + d;
    // This tests magnitude * base + d > max without overflowing. Example: base 10, magnitude
    // 1844674407370955161 and d 6 give (max - 6) / 10 = 1844674407370955160, which is smaller, so
    // overflow is set.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / base)
      overflow = true;
    if (!overflow)
      magnitude = magnitude * base + d;
  }
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (!overflow && !negative && magnitude <= kMaxPositive) {
    return YamlValue::from_int(static_cast<std::int64_t>(magnitude));
  }
  // A negative number may reach 2^63, so "-9223372036854775808" fits; 0 - magnitude wraps in
  // unsigned arithmetic, and the cast gives INT64_MIN.
  if (!overflow && negative && magnitude <= kMaxPositive + 1) {
    return YamlValue::from_int(static_cast<std::int64_t>(0 - magnitude));
  }
  if (base == 10) {
    // Correctly rounded, rather than the running approximation.
    double value = 0.0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return YamlValue::from_float(negative ? -value : value);
  }
  return YamlValue::from_float(negative ? -approx : approx);
}

std::optional<YamlValue> resolve_int(std::string_view s) {
  // The "0o" and "0x" forms are lowercase and take no sign. "-0x10" goes to base 10, fails at 'x',
  // fails the float rules too, and ends as text.
  if (s.size() > 2 && s[0] == '0' && s[1] == 'o')
    return integer_from_digits(s.substr(2), 8, false);
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x')
    return integer_from_digits(s.substr(2), 16, false);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  return integer_from_digits(s, 10, negative);
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?, .inf and .nan forms.
std::optional<YamlValue> resolve_float(std::string_view s) {
  if (s == ".nan" || s == ".NaN" || s == ".NAN") {
    return YamlValue::from_float(std::numeric_limits<double>::quiet_NaN());
  }
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    const double inf = std::numeric_limits<double>::infinity();
    return YamlValue::from_float(negative ? -inf : inf);
  }
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < body.size() && is_digit(body[i], 10))
      ++i;
    return i - start;
  };
  const std::size_t integral = digits();
  std::size_t fraction = 0;
  // A '.' needs a digit on at least one side.
  if (i < body.size() && body[i] == '.') {
    ++i;
    fraction = digits();
    if (integral == 0 && fraction == 0)
      return std::nullopt;
  } else if (integral == 0) {
    return std::nullopt;
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+'))
      ++i;
    if (digits() == 0)
      return std::nullopt;
  }
  // Anything after the pattern, such as the 'x' in "1x", makes the scalar no float.
  if (i != body.size())
    return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (end != body.data() + body.size()) {
    // "1." is core-schema syntax that from_chars may stop short of; the value is the same.
    std::string trimmed(body);
    if (!trimmed.empty() && trimmed.back() == '.')
      trimmed.pop_back();
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  } else if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value untouched on overflow or underflow.
    value = std::strtod(std::string(body).c_str(), nullptr);
  }
  return YamlValue::from_float(negative ? -value : value);
}

// The YAML 1.2 core schema for a plain scalar.
YamlValue resolve_plain(const std::string& s) {
  // The order matters: "10" matches the integer rule before the float rule and so becomes an
  // Integer, not a Float.
  if (auto v = resolve_null(s))
    return *v;
  if (auto v = resolve_bool(s))
    return *v;
  if (auto v = resolve_int(s))
    return *v;
  if (auto v = resolve_float(s))
    return *v;
  return YamlValue::from_text(s);
}

// Turns yaml-cpp's node graph into a YamlValue tree. Aliases are shared nodes in yaml-cpp (and
// an anchor may even contain itself), so expanding them is bounded in depth, in nodes and in
// scalar bytes.
class Converter {
 public:
  // The budgets grow with the input. Example: 100 bytes of input allow 4496 nodes and 66336 scalar
  // bytes.
  explicit Converter(std::size_t input_size)
      : nodes_left_(4096 + 4 * input_size), bytes_left_(65536 + 8 * input_size) {}

  tl::expected<YamlValue, std::string> convert(const YAML::Node& node, int depth) {
    if (depth > kMaxYamlDepth)
      return tl::unexpected(std::string("YAML nested too deeply"));
    if (nodes_left_ == 0)
      return tl::unexpected(std::string("YAML expands too far"));
    // Every visit spends one node, including repeated visits to a node shared through an alias.
    --nodes_left_;
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return YamlValue::null();
      case YAML::NodeType::Scalar:
        return scalar(node);
      case YAML::NodeType::Sequence: {
        std::vector<YamlValue> items;
        // The reservation is capped by the remaining node budget, so a huge aliased sequence
        // cannot force an allocation larger than the budget allows.
        items.reserve(std::min<std::size_t>(node.size(), nodes_left_));
        for (const auto& child : node) {
          auto item = convert(child, depth + 1);
          if (!item)
            return item;
          items.push_back(std::move(*item));
        }
        return wrap(node.Tag(), "seq", YamlValue::sequence(std::move(items)));
      }
      case YAML::NodeType::Map: {
        std::vector<YamlEntry> entries;
        for (const auto& child : node) {
          // Keys are converted like values and may themselves be collections.
          auto key = convert(child.first, depth + 1);
          if (!key)
            return key;
          auto value = convert(child.second, depth + 1);
          if (!value)
            return value;
          entries.push_back(YamlEntry{std::move(*key), std::move(*value)});
        }
        return wrap(node.Tag(), "map", YamlValue::mapping(std::move(entries)));
      }
    }
    // This is reached only when Type() gives a value outside the cases handled above.
    return YamlValue::null();
  }

 private:
  // A collection under its own core tag or a non-specific one is itself; any other tag is kept.
  static tl::expected<YamlValue, std::string> wrap(const std::string& tag, std::string_view core,
                                                   YamlValue value) {
    // Both "?" and "!" are non-specific tags. A core tag of the wrong kind, such as "!!seq" on a
    // mapping, makes the read fail.
    if (tag.empty() || tag == "?" || tag == "!")
      return value;
    if (tag.starts_with(kCoreTagPrefix)) {
      if (std::string_view(tag).substr(kCoreTagPrefix.size()) == core)
        return value;
      return tl::unexpected("YAML value does not fit its tag " + tag);
    }
    return YamlValue::tagged(tag, std::move(value));
  }

  tl::expected<YamlValue, std::string> scalar(const YAML::Node& node) {
    auto value = resolve_scalar(node);
    if (value) {
      // A custom tag makes resolve_scalar return one Tagged layer, so the check looks at the value
      // inside it.
      YamlValue& resolved = value->kind == YamlValue::Kind::Tagged ? value->items[0] : *value;
      if (resolved.kind == YamlValue::Kind::Float && !std::isfinite(resolved.floating))
        resolved.text = node.Scalar();
    }
    return value;
  }

  tl::expected<YamlValue, std::string> resolve_scalar(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    // Bytes are charged on each visit, so a long scalar repeated through aliases uses up the
    // budget once for every repetition.
    if (s.size() > bytes_left_)
      return tl::unexpected(std::string("YAML expands too far"));
    bytes_left_ -= s.size();
    const std::string& tag = node.Tag();
    // yaml-cpp marks a plain scalar "?" and a quoted or block scalar "!".
    if (tag.empty() || tag == "?")
      return resolve_plain(s);
    if (tag == "!")
      return YamlValue::from_text(s);
    if (tag.starts_with(kCoreTagPrefix)) {
      const std::string_view name = std::string_view(tag).substr(kCoreTagPrefix.size());
      std::optional<YamlValue> v;
      if (name == "str")
        v = YamlValue::from_text(s);
      if (name == "null")
        v = resolve_null(s);
      if (name == "bool")
        v = resolve_bool(s);
      if (name == "int")
        v = resolve_int(s);
      // "!!float 3" is also accepted and becomes 3.0.
      if (name == "float") {
        v = resolve_float(s);
        if (!v)
          v = resolve_int(s);
        if (v && v->kind == YamlValue::Kind::Integer) {
          v = YamlValue::from_float(static_cast<double>(v->integer));
        }
      }
      if (!v)
        return tl::unexpected("YAML value does not fit its tag " + tag);
      return *v;
    }
    // Under a custom tag, the scalar keeps its core-schema value inside the Tagged wrapper, even
    // when it was quoted.
    return YamlValue::tagged(tag, resolve_plain(s));
  }

  std::size_t nodes_left_;
  std::size_t bytes_left_;
};

// The deepest flow-collection nesting the text could have, counting brackets wherever they
// stand. It never counts less than yaml-cpp would nest for brackets outside quoted scalars, and
// lets a flood of brackets be refused before yaml-cpp recurses into it. yaml-cpp bounds its own
// recursion as well, which covers block nesting and brackets hidden by quotes.
std::size_t flow_depth_bound(std::string_view text) {
  // Example: "[[a]]" gives 2, and "]][" gives 1, because closers with no matching opener are
  // ignored.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (char c : text) {
    if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

// This applies the same resolution and non-finite text rule as Converter::scalar, but without
// budgets or tags, so the fast reader's values match the general reader's.
YamlValue plain_scalar_value(const std::string& scalar) {
  YamlValue value = resolve_plain(scalar);
  if (value.kind == YamlValue::Kind::Float && !std::isfinite(value.floating))
    value.text = scalar;
  return value;
}

tl::expected<YamlValue, std::string> read_yaml(std::string_view text) {
  // The fast reader answers none for any shape it does not take, never an error, so every text it
  // declines still reaches yaml-cpp.
  if (auto simple = read_simple_yaml(text))
    return std::move(*simple);
  return read_yaml_with_library(text);
}

tl::expected<YamlValue, std::string> read_yaml_with_library(std::string_view text) {
  // This check runs before YAML::Load, so a flood of brackets is refused before yaml-cpp recurses
  // into it.
  if (flow_depth_bound(text) > static_cast<std::size_t>(kMaxYamlDepth)) {
    return tl::unexpected(std::string("YAML nested too deeply"));
  }
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    return Converter(text.size()).convert(root, 0);
  } catch (const YAML::DeepRecursion&) {
    return tl::unexpected(std::string("YAML nested too deeply"));
  } catch (const std::exception& e) {
    // Parse errors thrown by yaml-cpp become error values carrying the library's message, so
    // read_yaml never throws for bad input.
    return tl::unexpected(std::string(e.what()));
  }
}

}  // namespace tessary::parser
