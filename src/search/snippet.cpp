/*
 * Builds a search snippet by lower-casing content and query, taking the smallest byte offset at
 * which any query word occurs in the lowered content, and cutting a byte window around that
 * offset. The helpers below split the query into words, pull each cut back onto the first byte of
 * a UTF-8 character, and drop the partial word at a window's start.
 */
#include "search/snippet.hpp"

#include <algorithm>
#include <vector>

#include "models/unicode.hpp"
#include "search/analyzer.hpp"

namespace tessary::search {

namespace {

namespace unicode = models::unicode;

// Returns views into `text`, so they live only as long as it does. Runs of white space yield no
// empty words, and empty or all-space text gives an empty vector: "  foo  bar" gives {"foo",
// "bar"}.
std::vector<std::string_view> white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t here = pos;
    // next_code_point advances `pos`, so `here` keeps the byte where this character began.
    const bool space = unicode::is_white_space(unicode::next_code_point(text, pos));
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, here - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = here;
    }
  }
  // The last word has no white space after it and ends at the end of the text.
  if (word_start != std::string_view::npos)
    words.push_back(text.substr(word_start));
  return words;
}

// Moves a cut back to the first byte of the character it falls inside.
std::size_t char_boundary(std::string_view text, std::size_t cut) {
  cut = std::min(cut, text.size());
  // UTF-8 continuation bytes match 10xxxxxx. A cut on the second byte of "é" (C3 A9) moves back
  // one byte to C3. A cut at the very end stays where it is.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return cut;
}

// The text from the first word that starts in it: after white space, or at a character of a
// script written without spaces, where any character may start one; empty when none does.
std::string_view from_first_whole_word(std::string_view window) {
  std::size_t pos = 0;
  bool seen_space = false;
  while (pos < window.size()) {
    const std::size_t here = pos;
    const char32_t c = unicode::next_code_point(window, pos);
    if (unicode::is_white_space(c)) {
      seen_space = true;
    } else if (seen_space || is_written_without_spaces(c)) {
      return window.substr(here);
    }
  }
  return {};
}

}  // namespace

std::string make_snippet(std::string_view content, std::string_view query) {
  const std::string lower_content = unicode::to_lower(content);
  const std::string lower_query = unicode::to_lower(query);

  std::size_t position = std::string::npos;
  // find gives npos for a missing word, and npos is larger than every offset, so min keeps the
  // earliest hit. An empty query has no words and leaves npos.
  for (std::string_view word : white_space_words(lower_query)) {
    position = std::min(position, lower_content.find(word));
  }
  if (position == std::string::npos)
    position = 0;

  // With position 100 in 400 bytes of content, the window runs from byte 50 to byte 250, before
  // the boundary adjustments.
  const std::size_t end =
      char_boundary(content, std::min(position + kSnippetAfter, content.size()));
  // Capping start at end keeps `end - start` below from wrapping.
  const std::size_t start = std::min(
      char_boundary(content, position > kSnippetBefore ? position - kSnippetBefore : 0), end);

  std::string snippet;
  if (start > 0) {
    snippet = "...";
    snippet.append(from_first_whole_word(content.substr(start, end - start)));
  } else {
    snippet.assign(content.substr(0, end));
  }
  // This tests the unadjusted window end, so the "..." does not depend on where char_boundary
  // moved the cut.
  if (position + kSnippetAfter < content.size())
    snippet.append("...");
  return snippet;
}

}  // namespace tessary::search
