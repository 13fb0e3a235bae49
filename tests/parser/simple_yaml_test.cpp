// The fast reader of common frontmatter against the general YAML reader: whatever it takes it
// must read exactly as the library does, and whatever it leaves the library reads as before.
#include "parser/simple_yaml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "parser/parser_yaml.hpp"
#include "support/same_yaml.hpp"

namespace tessary::parser {
namespace {

using tessary::testing::same_yaml;

// Every document here must be taken by the fast reader and give the same value as the library; the
// ASSERTs stop at the first document that is refused or that the library cannot read, so the
// documents after it go unchecked.
TEST(SimpleYaml, ReadsTheCommonShapesAsTheLibraryDoes) {
  const std::vector<std::string> documents = {
      "type: Concept\ntags: [quartz, ember]",
      "aliases:\n  - Alias 12\n  - café alt 12\ntags: single",
      "title: Link über 3\ncreated: 2024-03-13\nrating: 3.5\ndone: true\nsource: \"[[Note 4]]\"\n"
      "nested:\n  key: value\n  list: [1, two, 3]",
      "domains: \"a, b, c\"\nnote_type: hub\nempty:",
      "a: 1\n\n\nb: -5\nc: +7\nd: 0x1F\ne: 0o17\nf: 1e3\ng: .inf\nh: -.Inf\ni: .nan\nj: 1_000",
      "n1: null\nn3: Null\nb1: True\nb2: no\nb3: FALSE",
      "key with blanks: two  inner  blanks\n1: one\ntrue: yes\n1.5: float key",
      "list: []\nq1: 'single \"x\" \\ y'\nq2: \"a: b #c\"\nq3: ''\nq4: \"\"",
      "outer:\n  middle:\n    inner: deep\n    list:\n      - a\n      - 'b'\n  after: 1\nlast: x",
      "tags:\n    -   spaced\n    - \"[[Quoted Link]]\"",
      "path: notes/sub-folder/file.md\nversion: 2 (draft)\nemoji: 😀 ok",
      "ratio: 1.",
      "flow: [ a , \"b c\" ,'d' ]",
  };
  // The fast reader runs first, so a refusal is reported as "not taken" before the library is
  // asked at all.
  for (const std::string& document : documents) {
    const auto simple = read_simple_yaml(document);
    ASSERT_TRUE(simple) << "not taken: " << document;
    const auto library = read_yaml_with_library(document);
    ASSERT_TRUE(library) << document << ": " << library.error();
    EXPECT_TRUE(same_yaml(*simple, *library)) << document;
  }
}

// Each document must be refused by the fast reader, and then the general read_yaml must match the
// library: the same value when both succeed, the same error text when both fail.
TEST(SimpleYaml, LeavesEveryOtherShapeToTheLibrary) {
  // Key k0 starts at column 0 and each level adds two spaces, so k39 sits behind 78 spaces; the
  // leaf at 80 spaces makes 41 nested mappings.
  std::string deep;
  for (int level = 0; level < 40; ++level)
    deep += std::string(2 * level, ' ') + "k" + std::to_string(level) + ":\n";
  deep += std::string(80, ' ') + "leaf: 1";
  const std::vector<std::string> documents = {
      "a: 1 # comment",
      "# comment\na: 1",
      "a:\t1",
      "a: 1\r\nb: 2",
      "a: &anchor 1\nb: *anchor",
      "a: !custom 1",
      "a: !!str 1",
      "a: multi\n  line",
      "a: \"escaped \\n\"",
      "a: 'it''s'",
      "a: 1\na: 2",
      "- a\n- b",
      "---\na: 1",
      "a: 1\n...",
      "  a: 1",
      deep,
      "a: 1 ",
      "a:  ",
      "a:value",
      "a:\n  - b: c",
      "a:\n  - [x]",
      "a: {b: 1}",
      "a: [b, [c]]",
      "a: [b,]",
      "a: |\n  block",
      "a: >\n  folded",
      "? complex\n: value",
      "%YAML 1.2\n---\na: 1",
      "a: @x",
      "a: `x`",
      "a: -",
      "a: \xc2\xa0x",
      "a: x\xe2\x80\xa8y",
      "\xef\xbb\xbf"
      "a: 1",
      "a:\n  b: 1\n c: 2",
      "a:\n  - x\n    - y",
      "a: x\n\n   \nb: y",
      "\"quoted key\": 1",
      "a: [x] y",
      "",
      "just text",
      "a: \xff",
  };
  for (const std::string& document : documents) {
    EXPECT_FALSE(read_simple_yaml(document)) << "taken: " << document;
    const auto read = read_yaml(document);
    const auto library = read_yaml_with_library(document);
    // Success must agree first; only then is comparing the values or the error texts meaningful.
    ASSERT_EQ(read.has_value(), library.has_value()) << document;
    if (read) {
      EXPECT_TRUE(same_yaml(*read, *library)) << document;
    } else {
      EXPECT_EQ(read.error(), library.error()) << document;
    }
  }
}

// Documents built from the shapes the fast reader takes, with pieces that it must refuse mixed
// in at random places.
class DocumentMaker {
 public:
  // The seed fixes the whole sequence of documents, so the seed printed by the random test replays
  // the same run.
  explicit DocumentMaker(std::uint32_t seed) : random_(seed) {}

