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
