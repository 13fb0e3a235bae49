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

// Printable ASCII without a quote or backslash is written as it stands.
bool writes_as_it_stands(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      return false;
    }
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at `pos` (lead byte at least 0x80), or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF, as the JSON library's own check.
std::size_t multibyte_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
  };
  const auto tail = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) {
    return tail(1) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char second = byte(1);
    const bool fits = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second <= 0x9F : true;
    return tail(1) && fits && tail(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char second = byte(1);
    const bool fits = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second <= 0x8F : true;
    return tail(1) && fits && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

// Appends the quoted, escaped text as the JSON library writes it (short escapes where JSON
// has them, other control characters as lower-case \u00xx, everything else as it stands);
// false, with `out` as it was, when the text is not well-formed UTF-8.
bool append_escaped_utf8(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out += '"';
  std::size_t plain = 0;  // start of the run not yet appended
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      const std::size_t length = multibyte_length(text, pos);
      if (length == 0) {
        out.resize(start);
        return false;
      }
      pos += length;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++pos;
      continue;
    }
    out.append(text, plain, pos - plain);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
        out.append(escape, sizeof escape);
      }
    }
    plain = ++pos;
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
  return true;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Text that is not UTF-8 goes through the JSON library's writer, which replaces what is wrong.
  if (!append_escaped_utf8(out, text)) {
    out += dump(Json(text));
  }
}

std::size_t json_string_size(std::string_view text) {
  if (writes_as_it_stands(text)) {
    return text.size() + 2;
  }
  std::string written;
  append_json_string(written, text);
  return written.size();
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