  // One to six top-level entries, then zero to two pieces inserted at random byte offsets; an
  // offset may fall inside a word or inside a multi-byte key such as "ünï".
  std::string make() {
    std::string text;
    const int entries = pick(1, 6);
    for (int i = 0; i < entries; ++i)
      entry(text, 0, 0);
    const int mutations = pick(0, 2);
    for (int i = 0; i < mutations; ++i) {
      // The upper bound is the text size itself, so a piece may also be appended at the very end.
      const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size())));
      text.insert(at, kPieces[static_cast<std::size_t>(pick(0, kPieceCount - 1))]);
    }
    // The last byte is usually the final line feed, but when a piece was appended at the end, that
    // piece loses its last byte instead.
    if (!text.empty() && pick(0, 1) == 0)
      text.pop_back();  // without the last line feed, as a frontmatter block gives it
    return text;
  }

 private:
  // Both bounds are inclusive: pick(0, 3) yields 0, 1, 2 or 3.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string word() { return kWords[static_cast<std::size_t>(pick(0, kWordCount - 1))]; }

  // Cases 2 and 3 fall to the default, so half the scalars are plain and a quarter each are
  // double- or single-quoted.
  std::string scalar() {
    switch (pick(0, 3)) {
      case 0:
        return "\"" + word() + "\"";
      case 1:
        return "'" + word() + "'";
      default:
        return word();
    }
  }

  // Case 0 leaves the value empty, cases 1 and 2 give a scalar, case 3 a flow list of zero to
  // three items, case 4 a block list and the default a nested mapping. From depth 3 on only cases
  // 0 to 3 are drawn, which ends the recursion: an entry at depth 3 never nests further.
  void entry(std::string& text, std::size_t indent, int depth) {
    const std::string pad(indent, ' ');
    text += pad + kKeys[static_cast<std::size_t>(pick(0, kKeyCount - 1))] + ":";
    switch (depth < 3 ? pick(0, 5) : pick(0, 3)) {
      case 0:
        text += "\n";
        break;
      case 1:
      case 2: {
        text += " " + scalar() + "\n";
        break;
      }
      case 3: {
        text += " [";
        const int items = pick(0, 3);
        for (int i = 0; i < items; ++i)
          text += (i ? ", " : "") + scalar();
        text += "]\n";
        break;
      }
      case 4: {
        text += "\n";
        // List items are indented one to three spaces beyond their key.
        const std::string item_pad(indent + static_cast<std::size_t>(pick(1, 3)), ' ');
        const int items = pick(1, 3);
        for (int i = 0; i < items; ++i)
          text += item_pad + "- " + scalar() + "\n";
        break;
      }
      default: {
        text += "\n";
        const std::size_t inner = indent + static_cast<std::size_t>(pick(1, 3));
        const int entries = pick(1, 3);
        for (int i = 0; i < entries; ++i)
          entry(text, inner, depth + 1);
        break;
      }
    }
    // Roughly one entry in eight is followed by a blank line.
    if (pick(0, 7) == 0)
      text += "\n";
  }

  // Each count must equal the length of its array, because indices are drawn from 0 to count minus
  // 1.
  static constexpr int kKeyCount = 9;
  static constexpr const char* kKeys[kKeyCount] = {"tags", "aliases", "type", "title", "k",
                                                   "1",    "true",    "a b",  "ünï"};
  static constexpr int kWordCount = 24;
  static constexpr const char* kWords[kWordCount] = {
      "x",   "two words", "true", "no",  "null", "~",     "1",          "-5",
      "+3",  "0x1F",      "0o7",  "1e3", "1.",   ".inf",  "-.inf",      ".nan",
      "007", "1_000",     "café", "a/b", "(x)",  "[[L]]", "2024-02-30", "Alias 12"};
  static constexpr int kPieceCount = 16;
  static constexpr const char* kPieces[kPieceCount] = {
      " ", "  ", "\n", "#", ": ", "-", "- ", "[", "]", ",", "\"", "'", "\t", "&a ", "*a", "!"};

  std::mt19937 random_;
};

TEST(SimpleYaml, AgreesWithTheLibraryOnRandomDocuments) {
  // With the variable set, its decimal value reproduces a printed run; otherwise each run draws a
  // fresh seed.
  const char* replay = std::getenv("TESSARY_YAML_SEED");
  const std::uint32_t seed = replay ? static_cast<std::uint32_t>(std::strtoul(replay, nullptr, 10))
                                    : std::random_device{}();
  std::cout << "random YAML documents, seed " << seed << " (replay: TESSARY_YAML_SEED=" << seed
            << ")\n";
  DocumentMaker maker(seed);
  std::size_t taken = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string document = maker.make();
    const auto simple = read_simple_yaml(document);
    // Refused documents are skipped: only documents the fast reader takes can be compared with the
    // library.
    if (!simple)
      continue;
    ++taken;
    const auto library = read_yaml_with_library(document);
    ASSERT_TRUE(library) << "taken, but the library refuses it:\n" << document;
    // ASSERT stops at the first disagreement and prints that document; together with the seed
    // printed above, the failing run can be replayed.
    ASSERT_TRUE(same_yaml(*simple, *library)) << "read otherwise than the library:\n" << document;
  }
  // The documents are mostly of the fast reader's shapes, so most must have been compared.
  EXPECT_GT(taken, 1000u);
}

}  // namespace
}  // namespace tessary::parser
