/*
 * Tests the UTF-8 helpers. It covers full lowercase mapping, which may lengthen text, and
 * classifying letters, digits and White_Space beyond ASCII. It also covers decoding that yields
 * U+FFFD for each byte that starts no valid sequence. Validation must reject overlong forms,
 * surrogates, values past U+10FFFF and truncated sequences.
 */
#include "models/unicode.hpp"

#include <gtest/gtest.h>

namespace tessary::models::unicode {
namespace {

TEST(Unicode, LowerCasesWithTheFullMapping) {
  EXPECT_EQ(to_lower("Hello WORLD"), "hello world");
  EXPECT_EQ(to_lower("ÄÖÜ Straße"), "äöü straße");
  EXPECT_EQ(to_lower("İ"), "i\u0307");  // grows: one code point becomes two
  EXPECT_EQ(to_lower("ΣΊΣΥΦΟΣ"), "σίσυφος");
  // An invalid byte becomes the replacement character rather than being dropped or copied through.
  EXPECT_EQ(to_lower("\xff"), "\uFFFD");
}

TEST(Unicode, ClassifiesLettersDigitsAndWhiteSpace) {
  // Letters and numbers outside ASCII count too, including a non-Latin digit and a vulgar
  // fraction.
  for (char32_t c : {U'a', U'Z', U'7', U'é', U'ж', U'中', U'٣', U'½'}) {
    EXPECT_TRUE(is_alphanumeric(c)) << static_cast<int>(c);
  }
  // No-break space is white space, and neither it nor the euro sign counts as alphanumeric.
  for (char32_t c : {U'_', U'-', U' ', U'!', U'€', U'\u00A0'}) {
    EXPECT_FALSE(is_alphanumeric(c)) << static_cast<int>(c);
  }
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u00A0', U'\u2003', U'\u3000', U'\u0085'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<int>(c);
  }
  EXPECT_FALSE(is_white_space(U'\u200B'));  // zero-width space is not White_Space
}

TEST(Unicode, DecodesMalformedBytesOneAtATime) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\x28\xED\xA0\x80\xF8";
  std::vector<char32_t> decoded;
  // next_code_point advances pos itself, so the loop has no increment. Each bad byte yields its
  // own U+FFFD, and an ASCII byte after a broken lead byte is still decoded.
  for (std::size_t pos = 0; pos < text.size();)
    decoded.push_back(next_code_point(text, pos));
  const std::vector<char32_t> expected = {U'a', U'é',   U'€',   U'😀',   0xFFFD,
                                          U'(', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD};
  EXPECT_EQ(decoded, expected);
  EXPECT_EQ(char_count("aé€😀"), 4u);
  EXPECT_EQ(to_valid_utf8("ok\xFFé"), "ok\uFFFDé");
  // A cut-off sequence gives one replacement per byte, not one for the whole fragment.
  EXPECT_EQ(to_valid_utf8("\xE2\x82"), "\uFFFD\uFFFD");
}

TEST(Unicode, ValidatesUtf8) {
  EXPECT_TRUE(is_valid_utf8("plain ascii text and more"));
  EXPECT_TRUE(is_valid_utf8("Ärger \xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
  EXPECT_FALSE(is_valid_utf8("abcdefgh\xe2\x82"));  // cut short
}

}  // namespace
}  // namespace tessary::models::unicode
