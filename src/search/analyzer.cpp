#include "search/analyzer.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <memory>
#include <vector>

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

// How a run of letters and digits of one kind is cut into words.
enum class Kind {
  Word,        // the run is one word
  Bigram,      // Han, Hiragana, Katakana, Hangul: overlapping two-character units
  Dictionary,  // Thai, Lao: the words ICU's dictionary break finds
};

// No character before Thai is of these scripts or shared with them.
constexpr char32_t kFirstUnspacedScript = 0x0E00;

Kind kind_of(char32_t c) {
  if (c < kFirstUnspacedScript)
    return Kind::Word;
  const auto cp = static_cast<UChar32>(c);
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(cp, &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
      return Kind::Bigram;
    case USCRIPT_THAI:
    case USCRIPT_LAO:
      return Kind::Dictionary;
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
      // Marks shared by scripts, such as the prolonged sound mark of kana.
      if (uscript_hasScript(cp, USCRIPT_HAN) || uscript_hasScript(cp, USCRIPT_HIRAGANA) ||
          uscript_hasScript(cp, USCRIPT_KATAKANA) || uscript_hasScript(cp, USCRIPT_HANGUL)) {
        return Kind::Bigram;
      }
      if (uscript_hasScript(cp, USCRIPT_THAI) || uscript_hasScript(cp, USCRIPT_LAO))
        return Kind::Dictionary;
      return Kind::Word;
    default:
      return Kind::Word;
  }
}

// Letters and digits, and the vowel and tone marks of Thai and Lao (some of which are not
// letters), which belong to their words.
bool is_word_character(char32_t c) {
  if (unicode::is_alphanumeric(c))
    return true;
  if (c < kFirstUnspacedScript)
    return false;
  const auto cp = static_cast<UChar32>(c);
  const auto category = u_charType(cp);
  if (category != U_NON_SPACING_MARK && category != U_COMBINING_SPACING_MARK)
    return false;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(cp, &status);
  return script == USCRIPT_THAI || script == USCRIPT_LAO;
}

// Each pair of neighbouring characters of the run [start, end), or its one character. These
// scripts have no case, so the units are emitted as they stand.
bool emit_bigrams(std::string_view text, std::size_t start, std::size_t end,
                  detail::WordCallback callback, void* context) {
  std::size_t first = start;
  std::size_t second = start;
  unicode::next_code_point(text, second);
  if (second >= end)
    return callback(context, AnalyzedWord{text.substr(start, end - start), start, end});
  while (second < end) {
    std::size_t after = second;
    unicode::next_code_point(text, after);
    if (!callback(context, AnalyzedWord{text.substr(first, after - first), first, after}))
      return false;
    first = second;
    second = after;
  }
  return true;
}

// The words of a Thai or Lao run [start, end) by ICU's dictionary-based word break. One break
// iterator per thread, made on first use.
bool emit_dictionary_words(std::string_view text, std::size_t start, std::size_t end,
                           std::string& buffer, detail::WordCallback callback, void* context) {
  thread_local std::unique_ptr<icu::BreakIterator> words = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (!words)
    return emit(text, start, end, false, buffer, callback, context);
  const std::string_view run = text.substr(start, end - start);
  thread_local icu::UnicodeString wide;
  thread_local std::vector<std::size_t> bytes;
  wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<int32_t>(run.size())));
  // The byte offset in `text` of each UTF-16 offset that starts a character.
  bytes.assign(static_cast<std::size_t>(wide.length()) + 1, end);
  for (std::size_t pos = start, unit = 0; pos < end;) {
    bytes[unit] = pos;
    unit += unicode::next_code_point(text, pos) > 0xFFFF ? 2 : 1;
  }
  words->setText(wide);
  for (int32_t from = words->first(), to = words->next(); to != icu::BreakIterator::DONE;
       from = to, to = words->next()) {
    if (words->getRuleStatus() == UBRK_WORD_NONE)
      continue;
    const std::size_t word_start = bytes[static_cast<std::size_t>(from)];
    const std::size_t word_end = bytes[static_cast<std::size_t>(to)];
    if (!emit(text, word_start, word_end, false, buffer, callback, context))
      return false;
  }
  return true;
}

bool emit_run(std::string_view text, std::size_t start, std::size_t end, Kind kind, bool ascii,
              std::string& buffer, detail::WordCallback callback, void* context) {
  switch (kind) {
    case Kind::Bigram:
      return emit_bigrams(text, start, end, callback, context);
    case Kind::Dictionary:
      return emit_dictionary_words(text, start, end, buffer, callback, context);
    case Kind::Word:
      break;
  }
  return emit(text, start, end, ascii, buffer, callback, context);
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
      if (is_word_character(unicode::next_code_point(text, next)))
        break;
      pos = next;
    }
    if (pos >= text.size())
      return;
    // Take the word, cut where the kind of its characters changes.
    std::size_t start = pos;
    Kind kind = Kind::Word;
    bool ascii = true;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c < 0x80) {
        if (!is_ascii_alnum(c))
          break;
        if (kind != Kind::Word && pos > start) {
          if (!emit_run(text, start, pos, kind, ascii, buffer, callback, context))
            return;
          start = pos;
          ascii = true;
        }
        kind = Kind::Word;
        // The rest of an ASCII stretch at once: it stays one kind.
        do {
          ++pos;
        } while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80 &&
                 is_ascii_alnum(static_cast<unsigned char>(text[pos])));
        continue;
      }
      std::size_t next = pos;
      const char32_t cp = unicode::next_code_point(text, next);
      if (!is_word_character(cp))
        break;
      const Kind here = kind_of(cp);
      if (here != kind && pos > start) {
        if (!emit_run(text, start, pos, kind, ascii, buffer, callback, context))
          return;
        start = pos;
        ascii = true;
      }
      kind = here;
      ascii = false;
      pos = next;
    }
    if (!emit_run(text, start, pos, kind, ascii, buffer, callback, context))
      return;
  }
}

}  // namespace

bool is_written_without_spaces(char32_t c) {
  return kind_of(c) != Kind::Word;
}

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
