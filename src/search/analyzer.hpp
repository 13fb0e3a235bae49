// The word analyzer shared by the index and the query side: text is brought to Unicode
// normal form C and split at every character that is not a letter or digit. A run of letters
// and digits is cut where it passes between three kinds of script: runs of Han, Hiragana,
// Katakana and Hangul become overlapping two-character units (the one character of a run of
// one), as these scripts put no spaces between words; Thai and Lao runs, which have none
// either, become the words of ICU's dictionary-based word break; any other run is one word.
// Words of 40 bytes or more are dropped, and the rest are lower-cased with the full Unicode
// mapping. A query's run of Han or kana is so matched as the phrase of its units.
//
// Normalising first keeps a word written with a combining accent (decomposed form) equal to
// the same word written with the precomposed letter. Thread-safe: each thread keeps its own
// word-break iterator, made on first use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace tessary::search {

// Words of this many bytes or more (before lower-casing) are not indexed.
inline constexpr std::size_t kMaxWordBytes = 40;

// One word as the analyzer produced it. `start`/`end` are byte offsets of the word in the
// analysed text: the input itself when it was already in normal form C, else its normalised
// copy (so they are only meaningful for text in that form).
struct AnalyzedWord {
  std::string_view text;  // lower-cased; valid until the next word is produced
  std::size_t start = 0;
  std::size_t end = 0;
};

// Whether the character belongs to a script written without spaces between words (Han, kana,
// Hangul, Thai, Lao), where a word may begin at any character.
bool is_written_without_spaces(char32_t c);

// The input in normal form C; invalid UTF-8 bytes become U+FFFD. Returns the input
// unchanged (copied) when it is already normalised.
std::string to_nfc(std::string_view text);

// Calls `sink(const AnalyzedWord&)` for each word of the text, in order. The sink returns
// false to stop early.
template <typename Sink>
void for_each_word(std::string_view text, Sink&& sink);

namespace detail {
using WordCallback = bool (*)(void* context, const AnalyzedWord& word);
void for_each_word(std::string_view text, WordCallback callback, void* context);
}  // namespace detail

template <typename Sink>
void for_each_word(std::string_view text, Sink&& sink) {
  detail::for_each_word(
      text,
      [](void* context, const AnalyzedWord& word) {
        return static_cast<bool>((*static_cast<std::remove_reference_t<Sink>*>(context))(word));
      },
      &sink);
}

}  // namespace tessary::search
