#include "search/snippet.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessary::search {
namespace {

// Words of `filler` letters separated by single blanks, `size` bytes long.
std::string text_of(std::size_t size) {
  std::string out;
  while (out.size() < size)
    out += (out.size() % 10 == 9) ? ' ' : 'x';
  return out;
}

// Content whose only occurrence of "needle" starts at `at`, `size` bytes in all.
std::string with_needle_at(std::size_t at, std::size_t size) {
  std::string content = text_of(size);
  content.replace(at, 6, "needle");
  return content;
}

TEST(SnippetTest, MatchNearTheStartKeepsTheBeginning) {
  const std::string content = with_needle_at(30, 400);
  EXPECT_EQ(make_snippet(content, "needle"), content.substr(0, 180) + "...");
  const std::string short_content = with_needle_at(30, 180);
  EXPECT_EQ(make_snippet(short_content, "needle"), short_content);
}

TEST(SnippetTest, MatchAtExactlyFiftyHasNoLeadingEllipsis) {
  const std::string content = with_needle_at(50, 400);
  EXPECT_EQ(make_snippet(content, "needle"), content.substr(0, 200) + "...");
}

TEST(SnippetTest, LaterMatchStartsAtTheFirstWholeWordOfTheWindow) {
  const std::string content = with_needle_at(200, 500);
  const std::string window = content.substr(150, 200);
  const std::size_t space = window.find(' ');
  std::string expected = "..." + window.substr(window.find_first_not_of(' ', space)) + "...";
  EXPECT_EQ(make_snippet(content, "needle"), expected);

  const std::string ends = with_needle_at(200, 350);
  EXPECT_FALSE(make_snippet(ends, "needle").ends_with("..."));
}

TEST(SnippetTest, NoMatchGivesTheFirstBytes) {
  const std::string content = text_of(300);
  EXPECT_EQ(make_snippet(content, "absent"), content.substr(0, 150) + "...");
  EXPECT_EQ(make_snippet("short", "absent"), "short");
  EXPECT_EQ(make_snippet("short", ""), "short");
  EXPECT_EQ(make_snippet("", "anything"), "");
}

TEST(SnippetTest, QueryWordsAreTakenAsTheyStandAndWithoutCase) {
  const std::string content = with_needle_at(100, 400);
  // Capitals in the query find the small letters; the earliest word wins.
  EXPECT_EQ(make_snippet(content, "NEEDLE"), make_snippet(content, "needle"));
  EXPECT_EQ(make_snippet(content, "zzz needle"), make_snippet(content, "needle"));
  // A field prefix stays part of the word, so it finds nothing here.
  EXPECT_EQ(make_snippet(content, "content:needle"), content.substr(0, 150) + "...");
}

TEST(SnippetTest, WindowWithoutWhiteSpaceIsOnlyEllipses) {
  const std::string content = std::string(100, 'a') + "needle" + std::string(300, 'b');
  EXPECT_EQ(make_snippet(content, "needle"), "......");
  const std::string ends = std::string(100, 'a') + "needle";
  EXPECT_EQ(make_snippet(ends, "needle"), "...");
}

// Scripts written without spaces start a word at any character, so their windows keep text.
TEST(SnippetTest, WindowsOfTextWithoutSpacesStartAtACharacter) {
  std::string han;
  for (int i = 0; i < 40; ++i)
    han += "\u6587";  // 3 bytes each
  const std::string content = "ab" + han + "\u538B\u7F29" + han + han;
  // The match is at byte 122; the cuts at 72 and 272 move back to the characters' starts.
  EXPECT_EQ(make_snippet(content, "\u538B\u7F29"), "..." + content.substr(71, 272 - 71) + "...");
}

TEST(SnippetTest, CutsInsideMultiByteCharactersMoveBackToWholeCharacters) {
  // Two-byte and three-byte letters everywhere, so the cuts land inside them.
  for (const std::string unit : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (std::size_t lead = 0; lead < 4; ++lead) {
      std::string content(lead, 'x');
      for (int i = 0; i < 40; ++i)
        content += unit + " ";
      content += "needle ";
      for (int i = 0; i < 80; ++i)
        content += unit;
      const std::string snippet = make_snippet(content, "needle");
      // Valid UTF-8: every continuation byte follows a lead byte.
      for (std::size_t i = 0; i < snippet.size(); ++i) {
        const auto c = static_cast<unsigned char>(snippet[i]);
        if ((c & 0xC0) == 0x80) {
          ASSERT_GT(i, 0u);
        }
      }
      EXPECT_TRUE(snippet.starts_with("...")) << snippet;
      EXPECT_NE(snippet.find("needle"), std::string::npos) << snippet;
      const std::string body = snippet.substr(3, snippet.size() - 6);
      EXPECT_NE(content.find(body), std::string::npos) << snippet;
    }
  }
}

TEST(SnippetTest, LowerCasingThatGrowsTheTextStaysInside) {
  // "İ" lower-cases to three bytes, so positions in the lower-cased text run past the content.
  std::string content;
  for (int i = 0; i < 100; ++i)
    content += "\xC4\xB0";
  content += " needle";
  const std::string snippet = make_snippet(content, "needle");
  EXPECT_TRUE(snippet.starts_with("...")) << snippet;
}

}  // namespace
}  // namespace tessary::search
