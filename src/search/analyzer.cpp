#include "search/analyzer.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "models/unicode.hpp"

namespace tessary::search {

namespace {

namespace unicode = models::unicode;

bool all_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80)
      return false;
  }
  return true;
}

bool is_ascii_alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Emits one word of `text` from `start` to `end`, lower-cased into `buffer`.
bool emit(std::string_view text, std::size_t start, std::size_t end, bool ascii,
          std::string& buffer, detail::WordCallback callback, void* context) {
  if (end - start >= kMaxWordBytes)
    return true;
  const std::string_view word = text.substr(start, end - start);
  if (ascii) {
    buffer.assign(word);
    for (char& c : buffer) {
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    buffer = unicode::to_lower(word);
  }
  return callback(context, AnalyzedWord{buffer, start, end});
}

void split(std::string_view text, detail::WordCallback callback, void* context) {
  std::string buffer;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Skip separators.
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x80) {
        if (is_ascii_alnum(c))
          break;
        ++pos;
        continue;
      }
      std::size_t next = pos;
      if (unicode::is_alphanumeric(unicode::next_code_point(text, next)))
        break;
      pos = next;
    }
    if (pos >= text.size())
      return;
    // Take the word.
    const std::size_t start = pos;
    bool ascii = true;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x80) {
        if (!is_ascii_alnum(c))
          break;
        ++pos;
        continue;
      }
      std::size_t next = pos;
      if (!unicode::is_alphanumeric(unicode::next_code_point(text, next)))
        break;
      ascii = false;
      pos = next;
    }
    if (!emit(text, start, pos, ascii, buffer, callback, context))
      return;
  }
}

}  // namespace

std::string to_nfc(std::string_view text) {
  if (all_ascii(text))
    return std::string(text);
  const std::string valid = unicode::to_valid_utf8(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status))
    return valid;
  const icu::StringPiece piece(valid.data(), static_cast<int32_t>(valid.size()));
  if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status))
    return valid;
  status = U_ZERO_ERROR;
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(valid.size()));
  nfc->normalizeUTF8(0, piece, sink, nullptr, status);
  return U_SUCCESS(status) ? out : valid;
}

namespace detail {

void for_each_word(std::string_view text, WordCallback callback, void* context) {
  if (all_ascii(text)) {
    split(text, callback, context);
    return;
  }
  const std::string normalized = to_nfc(text);
  split(normalized, callback, context);
}

}  // namespace detail

}  // namespace tessary::search
