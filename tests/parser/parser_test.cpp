/*
 * Drives MarkdownParser and its YAML reader through tables of notes and checks each field of the
 * parsed result: title, wiki links with their context windows, headings, body, word count and
 * frontmatter. The main table compares frontmatter by dumping both sides to JSON, so property
 * types and order must match exactly. Further tests pin down which lines count as headings, how
 * known frontmatter keys are split from the rest, and how plain YAML scalars resolve. They also
 * check that hostile, huge or invalid input is refused or handled without crashing.
 */
#include "parser/parser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "models/json.hpp"
#include "models/property.hpp"

namespace tessary::parser {

// Readable failure messages.
void PrintTo(const ExtractedLink& link, std::ostream* os) {
  *os << "{target=\"" << link.target << "\", context=\"" << link.context
      << "\", alias=" << (link.alias ? "\"" + *link.alias + "\"" : std::string("none"))
      << ", line=" << link.line << "}";
}

// The cast makes the level print as a number even if its type is character-sized.
void PrintTo(const Heading& heading, std::ostream* os) {
  *os << "{\"" << heading.text << "\", line=" << heading.line
      << ", level=" << static_cast<int>(heading.level) << "}";
}

namespace {

using models::FrontmatterData;
using models::PropertyMap;
using PV = models::PropertyValue;

// ExtractedLink is laid out as target, context, alias, line. The helper takes line before the
// optional alias so that alias can default to none.
ExtractedLink link(std::string target, std::string context, std::size_t line,
                   std::optional<std::string> alias = std::nullopt) {
  return ExtractedLink{std::move(target), std::move(context), std::move(alias), line};
}

// Builds expected frontmatter in field order: the raw block text, the typed properties, then the
// aliases and tags lists.
FrontmatterData data(std::string raw, PropertyMap properties = {},
                     std::vector<std::string> aliases = {}, std::vector<std::string> tags = {}) {
  return FrontmatterData{std::move(raw), std::move(properties), std::move(aliases),
                         std::move(tags)};
}

// Wraps texts as an array property of string values, the form tags and aliases take among the
// properties.
PV strings(std::vector<std::string> texts) {
  PV::Array items;
  for (auto& t : texts)
    items.push_back(PV::string(std::move(t)));
  return PV::array(std::move(items));
}

// One row of the main table. Fields left out mean no links, no headings, an empty body, zero words
// and no frontmatter.
struct Case {
  std::string name{};
  std::string text{};
  std::string title{};
  std::vector<ExtractedLink> links{};
  std::vector<Heading> headings{};
  std::string body{};
  std::size_t word_count = 0;
  std::optional<FrontmatterData> frontmatter{};
};

// The fallback title passed to every parse; an expected title equal to it means nothing in the
// note named it.
constexpr const char* kFallback = "Fallback";

std::vector<Case> cases() {
  std::vector<Case> all;
  // A level-1 heading becomes the title. Each link's context is its whole line when the line is
  // short, and with no frontmatter the body is the full text.
  all.push_back(
      {.name = "heading title, links with and without alias",
       .text = "# Hello World\nSome text with [[Link One]] and [[Target|Alias]].\n",
       .title = "Hello World",
       .links = {link("Link One", "Some text with [[Link One]] and [[Target|Alias]].", 2),
                 link("Target", "Some text with [[Link One]] and [[Target|Alias]].", 2, "Alias")},
       .headings = {{"Hello World", 1, 1}},
       .body = "# Hello World\nSome text with [[Link One]] and [[Target|Alias]].\n",
       .word_count = 7});
  // A closing fence directly after the opening line is not recognised, so everything stays body.
  // In the next case, one blank line between the fences gives an empty frontmatter.
  all.push_back({.name = "two fence lines make no frontmatter",
                 .text = "---\n---\nbody",
                 .title = kFallback,
                 .body = "---\n---\nbody",
                 .word_count = 1});
  // The body drops the blank line and leading blanks that follow the closing fence.
  all.push_back({.name = "empty block is an empty frontmatter",
                 .text = "---\n\n---\n\n  Body text",
                 .title = kFallback,
                 .body = "Body text",
                 .word_count = 2,
                 .frontmatter = data("")});
  // Frontmatter starts only at the very first byte. A leading blank, or a byte-order mark in the
  // next case, leaves the whole block in the body.
  all.push_back({.name = "leading blank before the fence",
                 .text = " ---\na: 1\n---\n",
                 .title = kFallback,
                 .body = " ---\na: 1\n---\n",
                 .word_count = 2});
  all.push_back({.name = "byte-order mark before the fence",
                 .text = "\xEF\xBB\xBF---\na: 1\n---\n",
                 .title = kFallback,
                 .body = "\xEF\xBB\xBF---\na: 1\n---\n",
                 .word_count = 3});
  // A title key holding an empty text still wins over the heading. The heading's line, 4, counts
  // from the start of the file, frontmatter included.
  all.push_back({.name = "empty title wins over a level-1 heading",
                 .text = "---\ntitle: \"\"\n---\n# Heading\n",
                 .title = "",
                 .headings = {{"Heading", 4, 1}},
                 .body = "# Heading\n",
                 .word_count = 1,
                 .frontmatter = data("title: \"\"", {{"title", PV::string("")}})});
  // Trailing blanks after the opening fence and a blank first line are accepted, and raw omits the
  // blank line. A local tag is dropped, leaving its text as the title.
  all.push_back({.name = "tagged title text, fence trailing blanks",
                 .text = "---  \n\ntitle: !custom Tagged Title\n---\ntext",
                 .title = "Tagged Title",
                 .body = "text",
                 .word_count = 1,
                 .frontmatter =
                     data("title: !custom Tagged Title", {{"title", PV::string("Tagged Title")}})});
  // A number under title is kept as a property but not used as the title, so the level-1 heading
  // supplies it.
  all.push_back({.name = "a title that is not a text falls through to the heading",
                 .text = "---\ntitle: 42\n---\n# Real\n",
                 .title = "Real",
                 .headings = {{"Real", 4, 1}},
                 .body = "# Real\n",
                 .word_count = 1,
                 .frontmatter = data("title: 42", {{"title", PV::number(42)}})});
  // Only a first heading of level 1 titles the note. When a level-2 heading comes first, the later
  // level-1 heading is ignored for the title.
  all.push_back({.name = "first heading of level 2 gives the fallback",
                 .text = "## Second\n# First\n",
                 .title = kFallback,
                 .headings = {{"Second", 1, 2}, {"First", 2, 1}},
                 .body = "## Second\n# First\n",
                 .word_count = 2});
  // A single text is not split on commas; it becomes a one-item tags list.
  all.push_back({.name = "tags as one text with commas",
                 .text = "---\ntags: a, b\n---\n",
                 .title = kFallback,
                 .frontmatter = data("tags: a, b", {{"tags", strings({"a, b"})}}, {}, {"a, b"})});
  // Only text items survive in tags and aliases. A tagged text keeps its value (y), while numbers
  // and booleans are dropped from both the lists and the properties.
  all.push_back({.name = "tags keep only texts; aliases",
                 .text = "---\ntags: [x, 3, true, !t y]\naliases:\n  - One\n  - 2\n---\n",
                 .title = kFallback,
                 .frontmatter = data("tags: [x, 3, true, !t y]\naliases:\n  - One\n  - 2",
                                     {{"tags", strings({"x", "y"})}, {"aliases", strings({"One"})}},
                                     {"One"}, {"x", "y"})});
  // An empty tags value yields neither a tags list nor a property entry.
  all.push_back({.name = "tags with no value",
                 .text = "---\ntags:\n---\n",
                 .title = kFallback,
                 .frontmatter = data("tags:")});
  // domains fills the same slot as tags. Coming later, its value replaces the earlier one, and the
  // properties hold it under tags with no domains key.
  all.push_back(
      {.name = "domains after tags replaces them",
       .text = "---\ntags: [a]\ndomains: [b]\n---\n",
       .title = kFallback,
       .frontmatter = data("tags: [a]\ndomains: [b]", {{"tags", strings({"b"})}}, {}, {"b"})});
  // A non-text type is dropped from the properties entirely.
  all.push_back({.name = "numeric type gives no note type",
                 .text = "---\ntype: 5\n---",
                 .title = kFallback,
                 .frontmatter = data("type: 5")});
  // A text type keeps its capitals and stays among the properties.
  all.push_back({.name = "type keeps its capitals; note_type after it clears it",
                 .text = "---\ntype: Concept\n---\n",
                 .title = kFallback,
                 .frontmatter = data("type: Concept", {{"type", PV::string("Concept")}})});
  // A non-text note_type after a text type leaves neither key among the properties.
  all.push_back({.name = "note_type that is not a text clears an earlier type",
                 .text = "---\ntype: Hub\nnote_type: [x]\n---\n",
                 .title = kFallback,
                 .frontmatter = data("type: Hub\nnote_type: [x]")});
  // A quoted wiki-link text becomes a link property and also an extracted link. Its line counts
  // from the file start, and its context is the YAML line.
  all.push_back(
      {.name = "wiki link as a quoted YAML text is a link and a link property",
       .text = "---\nrelated: \"[[Other Note]]\"\n---\nText\n",
       .title = kFallback,
       .links = {link("Other Note", "related: \"[[Other Note]]\"", 2)},
       .body = "Text\n",
       .word_count = 1,
       .frontmatter = data("related: \"[[Other Note]]\"", {{"related", PV::link("Other Note")}})});
  // Lines starting with # inside frontmatter are YAML comments, not headings, and they stay in
  // raw.
  all.push_back({.name = "a YAML comment line is no heading",
                 .text = "---\n# Comment\nfoo: bar\n---\nText",
                 .title = kFallback,
                 .body = "Text",
                 .word_count = 1,
                 .frontmatter = data("# Comment\nfoo: bar", {{"foo", PV::string("bar")}})});
  // Three hyphens followed by text still close the block, and the rest of that line begins the
  // body.
  all.push_back({.name = "text after the closing hyphens belongs to the body",
                 .text = "---\na: 1\n---more\ntext",
                 .title = kFallback,
                 .body = "more\ntext",
                 .word_count = 2,
                 .frontmatter = data("a: 1", {{"a", PV::number(1)}})});
  // When the YAML reader fails, there is no frontmatter and the whole text, fences included, is
  // body.
  all.push_back({.name = "YAML the reader refuses is no frontmatter",
                 .text = "---\na: [unclosed\n---\nBody",
                 .title = kFallback,
                 .body = "---\na: [unclosed\n---\nBody",
                 .word_count = 2});
  // Two hyphens do not close the block, so the text has no frontmatter.
  all.push_back({.name = "a block with no closing line is no frontmatter",
                 .text = "---\na: 1\n--",
                 .title = kFallback,
                 .body = "---\na: 1\n--",
                 .word_count = 2});
  // A sequence block still gives frontmatter with its raw text, but with no properties.
  all.push_back({.name = "a block that is not a mapping is an empty frontmatter",
                 .text = "---\n- a\n- b\n---\n",
                 .title = kFallback,
                 .frontmatter = data("- a\n- b")});
  // Only a real calendar date becomes a date: 2024-02-29 falls in a leap year, 2023-02-29 does
  // not. Slash dates, yes and quoted numbers stay texts. Nulls are dropped at top level (l) and
  // inside arrays (m), and an object keeps only its text keys.
  all.push_back(
      {.name = "typed properties",
       .text = "---\nd: 2024-02-29\ne: 2023-02-29\nf: 2024/01/01\ng: yes\nk: 3\nl: ~\n"
               "m: [1.5, null, two]\nn: {a: 1, 2: b}\no: !custom tagged\np: \"1\"\n---\n",
       .title = kFallback,
       .frontmatter = data("d: 2024-02-29\ne: 2023-02-29\nf: 2024/01/01\ng: yes\nk: 3\nl: ~\n"
                           "m: [1.5, null, two]\nn: {a: 1, 2: b}\no: !custom tagged\np: \"1\"",
                           {{"d", PV::date("2024-02-29")},
                            {"e", PV::string("2023-02-29")},
                            {"f", PV::string("2024/01/01")},
                            {"g", PV::string("yes")},
                            {"k", PV::number(3)},
                            {"m", PV::array({PV::number(1.5), PV::string("two")})},
                            {"n", PV::object({{"a", PV::number(1)}})},
                            {"o", PV::string("tagged")},
                            {"p", PV::string("1")}})});
  // The h property keeps its inner text whole (A|B), while the extracted link splits out the
  // alias. For nested brackets the link target keeps one bracket ([x) but the property has none.
  // An empty link property is kept yet yields no extracted link.
  all.push_back(
      {.name = "link texts in YAML",
       .text = "---\nh: \"[[A|B]]\"\ni: \"[[[[x]]]]\"\nj: \"[[]]\"\n---\n",
       .title = kFallback,
       .links = {link("A", "h: \"[[A|B]]\"", 2, "B"), link("[x", "i: \"[[[[x]]]]\"", 3)},
       .frontmatter = data("h: \"[[A|B]]\"\ni: \"[[[[x]]]]\"\nj: \"[[]]\"",
                           {{"h", PV::link("A|B")}, {"i", PV::link("x")}, {"j", PV::link("")}})});
  // Embed marks and heading or block references stay in targets, and only the first pipe splits,
  // so the alias is b|c. A blank target gives an empty target with no alias, and a blank alias
  // trims to an empty but present alias. [[a|]] gives no link at all.
  all.push_back({.name = "embeds, references, pipes and blank targets",
                 .text = "![[image.png]] [[Note#Section]] [[N#^block]]\n[[a|b|c]] [[   ]] [[x| ]] "
                         "[[a|]]",
                 .title = kFallback,
                 .links = {link("image.png", "![[image.png]] [[Note#Section]] [[N#^block]]", 1),
                           link("Note#Section", "![[image.png]] [[Note#Section]] [[N#^block]]", 1),
                           link("N#^block", "![[image.png]] [[Note#Section]] [[N#^block]]", 1),
                           link("a", "[[a|b|c]] [[   ]] [[x| ]] [[a|]]", 2, "b|c"),
                           link("", "[[a|b|c]] [[   ]] [[x| ]] [[a|]]", 2),
                           link("x", "[[a|b|c]] [[   ]] [[x| ]] [[a|]]", 2, "")},
                 .body = "![[image.png]] [[Note#Section]] [[N#^block]]\n[[a|b|c]] [[   ]] "
                         "[[x| ]] [[a|]]",
                 .word_count = 2});
  // An opening that never closes ends at the next one: the link is the one that closes.
  all.push_back({.name = "openings inside a target or an alias",
                 .text = "[[a [[b]] [[c|d [[e|f]] [[g[h]]",
                 .title = kFallback,
                 .links = {link("b", "[[a [[b]] [[c|d [[e|f]] [[g[h]]", 1),
                           link("e", "[[a [[b]] [[c|d [[e|f]] [[g[h]]", 1, "f"),
                           link("g[h", "[[a [[b]] [[c|d [[e|f]] [[g[h]]", 1)},
                 .body = "[[a [[b]] [[c|d [[e|f]] [[g[h]]"});
  // Seven hashes, a lone hash and a hash glued to a word are not headings. Indentation and
  // trailing blanks around a heading are trimmed.
  all.push_back({.name = "headings: seven hashes, lone hash, indented, no blank",
                 .text = "####### Seven\n#\n  ## Two  \n#Word\n###### Six",
                 .title = kFallback,
                 .headings = {{"Two", 3, 2}, {"Six", 5, 6}},
                 .body = "####### Seven\n#\n  ## Two  \n#Word\n###### Six",
                 .word_count = 3});
  all.push_back({.name = "line breaks: CRLF and a lone CR",
                 .text = "# Title\r\n[[A]]\r\na\r[[B]]",
                 .title = "Title",
                 .links = {link("A", "[[A]]", 2), link("B", "a\r[[B]]", 3)},
                 .headings = {{"Title", 1, 1}},
                 .body = "# Title\r\n[[A]]\r\na\r[[B]]",
                 .word_count = 2});
  // Unicode white space counts like blanks: it is allowed before the hash and trimmed from heading
  // text, link targets and aliases.
  all.push_back(
      {.name = "Unicode white space",
       .text = "\u00A0# Title\u3000\n[[\u00A0Note\u2003|\u2003Alias\u00A0]] a\u2003b\u0085c",
       .title = "Title",
       .links = {link("Note", "[[\u00A0Note\u2003|\u2003Alias\u00A0]] a\u2003b\u0085c", 2,
                      "Alias")},
       .headings = {{"Title", 1, 1}},
       .body = "\u00A0# Title\u3000\n[[\u00A0Note\u2003|\u2003Alias\u00A0]] a\u2003b\u0085c",
       .word_count = 8});

  // The window runs from 50 characters before the link's start to 50 characters after it, with
  // dots on each cut side. With the link at 60 on a 200-character line, that is characters 10 to
  // 110.
  const std::string a60(60, 'a');
  const std::string line200 = a60 + "[[x]]" + std::string(135, 'b');
  all.push_back({.name = "context window cut on both sides",
                 .text = line200,
                 .title = kFallback,
                 .links = {link("x", "..." + line200.substr(10, 100) + "...", 1)},
                 .body = line200,
                 .word_count = 1});
  // Exactly 50 characters before the link fit the window, so nothing is cut on the left.
  const std::string at50 = std::string(50, 'a') + "[[x]]";
  all.push_back({.name = "a link at character 50 gets no leading dots",
                 .text = at50,
                 .title = kFallback,
                 .links = {link("x", at50, 1)},
                 .body = at50,
                 .word_count = 1});
  // A line of 50 characters from the link's start fits whole; at 51, the last character gives way
  // to the dots.
  const std::string tail51 = "[[x]]" + std::string(46, 'c');
  all.push_back({.name = "trailing dots only past 50 characters from the link",
                 .text = "[[x]]" + std::string(45, 'c') + "\n" + tail51,
                 .title = kFallback,
                 .links = {link("x", "[[x]]" + std::string(45, 'c'), 1),
                           link("x", tail51.substr(0, 50) + "...", 2)},
                 .body = "[[x]]" + std::string(45, 'c') + "\n" + tail51,
                 .word_count = 0});
  // Each é takes two bytes, so a window counted in bytes would keep only 25 of them. The expected
  // context keeps 50.
  std::string e60;
  for (int i = 0; i < 60; ++i)
    e60 += "\u00E9";
  std::string e50;
  for (int i = 0; i < 50; ++i)
    e50 += "\u00E9";
  all.push_back({.name = "context window counts characters, not bytes",
                 .text = e60 + "[[x]]",
                 .title = kFallback,
                 .links = {link("x", "..." + e50 + "[[x]]", 1)},
                 .body = e60 + "[[x]]",
                 .word_count = 1});
  return all;
}

// Every row is parsed with the same fallback title, and SCOPED_TRACE names the failing row.
TEST(MarkdownParser, ParsesTheTableOfNotes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const ParsedNote note = MarkdownParser::parse(c.text, kFallback);
    EXPECT_EQ(note.title, c.title);
    EXPECT_THAT(note.links, ::testing::ElementsAreArray(c.links));
    EXPECT_THAT(note.headings, ::testing::ElementsAreArray(c.headings));
    EXPECT_EQ(note.body, c.body);
    EXPECT_EQ(note.word_count, c.word_count);
    EXPECT_EQ(note.frontmatter.has_value(), c.frontmatter.has_value());
    // Comparing JSON dumps checks property types and order in one string. When either side lacks
    // frontmatter data, only its presence must agree.
    if (note.frontmatter_data && c.frontmatter) {
      EXPECT_EQ(models::dump(models::to_json(*note.frontmatter_data)),
                models::dump(models::to_json(*c.frontmatter)));
    } else {
      EXPECT_EQ(note.frontmatter_data.has_value(), c.frontmatter.has_value());
    }
  }
}

// What is a heading, and so what titles a note: the lines of real vaults that look like one.
TEST(MarkdownParser, HeadingsNeedABlankAndStayOutOfCodeAndFrontmatter) {
  struct HeadingCase {
    const char* name;
    std::string text;
    std::string title;
    std::vector<Heading> headings;
  };
  // A backtick or tilde fence hides headings and closes only on a run of the same character at
  // least as long. A backtick run followed by another backtick on its line opens no fence. An
  // unclosed fence hides the rest of the note, and tag lines and #+ markers are not headings.
  const std::vector<HeadingCase> table = {
      {"a tag line", "#project\nbody", kFallback, {}},
      {"block markers",
       "#+BEGIN_EXAMPLE\nx\n#+END_EXAMPLE\n# Queries",
       "Queries",
       {{"Queries", 4, 1}}},
      {"a heading inside a backtick fence",
       "```sh\n# install the tools\n```\n## Usage",
       kFallback,
       {{"Usage", 4, 2}}},
      {"a tilde fence, closed only by a long enough run of tildes",
       "~~~~\n# a\n~~~\n# b\n~~~~~ \n# Real",
       "Real",
       {{"Real", 6, 1}}},
      {"a backtick run with a backtick after it opens no fence",
       "``` a ` b\n# Title",
       "Title",
       {{"Title", 2, 1}}},
      {"a fence never closed runs to the end", "    ```\n# hidden", kFallback, {}},
      {"a YAML comment", "---\n# a comment\ntags: [x]\n---\n# Body", "Body", {{"Body", 5, 1}}},
      {"frontmatter the YAML reader refuses is text",
       "---\n# Seen\n: : [\n---\n",
       "Seen",
       {{"Seen", 2, 1}}},
      {"hashes without text", "##\n## \t\n#\tTab", "Tab", {{"Tab", 3, 1}}},
      {"a hash and a blank with text",
       "# Zebra crossing",
       "Zebra crossing",
       {{"Zebra crossing", 1, 1}}},
  };
  // Each row is checked both through parse and through extract_headings alone, so the two must
  // agree on which lines are headings.
  for (const HeadingCase& c : table) {
    SCOPED_TRACE(c.name);
    const ParsedNote note = MarkdownParser::parse(c.text, kFallback);
    EXPECT_EQ(note.title, c.title);
    EXPECT_THAT(note.headings, ::testing::ElementsAreArray(c.headings));
    EXPECT_THAT(MarkdownParser::extract_headings(c.text), ::testing::ElementsAreArray(c.headings));
  }
}

// type, tags and aliases go to their own fields; every other key goes to extra.
TEST(MarkdownParser, SplitsKnownKeysFromTheRest) {
  const auto split = MarkdownParser::parse_frontmatter_with_raw(
      "---\ntype: project\ntags: [t]\naliases: A\ntitle: T\n2024: x\nk: 1\nk: 2\n---\n\nbody");
  // raw stops before the closing fence, and blank lines after it are not part of the body.
  EXPECT_EQ(split.raw, "type: project\ntags: [t]\naliases: A\ntitle: T\n2024: x\nk: 1\nk: 2");
  EXPECT_EQ(split.body, "body");
  ASSERT_TRUE(split.frontmatter);
  EXPECT_EQ(split.frontmatter->note_type, "project");
  EXPECT_THAT(split.frontmatter->tags, ::testing::ElementsAre("t"));
  EXPECT_THAT(split.frontmatter->aliases, ::testing::ElementsAre("A"));
  // A key that is not a text counts as the empty key; a repeated key keeps its later value.
  std::map<std::string, YamlValue> extra = {{"title", YamlValue::from_text("T")},
                                            {"", YamlValue::from_text("x")},
                                            {"k", YamlValue::from_int(2)}};
  EXPECT_EQ(split.frontmatter->extra, extra);
}

// With CRLF endings, raw keeps the carriage return of its last line, while the parsed values carry
// none.
TEST(MarkdownParser, CrlfFrontmatterValuesEndAtTheLineBreak) {
  const auto split =
      MarkdownParser::parse_frontmatter_with_raw("---\r\na: b\r\ntags: [x]\r\nc: d\r\n---\r\nbody");
  EXPECT_EQ(split.raw, "a: b\r\ntags: [x]\r\nc: d\r");
  ASSERT_TRUE(split.frontmatter);
  EXPECT_THAT(split.frontmatter->tags, ::testing::ElementsAre("x"));
  std::map<std::string, YamlValue> extra = {{"a", YamlValue::from_text("b")},
                                            {"c", YamlValue::from_text("d")}};
  EXPECT_EQ(split.frontmatter->extra, extra);
}

// Infinite and NaN values stay numbers among the properties. JSON has no form for them, so the
// dump writes null.
TEST(MarkdownParser, InfinityIsANumberWrittenAsNull) {
  const ParsedNote note = MarkdownParser::parse("---\nx: .inf\ny: -.Inf\nz: .nan\n---\n", "t");
  ASSERT_TRUE(note.frontmatter_data);
  const auto& properties = note.frontmatter_data->properties;
  ASSERT_EQ(properties.at("x").type(), PV::Type::Number);
  EXPECT_EQ(properties.at("x").as_number(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(properties.at("y").as_number(), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(properties.at("z").as_number()));
  EXPECT_EQ(models::dump(models::to_json(properties.at("x"))), R"({"type":"number","value":null})");
}

// Plain scalars follow the YAML 1.2 core schema: only true and false are booleans, and octal needs
// 0o. Binary forms, underscores and dates stay text, and integers past the int64 range become
// floats. Quoting or !!str forces text, while a local tag wraps the resolved value.
TEST(YamlReader, ResolvesPlainScalarsByTheCoreSchema) {
  struct Scalar {
    std::string yaml;
    YamlValue expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Scalar> scalars = {
      {"", YamlValue::null()},
      {"~", YamlValue::null()},
      {"Null", YamlValue::null()},
      {"true", YamlValue::from_bool(true)},
      {"FALSE", YamlValue::from_bool(false)},
      {"yes", YamlValue::from_text("yes")},
      {"off", YamlValue::from_text("off")},
      {"0", YamlValue::from_int(0)},
      {"-17", YamlValue::from_int(-17)},
      {"+5", YamlValue::from_int(5)},
      {"0o17", YamlValue::from_int(15)},
      {"0x1F", YamlValue::from_int(31)},
      {"9223372036854775807", YamlValue::from_int(9223372036854775807)},
      {"-9223372036854775808", YamlValue::from_int(std::numeric_limits<std::int64_t>::min())},
      {"18446744073709551616", YamlValue::from_float(18446744073709551616.0)},
      {"1.5", YamlValue::from_float(1.5)},
      {"1.", YamlValue::from_float(1.0)},
      {".5", YamlValue::from_float(0.5)},
      {"-2e3", YamlValue::from_float(-2000.0)},
      {"1e400", YamlValue::from_float(inf)},
      {"+.INF", YamlValue::from_float(inf)},
      {"0b101", YamlValue::from_text("0b101")},
      {"1_000", YamlValue::from_text("1_000")},
      {".", YamlValue::from_text(".")},
      {"2024-01-02", YamlValue::from_text("2024-01-02")},
      {"\"true\"", YamlValue::from_text("true")},
      {"'12'", YamlValue::from_text("12")},
      {"!!str 12", YamlValue::from_text("12")},
      {"!!float 3", YamlValue::from_float(3.0)},
      {"!local 12", YamlValue::tagged("!local", YamlValue::from_int(12))},
      {"|\n  block\n", YamlValue::from_text("block\n")},
  };
  for (const auto& s : scalars) {
    const auto read = read_yaml(s.yaml);
    ASSERT_TRUE(read) << s.yaml << ": " << read.error();
    EXPECT_EQ(*read, s.expected) << s.yaml;
  }
  // A core tag whose text cannot be read as that type is an error, not a fallback to text.
  EXPECT_FALSE(read_yaml("!!int abc")) << "a value that does not fit its core tag";
}

// Mapping entries keep their written order, and a local tag on a collection wraps the whole
// collection.
TEST(YamlReader, KeepsMappingOrderAndTags) {
  const auto read = read_yaml("b: 1\na: !t [x]\n");
  ASSERT_TRUE(read);
  const YamlValue expected = YamlValue::mapping({
      {YamlValue::from_text("b"), YamlValue::from_int(1)},
      {YamlValue::from_text("a"),
       YamlValue::tagged("!t", YamlValue::sequence({YamlValue::from_text("x")}))},
  });
  EXPECT_EQ(*read, expected);
}

// Takes a single text, or the direct text items of a sequence. A tagged text alone gives nothing,
// though inside a sequence its text is kept. Nested sequences, numbers, null and booleans are
// dropped.
TEST(MarkdownParser, StringVecTakesTextsOnly) {
  const YamlValue tagged_text = YamlValue::tagged("!t", YamlValue::from_text("a"));
  EXPECT_THAT(MarkdownParser::yaml_to_string_vec(YamlValue::from_text("a, b")),
              ::testing::ElementsAre("a, b"));
  EXPECT_THAT(MarkdownParser::yaml_to_string_vec(tagged_text), ::testing::IsEmpty());
  EXPECT_THAT(
      MarkdownParser::yaml_to_string_vec(YamlValue::sequence(
          {tagged_text, YamlValue::from_int(1), YamlValue::null(),
           YamlValue::sequence({YamlValue::from_text("nested")}), YamlValue::from_text("b")})),
      ::testing::ElementsAre("a", "b"));
  EXPECT_THAT(MarkdownParser::yaml_to_string_vec(YamlValue::from_bool(true)), ::testing::IsEmpty());
}

// Frontmatter that would take yaml-cpp too deep, or expand without bound, is no frontmatter.
TEST(MarkdownParser, HostileFrontmatterIsNoFrontmatter) {
  // Ten anchors each repeat the previous one eight times, so expanding j would give 8^10 items.
  std::string laughs = "a: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    const char prev = static_cast<char>(c - 1);
    laughs += std::string(1, c) + ": &" + c + " [*" + prev + ",*" + prev + ",*" + prev + ",*" +
              prev + ",*" + prev + ",*" + prev + ",*" + prev + ",*" + prev + "]\n";
  }
  // Deep nesting, built from 100000 sequence markers on one line and from 300 lines each indented
  // one blank more than the last.
  std::string dashes;
  for (int i = 0; i < 100000; ++i)
    dashes += "- ";
  std::string indented;
  for (int i = 0; i < 300; ++i)
    indented += std::string(i, ' ') + "k:\n";
  // Unclosed and closed bracket runs and a brace run nest 100000 deep. The last block is an anchor
  // that refers to itself.
  const std::vector<std::string> blocks = {
      std::string(100000, '['),
      std::string(100000, '[') + std::string(100000, ']'),
      std::string(100000, '{'),
      dashes + "x",
      indented,
      laughs,
      "a: &a [*a]",
  };
  for (const auto& block : blocks) {
    const std::string text = "---\n" + block + "\n---\nbody";
    const ParsedNote note = MarkdownParser::parse(text, "t");
    EXPECT_FALSE(note.frontmatter) << block.substr(0, 40);
    // A refused block leaves the whole text, fences included, as the body.
    EXPECT_EQ(note.body, text);
  }
}

TEST(MarkdownParser, PathologicalLinesStayCheap) {
  // Two million openings, or an opening with no close, must yield no links.
  EXPECT_THAT(MarkdownParser::extract_links(std::string(2'000'000, '[')), ::testing::IsEmpty());
  EXPECT_THAT(MarkdownParser::extract_links("[[" + std::string(2'000'000, 'a')),
              ::testing::IsEmpty());
  // Twenty thousand links on one line are all found, and the last one's context is cut on the
  // left.
  std::string many;
  for (int i = 0; i < 20000; ++i)
    many += "[[n" + std::to_string(i) + "|a]] ";
  const auto links = MarkdownParser::extract_links(many);
  ASSERT_EQ(links.size(), 20000u);
  EXPECT_EQ(links.back().target, "n19999");
  EXPECT_EQ(links.back().context.substr(0, 3), "...");
  // With only ]] added, the last opening ends as [[a|]], which gives no link as in the table.
  // Adding b closes exactly one link.
  std::string unclosed;
  for (int i = 0; i < 100000; ++i)
    unclosed += "[[a|";
  EXPECT_THAT(MarkdownParser::extract_links(unclosed + "]]"), ::testing::IsEmpty());
  EXPECT_THAT(MarkdownParser::extract_links(unclosed + "b]]"), ::testing::SizeIs(1));
  // A three-million-character heading is kept whole as the title.
  const std::string long_heading = "# " + std::string(3'000'000, 'h');
  EXPECT_EQ(MarkdownParser::parse(long_heading, "t").title.size(), 3'000'000u);
}

TEST(MarkdownParser, StaysSafeOnInvalidUtf8) {
  // Stray bytes in frontmatter, heading and link must not stop parsing. The heading keeps its lone
  // byte as is, and each context stays within the input size plus room for two sets of dots.
  const std::string bytes = "---\na: \xFF\xFE\n---\n# \xC3\n[[\xE2\x82|\x80]] \xF0\x9F\x98";
  const ParsedNote note = MarkdownParser::parse(bytes, "t");
  ASSERT_EQ(note.headings.size(), 1u);
  EXPECT_EQ(note.headings[0].text, "\xC3");
  for (const auto& link : note.links)
    EXPECT_LE(link.context.size(), bytes.size() + 6);
}

}  // namespace
}  // namespace tessary::parser
