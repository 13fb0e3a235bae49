#include "models/json.hpp"

#include <charconv>

namespace tessary::models {

std::string dump(const Json& value) {
  // Text that is not UTF-8 must not make the writer throw; it is shown with U+FFFD instead.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessary::models

namespace tessary::models {

void append_json_string(std::string& out, std::string_view text) {
  // Printable ASCII without a quote or backslash is written as it stands; anything else
  // (escapes, other scripts, invalid UTF-8) goes through the JSON library's own writer.
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      out += dump(Json(text));
      return;
    }
  }
  out += '"';
  out += text;
  out += '"';
}

void append_json_int(std::string& out, std::int64_t number) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  (void)error;  // 24 characters hold every 64-bit integer
  out.append(digits, end);
}

void append_json_strings(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      out += ',';
    append_json_string(out, items[i]);
  }
  out += ']';
}

}  // namespace tessary::models
