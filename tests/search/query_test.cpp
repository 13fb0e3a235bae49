#include "search/query.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessary::search {
namespace {

constexpr std::string_view kBoth[] = {kTitleColumn, kContentColumn};
constexpr std::string_view kTitle[] = {kTitleColumn};

struct Case {
  std::string query;
  std::optional<std::string> expected;
};

TEST(QueryTest, TranslatesTheSyntaxIntoQuotedStrings) {
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"alpha", R"("alpha")"},
      {"alpha beta", R"(("alpha") OR ("beta"))"},
      {"alpha OR beta", R"(("alpha") OR ("beta"))"},
      {"alpha AND beta", R"(("alpha") AND ("beta"))"},
      {"a AND b c", R"((("a") AND ("b")) OR ("c"))"},
      {"+alpha beta", R"("alpha")"},
      {"+alpha +beta", R"(("alpha") AND ("beta"))"},
      {"alpha -beta", R"(("alpha") NOT ("beta"))"},
      {"alpha NOT beta", R"(("alpha") NOT ("beta"))"},
      {"a AND NOT b", R"(("a") NOT ("b"))"},
      {"-alpha", std::nullopt},
      {"NOT alpha", std::nullopt},
      {R"("quick brown fox")", R"("quick brown fox")"},
      {R"("quick bro"*)", R"("quick bro" *)"},
      {"title:alpha", R"(title : "alpha")"},
      {"content:\"two words\"", R"(content : "two words")"},
      {"title:(a b)", R"((title : "a") OR (title : "b"))"},
      {"(a OR b) AND c", R"((("a") OR ("b")) AND ("c"))"},
      {"pre*", R"("pre" *)"},
      {"foo_bar", R"("foo_bar")"},
      // No letters or digits: nothing to find, and an OR partner still counts.
      {"!!!", std::nullopt},
      {"!!! alpha", R"("alpha")"},
      {"+!!! alpha", std::nullopt},
      {R"("")", std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = to_fts5_query(c.query, kBoth);
    ASSERT_TRUE(result) << c.query << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.query;
  }
}

// Ranking counts a disjunction's document frequencies among its matches: an expression that
// excludes or requires anything must never pass for one, whatever its phrases hold.
TEST(QueryTest, DisjunctionsJoinTheirPhrasesWithOrAlone) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"alpha", true},
      {"alpha beta OR gamma", true},
      {"title:(a b) content:c", true},
      {"pre* \"two words\"", true},
      {"\"rock AND roll\" \"NOT this\"", true},
      {"alpha AND beta", false},
      {"+alpha +beta", false},
      {"alpha -beta", false},
      {"a OR (b NOT c)", false},
      {"(a OR b) AND c", false},
  };
  for (const auto& [query, disjunction] : cases) {
    auto expression = to_fts5_query(query, kBoth);
    ASSERT_TRUE(expression && *expression) << query;
    EXPECT_EQ(is_disjunction(**expression), disjunction) << query << " -> " << **expression;
  }
  // A doubled quote stays inside its phrase.
  EXPECT_TRUE(is_disjunction(R"("x""AND""y" OR "z")"));
  EXPECT_FALSE(is_disjunction(R"("x""" AND "y")"));
}

TEST(QueryTest, DefaultFieldsBecomeColumnFilters) {
  auto result = to_fts5_query("alpha content:beta", kTitle);
  ASSERT_TRUE(result);
  EXPECT_EQ(**result, R"((title : "alpha") OR (content : "beta"))");
}

TEST(QueryTest, UserTextNeverBecomesFts5Syntax) {
  // Each of these is data: FTS5 operators, column filters, NEAR groups, the initial-token
  // mark and quotes inside words all end up inside quoted strings.
  const std::vector<Case> cases = {
      {"NEAR(alpha beta)", R"(("NEAR") OR (("alpha") OR ("beta")))"},
      {"alpha NEAR/2 beta", R"(("alpha") OR ("NEAR/2") OR ("beta"))"},
      {"{title}:x", R"("{title}:x")"},
      {"- title : x", R"(("title") OR ("x"))"},
      {"^alpha", R"("^alpha")"},
      {R"(don"t)", R"("don""t")"},
      {R"(a"OR"b)", R"("a""OR""b")"},
      {"id:123", R"("id:123")"},
      {"and or not", R"(("and") OR ("or") OR ("not"))"},
      {"Title:x", R"("Title:x")"},
      {std::string("al\0pha", 6), R"("al pha")"},  // FTS5 would end the string at a NUL
  };
  for (const auto& c : cases) {
    auto result = to_fts5_query(c.query, kBoth);
    ASSERT_TRUE(result) << c.query << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.query;
  }
}

// A mark or operator with nothing to act on is no operator: typed titles such as
// "Daily - Plans" are found by their words, and half-typed queries still search.
TEST(QueryTest, MarksWithNothingToActOnAreNoOperators) {
  const std::vector<Case> cases = {
      {"Daily - Plans", R"(("Daily") OR ("Plans"))"},
      {"Daily - Plans*", R"(("Daily") OR ("Plans" *))"},
      {"alpha + beta", R"(("alpha") OR ("beta"))"},
      {"alpha -", R"("alpha")"},
      {"alpha +", R"("alpha")"},
      {"-", std::nullopt},
      {"(alpha -)", R"("alpha")"},
      {"alpha -*", R"("alpha")"},
      {"*", std::nullopt},
      {"alpha *", R"("alpha")"},
      {"AND alpha", R"("alpha")"},
      {"alpha OR", R"("alpha")"},
      {"alpha AND", R"("alpha")"},
      {"alpha AND OR beta", R"(("alpha") AND ("beta"))"},
      {"alpha AND - beta", R"(("alpha") AND ("beta"))"},
      {"alpha NOT", R"("alpha")"},
      {"alpha -NOT", R"("alpha")"},
      {"alpha NOT OR beta", R"(("alpha") OR ("beta"))"},
      {R"(alpha "beta)", R"(("alpha") OR ("""beta"))"},
      {R"("two words)", R"(("""two") OR ("words"))"},
      {"title: alpha", R"(("title:") OR ("alpha"))"},
      {"(title:)", R"("title:")"},
      // The rest of the syntax keeps its meaning next to a stray mark.
      {"- alpha -beta", R"(("alpha") NOT ("beta"))"},
      {"+ +alpha beta", R"("alpha")"},
  };
  for (const auto& c : cases) {
    auto result = to_fts5_query(c.query, kBoth);
    ASSERT_TRUE(result) << c.query << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.query;
  }
}

TEST(QueryTest, MalformedParenthesesSayWhatAndWhere) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(alpha", "unbalanced parenthesis: '(' at position 1 is not closed"},
      {"alpha)", "unbalanced parenthesis: ')' at position 6 has no matching '('"},
      {"()", "the parentheses at position 1 enclose nothing"},
      // Positions count characters, not bytes.
      {"héllo (", "unbalanced parenthesis: '(' at position 7 is not closed"},
  };
  for (const auto& [query, message] : cases) {
    auto result = to_fts5_query(query, kBoth);
    ASSERT_FALSE(result) << query;
    EXPECT_EQ(result.error(), message) << query;
  }
}

TEST(QueryTest, DeepNestingIsRefused) {
  std::string query(1000, '(');
  query += "a";
  query += std::string(1000, ')');
  auto result = to_fts5_query(query, kBoth);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("nested too deeply"), std::string::npos);
}

}  // namespace
}  // namespace tessary::search
