// The text shown with a search hit: a window of the note's content around the first
// occurrence of any query word. Lengths and positions are bytes of UTF-8. Stateless.
#pragma once

#include <string>
#include <string_view>

namespace tessary::search {

// Bytes kept before and after the match position.
inline constexpr std::size_t kSnippetBefore = 50;
inline constexpr std::size_t kSnippetAfter = 150;

// Both texts are lower-cased; the query is split at runs of white space into words taken as
// they stand (operators, quotes and field prefixes included). The window runs from 50 bytes
// before the earliest occurrence of any word (the start of the content when none occurs) to
// 150 bytes after it, each cut moved back to the first byte of the character it falls in. A
// window that does not start the content begins with "..." and its first whole word (one that
// follows white space, or any character of Han, kana, Hangul, Thai or Lao); "..." is appended
// when the content goes on past the window.
std::string make_snippet(std::string_view content, std::string_view query);

}  // namespace tessary::search
