#include "search/analyzer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessary::search {
namespace {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for_each_word(text, [&](const AnalyzedWord& word) {
    out.emplace_back(word.text);
    return true;
  });
  return out;
}

struct SplitCase {
  std::string text;
  std::vector<std::string> expected;
};

TEST(AnalyzerTest, SplitsAtNonAlphanumericsAndLowerCases) {
  const std::string forty(40, 'a');
  const std::string thirty_nine(39, 'b');
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"  ...  ", {}},
      {"Hello, World!", {"hello", "world"}},
      {"foo_bar don't x-ray", {"foo", "bar", "don", "t", "x", "ray"}},
      {"C++ v2.0", {"c", "v2", "0"}},
      {"Straße ÉCOLE naïve", {"straße", "école", "naïve"}},
      {"İstanbul", {"i\xCC\x87stanbul"}},
      {"ΑΘΗΝΑ", {"αθηνα"}},
      {"a " + forty + " " + thirty_nine + " z", {"a", thirty_nine, "z"}},
      // Decomposed accents are composed first, so both spellings give one word.
      {"Cafe\xCC\x81 caf\xC3\xA9", {"caf\xC3\xA9", "caf\xC3\xA9"}},
      // Invalid bytes separate words and never break the split.
      {"ab\xFF\xFE"
       "cd",
       {"ab", "cd"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(words(c.text), c.expected) << c.text;
  }
}

// Scripts written without spaces: Han, kana and Hangul as overlapping pairs, Thai and Lao as
// dictionary words, each run cut from the letters of other scripts around it.
TEST(AnalyzerTest, CutsScriptsWithoutSpacesIntoUnits) {
  std::string long_han;
  for (int i = 0; i < 20; ++i)
    long_han += "\u538B";  // 60 bytes in one run
  const std::vector<SplitCase> cases = {
      {"\u538B\u7F29\u5DE5\u5177", {"\u538B\u7F29", "\u7F29\u5DE5", "\u5DE5\u5177"}},
      {"\u538B \u7F29", {"\u538B", "\u7F29"}},
      // The prolonged sound mark belongs to kana, which joins Han in one run.
      {"\u6771\u4EAC\u30BF\u30EF\u30FC",
       {"\u6771\u4EAC", "\u4EAC\u30BF", "\u30BF\u30EF", "\u30EF\u30FC"}},
      {"\uC555\uCD95\uC744 \uD480\uB2E4", {"\uC555\uCD95", "\uCD95\uC744", "\uD480\uB2E4"}},
      {"Tar\u5DE5\u5177v2 ok", {"tar", "\u5DE5\u5177", "v2", "ok"}},
      {"\u3001\u538B\u7F29\u3002", {"\u538B\u7F29"}},
      {long_han, std::vector<std::string>(19, "\u538B\u538B")},
      // Thai "compress file" (squeeze, press, file), its marks kept with their words, and Lao
      // "Lao language".
      {"\u0E1A\u0E35\u0E1A\u0E2D\u0E31\u0E14\u0E44\u0E1F\u0E25\u0E4C",
       {"\u0E1A\u0E35\u0E1A", "\u0E2D\u0E31\u0E14", "\u0E44\u0E1F\u0E25\u0E4C"}},
      {"zip\u0E44\u0E1F\u0E25\u0E4C", {"zip", "\u0E44\u0E1F\u0E25\u0E4C"}},
      {"\u0E9E\u0EB2\u0EAA\u0EB2\u0EA5\u0EB2\u0EA7",
       {"\u0E9E\u0EB2\u0EAA\u0EB2", "\u0EA5\u0EB2\u0EA7"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(words(c.text), c.expected) << c.text;
  }
}

TEST(AnalyzerTest, LengthLimitCountsBytesBeforeLowerCasing) {
  // 20 two-byte letters are 40 bytes: dropped; 19 are kept.
  std::string twenty;
  for (int i = 0; i < 20; ++i)
    twenty += "\xC3\xA9";
  EXPECT_TRUE(words(twenty).empty());
  EXPECT_EQ(words(twenty.substr(2)).size(), 1u);
}

TEST(AnalyzerTest, OffsetsPointAtTheWordsInTheText) {
  const std::string text = "one  Two";
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for_each_word(text, [&](const AnalyzedWord& word) {
    spans.emplace_back(word.start, word.end);
    return true;
  });
  EXPECT_EQ(spans, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {5, 8}}));
}

}  // namespace
}  // namespace tessary::search
