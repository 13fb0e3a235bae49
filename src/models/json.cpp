#include "models/json.hpp"

#include <charconv>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tessary::models {

std::string dump(const Json& value) {
  // Text that is not UTF-8 must not make the writer throw; it is shown with U+FFFD instead.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessary::models

namespace tessary::models {

namespace {

// Printable ASCII without a quote or backslash is written as it stands; anything else
// (escapes, other scripts, invalid UTF-8) goes through the JSON library's own writer.
bool writes_as_it_stands(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      return false;
    }
  }
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (!writes_as_it_stands(text)) {
    out += dump(Json(text));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

std::size_t json_string_size(std::string_view text) {
  return writes_as_it_stands(text) ? text.size() + 2 : dump(Json(text)).size();
}

void reserve_text(std::string& out, std::size_t more) {
  out.reserve(out.size() + more);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (out.capacity() < 2 * kHugePage) {
    return;
  }
  // Only the whole huge pages inside the buffer; the advice is a hint, so a refusal is fine.
  const auto begin = reinterpret_cast<std::uintptr_t>(out.data());
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + out.capacity()) & ~(kHugePage - 1);
  if (first < last) {
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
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
