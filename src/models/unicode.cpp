/*
 * Decodes and encodes UTF-8 by hand, resynchronising one byte after any invalid sequence, and uses
 * ICU only for lower-casing and character classes. Lower-casing converts to UTF-16, lets ICU map
 * it, then re-encodes. Validation is stricter than decoding: it checks second-byte ranges and
 * fails instead of substituting.
 */
#include "models/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <vector>

namespace tessary::models::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

bool all_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

}  // namespace

// Requires pos < text.size(). An invalid sequence advances pos by a single byte, so the next byte
// is tried again as a lead. Example: E2 82 AC gives 0x02, then 0x82, then 0x20AC, which is at
// least 0x800, so pos moves by 3.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t value;
  char32_t minimum;
  // C0 and C1 could only start overlong forms, and F5 and above only values beyond U+10FFFF, so
  // they fall to the else branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(pos + i))) {
      ++pos;
      return kReplacement;
    }
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  // The minimum rejects overlong forms, such as E0 80 80 decoding to 0, below 0x800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return value;
}

// The byte count follows the value's thresholds. Example: 0x20AC is at least 0x800 and below
// 0x10000, so it becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string to_lower(std::string_view text) {
  if (all_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Decode by hand (invalid bytes become U+FFFD) so ICU only ever sees valid UTF-16.
  std::vector<UChar> utf16;
  // Each UTF-8 byte yields at most one UTF-16 unit, since a four-byte sequence gives two, so this
  // reserve is never exceeded.
  utf16.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = next_code_point(text, pos);
    // Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D DE00.
    if (cp >= 0x10000) {
      utf16.push_back(static_cast<UChar>(0xD800 + ((cp - 0x10000) >> 10)));
      utf16.push_back(static_cast<UChar>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(static_cast<UChar>(cp));
    }
  }
  // Full lower-casing can grow the text (İ becomes two code points); retry with the size
  // ICU asks for.
  std::vector<UChar> lowered(utf16.size() + 16);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), utf16.data(),
                                static_cast<int32_t>(utf16.size()), "", &status);
  // On overflow ICU returns the needed length, so one resize to exactly that suffices.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lowered.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = u_strToLower(lowered.data(), length, utf16.data(), static_cast<int32_t>(utf16.size()),
                          "", &status);
  }
  // If ICU still fails, the input is returned unchanged, invalid bytes included.
  if (U_FAILURE(status))
    return std::string(text);
  std::string out;
  out.reserve(static_cast<std::size_t>(length) + 8);
  for (int32_t i = 0; i < length; ++i) {
    char32_t cp = lowered[static_cast<std::size_t>(i)];
    // Rejoins a high and low surrogate into one scalar before encoding, reversing the split made
    // above.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
      const char32_t low = lowered[static_cast<std::size_t>(i + 1)];
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    append_utf8(out, cp);
  }
  return out;
}

bool is_alphanumeric(char32_t cp) {
  // The ASCII range counts only letters and digits, so underscore is excluded.
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  }
  const auto c = static_cast<UChar32>(cp);
  // Outside ASCII, Alphabetic characters count, and so do the decimal-digit, letter-number and
  // other-number categories.
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
    return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_white_space(char32_t cp) {
  if (cp < 0x80)
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D);
  return u_isUWhiteSpace(static_cast<UChar32>(cp));
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // Each invalid byte counts as one character, because the decoder steps over it alone.
  for (std::size_t pos = 0; pos < text.size(); ++count)
    next_code_point(text, pos);
  return count;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(bytes, pos);
    // A replacement that consumed one byte marks an invalid byte. A genuine U+FFFD in the input
    // consumes three bytes and is copied unchanged.
    if (cp == kReplacement && pos - start == 1) {
      append_utf8(out, kReplacement);
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

// Requires pos < bytes.size(). The allowed range of the second byte rejects what the lead alone
// cannot: ED A0 80 fails because A0 is above 9F.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      low = 0xA0;  // no overlong forms
    } else if (lead == 0xED) {
      high = 0x9F;  // no surrogates
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      low = 0x90;
    } else if (lead == 0xF4) {
      high = 0x8F;  // nothing beyond U+10FFFF
    }
  } else {
    return 0;
  }
  if (pos + length > bytes.size()) {
    return 0;
  }
  if (byte(pos + 1) < low || byte(pos + 1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII are the common case; skip them eight bytes at a time.
    while (pos + 8 <= bytes.size()) {
      // The word is assembled byte by byte, so no unaligned load is needed. Any byte with its high
      // bit set stops the skip.
      std::uint64_t word = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
      }
      if ((word & 0x8080808080808080ULL) != 0) {
        break;
      }
      pos += 8;
    }
    if (pos >= bytes.size()) {
      break;
    }
    // Bytes left after the skip, ASCII included, are checked one sequence at a time; ASCII gives
    // length 1.
    const std::size_t length = utf8_sequence_length(bytes, pos);
    if (length == 0) {
      return false;
    }
    pos += length;
  }
  return true;
}

}  // namespace tessary::models::unicode
