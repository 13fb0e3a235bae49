// The manager's path helpers: components, containment, trimming and diagnostic quoting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vault/paths.hpp"

namespace tessary::vault::paths {
namespace {

using ::testing::ElementsAre;

// Checks the path helpers against fixed inputs and expected outputs: splitting into components,
// prefix containment, prefix stripping, last-component extraction, separator and white-space
// trimming, lossy UTF-8 conversion and escaped diagnostic quoting. The tests share no state.
TEST(Paths, ComponentsAndContainment) {
  EXPECT_THAT(components("/a//b/./c/"), ElementsAre("/", "a", "b", "c"));
  EXPECT_THAT(components("./a/../b"), ElementsAre(".", "a", "..", "b"));
  EXPECT_TRUE(starts_with("/v/a/b", "/v"));
  EXPECT_TRUE(starts_with("/v/", "/v"));
  // Containment goes by whole components: /vault-x begins with the characters of /vault yet is not
  // inside it.
  EXPECT_FALSE(starts_with("/vault-x/a", "/vault"));
  EXPECT_FALSE(starts_with("/etc", "/v"));
  EXPECT_FALSE(starts_with("v/a", "/v"));
  EXPECT_EQ(strip_prefix("/v/a//b.md", "/v").value(), "a/b.md");
  EXPECT_EQ(last_component("/v/name/").value(), "name");
  EXPECT_FALSE(last_component("/"));
  EXPECT_FALSE(last_component("a/.."));
}

TEST(Paths, Trimming) {
  EXPECT_EQ(trim_folder_path("//a/b//"), "a/b");
  EXPECT_EQ(trim_folder_path("\\/x/\\"), "/x/");  // the second pass uncovers the slashes
  EXPECT_EQ(trim_folder_path("/\\a\\/"), "a");
  EXPECT_EQ(trim_white_space("\u3000 name\t\n"), "name");
  EXPECT_EQ(trim_white_space(" \t "), "");
}

TEST(Paths, Utf8) {
  // The byte 0xff is not UTF-8, so it becomes the three-byte replacement character.
  EXPECT_EQ(to_text(std::filesystem::path("a\xff")), "a\xef\xbf\xbd");
}

TEST(Paths, DebugQuote) {
  EXPECT_EQ(debug_quote("/v/plain é.md"), "\"/v/plain é.md\"");
  EXPECT_EQ(debug_quote("q\"b\\\n\t\r\x1b\x7f\xff"), "\"q\\\"b\\\\\\n\\t\\r\\u{1b}\\u{7f}\\xff\"");
}

}  // namespace
}  // namespace tessary::vault::paths
