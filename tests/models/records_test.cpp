/*
 * Tests the records' JSON and text forms and the Note helpers. Each record is written compactly
 * with camelCase keys in field order; absent optional fields are omitted or written as null
 * depending on the record, and non-finite scores as null. The direct writers for summaries, graph
 * data, file trees and notes must give the same bytes as building a JSON value and dumping it,
 * across escapes and invalid UTF-8. Further tests cover note creation and update, SHA-256 content
 * hashes, and parsing of note types, edge texts and sort orders. Vault error messages are covered
 * as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "models/edge.hpp"
#include "models/json.hpp"
#include "models/note.hpp"
#include "vault/error.hpp"
#include "vault/sort_order.hpp"

namespace tessary::models {
namespace {

// Every field gets a distinct value so that a swapped or missing key shows in the text;
// frontmatter stays absent.
Note sample_note() {
  Note note;
  note.id = "n1";
  note.title = "Title";
  note.content = "body";
  note.file_path = "a/b.md";
  note.content_hash = "h";
  note.created_at = 10;
  note.updated_at = 20;
  note.word_count = 1;
  note.note_type = NoteType::Hub;
  note.domains = {"x"};
  note.aliases = {"y", "z"};
  return note;
}

TEST(RecordJson, WritesEachRecordCompactlyInFieldOrder) {
  Note with_frontmatter = sample_note();
  with_frontmatter.frontmatter =
      FrontmatterData{"k: 1", {{"k", PropertyValue::number(1)}}, {"y"}, {"t"}};

  UnresolvedLink fresh = UnresolvedLink::create("s", "Missing");
  fresh.id = "u";
  fresh.created_at = 5;
  UnresolvedLink complete = fresh;
  complete.context = "see [[Missing]]";
  complete.line_number = 3;

  FileTreeNode tree{"vault", "", true, {{"a.md", "a.md", false, {}}}};

  GraphStatistics statistics{3, 2, 1, 4.0 / 3.0, {{"h", "Hub", 2.0}}, {}};

  // A Note without frontmatter leaves the key out, and with frontmatter the key comes last.
  // UnresolvedLink writes absent context and line number as null, FileTreeNode always writes
  // children, and VaultInfo omits recordsRebuilt when its last field is {}. Scores print 2.0 with
  // a fractional part, 0.1 in shortest form, and infinity or NaN as null. averageDegree prints 4/3
  // to seventeen digits.
  const std::vector<std::pair<Json, std::string>> cases = {
      {to_json(sample_note()),
       R"({"id":"n1","title":"Title","content":"body","filePath":"a/b.md","contentHash":"h",)"
       R"("createdAt":10,"updatedAt":20,"wordCount":1,"noteType":"hub","domains":["x"],)"
       R"("aliases":["y","z"]})"},
      {to_json(with_frontmatter),
       R"({"id":"n1","title":"Title","content":"body","filePath":"a/b.md","contentHash":"h",)"
       R"("createdAt":10,"updatedAt":20,"wordCount":1,"noteType":"hub","domains":["x"],)"
       R"("aliases":["y","z"],"frontmatter":{"raw":"k: 1","properties":{"k":{"type":"number",)"
       R"("value":1.0}},"aliases":["y"],"tags":["t"]}})"},
      {to_json(NoteSummary::from(sample_note())),
       R"({"id":"n1","title":"Title","filePath":"a/b.md","noteType":"hub","updatedAt":20,)"
       R"("wordCount":1})"},
      {to_json(fresh),
       R"({"id":"u","sourceId":"s","targetTitle":"Missing","context":null,"lineNumber":null,)"
       R"("createdAt":5})"},
      {to_json(complete),
       R"({"id":"u","sourceId":"s","targetTitle":"Missing","context":"see [[Missing]]",)"
       R"("lineNumber":3,"createdAt":5})"},
      {to_json(tree), R"({"name":"vault","path":"","isDirectory":true,"children":[{"name":"a.md",)"
                      R"("path":"a.md","isDirectory":false,"children":[]}]})"},
      {to_json(FileTreeNode{"empty", "", true, {}}),
       R"({"name":"empty","path":"","isDirectory":true,"children":[]})"},
      {to_json(VaultInfo{"/v", "v", 2, 1, {}}),
       R"({"path":"/v","name":"v","noteCount":2,"edgeCount":1})"},
      {to_json(VaultInfo{"/v", "v", 2, 1, ".corvel/vault.db.damaged-1"}),
       R"({"path":"/v","name":"v","noteCount":2,"edgeCount":1,)"
       R"("recordsRebuilt":".corvel/vault.db.damaged-1"})"},
      {to_json(GraphNode{"a", "A", "note", 2, {"t"}}),
       R"({"id":"a","label":"A","noteType":"note","linkCount":2,"domains":["t"]})"},
      {to_json(GraphData{{}, {{"a", "b", EdgeRelation::AliasOf}}}),
       R"({"nodes":[],"edges":[{"source":"a","target":"b","relation":"alias_of"}]})"},
      {to_json(NodeCentrality{"a", "A", 2.0}), R"({"id":"a","label":"A","score":2.0})"},
      {to_json(NodeCentrality{"a", "A", std::numeric_limits<double>::infinity()}),
       R"({"id":"a","label":"A","score":null})"},
      {to_json(NodeCentrality{"a", "A", std::nan("")}), R"({"id":"a","label":"A","score":null})"},
      {to_json(NodeCentrality{"a", "A", 0.1}), R"({"id":"a","label":"A","score":0.1})"},
      {to_json(statistics),
       R"({"nodeCount":3,"edgeCount":2,"orphanCount":1,"averageDegree":1.3333333333333333,)"
       R"("hubNodes":[{"id":"h","label":"Hub","score":2.0}],"bridgeNodes":[]})"},
  };
  for (const auto& [json, expected] : cases)
    EXPECT_EQ(dump(json), expected);
}

TEST(RecordJson, InvalidUtf8IsReplacedNotThrown) {
  Note note = sample_note();
  note.title = "bad \xff byte";
  // The invalid byte 0xFF becomes the replacement character U+FFFD, bytes EF BF BD, instead of
  // raising an exception.
  EXPECT_NE(dump(to_json(note)).find("bad \xEF\xBF\xBD byte"), std::string::npos);
}

// The direct writers of the long lists must give the very bytes of the JSON library's dump.
TEST(RecordJson, DirectWritersMatchTheDumpByteForByte) {
  // The texts cover plain text, quote and backslash escapes, control characters and valid
  // multibyte text. They also cover invalid bytes, sequences cut short mid-text and at the end,
  // overlong forms, a surrogate half, a code point beyond U+10FFFF and the highest valid ones.
  const std::vector<std::string> texts = {"",
                                          "plain text",
                                          "quote \" and \\ backslash",
                                          "tab\tnew\nline\r",
                                          "\x01\x1f\x7f",
                                          "caf\xc3\xa9 \xe2\x80\x94",
                                          "bad \xff\xfe utf-8",
                                          "cut \xe2\x80",
                                          "/a/b.md",
                                          "\xf0\x9f\x93\x9d note",
                                          "\b\f all \x7f short escapes \x1b",
                                          "overlong \xc0\xaf and \xe0\x80\xaf",
                                          "surrogate \xed\xa0\x80 half",
                                          "beyond \xf4\x90\x80\x80 U+10FFFF",
                                          "last \xf4\x8f\xbf\xbf and \xef\xbf\xbf",
                                          "cut at the end \xf0\x9f\x93"};
  std::vector<NoteSummary> summaries;
  GraphData graph;
  FileTreeNode root{"Vault", "", true, {}};
  std::int64_t number = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    // Pairing each text with the one three places on puts two different texts into every record.
    const std::string& other = texts[(i + 3) % texts.size()];
    // Types cycle through values 0 to 3, word counts run from -5 upward, and the optional list is
    // present only for even i.
    summaries.push_back(
        {text, other, text + ".md", static_cast<NoteType>(i % 4), number,
         static_cast<std::int32_t>(i) - 5,
         i % 2 == 0 ? std::optional<std::vector<std::string>>({text, other}) : std::nullopt});
    // Starting at the lowest int64, dividing by 7 and adding a growing multiple moves the number
    // from large negative values to positive ones without overflow.
    number = number / 7 + static_cast<std::int64_t>(i) * 1'000'000'007;
    graph.nodes.push_back({text, other, "hub", static_cast<std::int32_t>(i), {text, other}});
    graph.edges.push_back({other, text, i % 2 ? EdgeRelation::AliasOf : EdgeRelation::LinksTo});
    root.children.push_back({text, other, i % 2 == 0, {{other, text, false, {}}}});
  }
  // A last summary uses the int64 and int32 maxima and a present but empty list.
  summaries.push_back({"max", "", "", NoteType::Note, std::numeric_limits<std::int64_t>::max(),
                       std::numeric_limits<std::int32_t>::max(), std::vector<std::string>{}});

  // write_json appends to the string it is given, so starting empty makes its output comparable
  // with dump.
  auto written = [](const auto& value) {
    std::string out;
    write_json(out, value);
    return out;
  };
  // Empty lists and empty graph data must match as well.
  EXPECT_EQ(written(summaries), dump(json_array(summaries)));
  EXPECT_EQ(written(std::vector<NoteSummary>{}), dump(json_array(std::vector<NoteSummary>{})));
  EXPECT_EQ(written(graph), dump(to_json(graph)));
  EXPECT_EQ(written(GraphData{}), dump(to_json(GraphData{})));
  EXPECT_EQ(written(root), dump(to_json(root)));

  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Title, content and path come from three consecutive texts, so each field sees every text.
    Note note =
        Note::create(texts[i], texts[(i + 1) % texts.size()], texts[(i + 2) % texts.size()]);
    note.domains = {texts[i]};
    note.aliases = {texts[(i + 4) % texts.size()], "alias"};
    note.note_type = static_cast<NoteType>(i % 4);
    // Odd notes get frontmatter with only raw text set, so the key is tested both present and
    // absent.
    if (i % 2 == 1) {
      note.frontmatter = FrontmatterData{};
      note.frontmatter->raw = texts[i];
    }
    EXPECT_EQ(written(note), dump(to_json(note))) << "text " << i;
  }
  std::string lines;
  for (const std::string& text : texts) {
    lines += text + "\n";
  }
  // One note whose content holds every text, one per line, checks a long body.
  const Note long_note = Note::create("Long", lines, "long.md");
  EXPECT_EQ(written(long_note), dump(to_json(long_note)));
}

TEST(NoteRecord, CreateFillsIdHashTimesAndProvisionalCount) {
  const Note note = Note::create("T", "# Head [[link]] two words", "t.md");
  // The id has the version-4 UUID layout: hex groups of 8-4-4-4-12, a 4 opening the third group
  // and 8, 9, a or b opening the fourth.
  EXPECT_TRUE(std::regex_match(
      note.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(note.content_hash, Note::compute_hash("# Head [[link]] two words"));
  // Creation and update times start equal.
  EXPECT_EQ(note.created_at, note.updated_at);
  EXPECT_GT(note.created_at, 1700000000);
  EXPECT_EQ(note.word_count, 3);  // "Head", "two", "words"
  EXPECT_EQ(note.note_type, NoteType::Note);
  EXPECT_FALSE(note.frontmatter.has_value());
  // Two creations give different ids.
  EXPECT_NE(Note::create("T", "", "t.md").id, note.id);
}

TEST(NoteRecord, UpdateContentKeepsIdentityAndRecomputes) {
  Note note = Note::create("T", "old", "t.md");
  note.created_at = 1;
  note.aliases = {"a"};
  note.update_content("new text\u2003here");
  EXPECT_EQ(note.content, "new text\u2003here");
  EXPECT_EQ(note.content_hash, Note::compute_hash("new text\u2003here"));
  EXPECT_EQ(note.word_count, 3);  // an em space separates words too
  // Updating replaces content, hash and word count, and keeps created_at and aliases.
  EXPECT_EQ(note.created_at, 1);
  EXPECT_EQ(note.aliases, std::vector<std::string>{"a"});
}

TEST(NoteRecord, HashIsLowercaseSha256OfTheExactBytes) {
  // These are the standard SHA-256 digests of the empty string and "abc", in lowercase hex.
  EXPECT_EQ(Note::compute_hash(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Note::compute_hash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Line endings are hashed as given, not normalised.
  EXPECT_NE(Note::compute_hash("a\n"), Note::compute_hash("a\r\n"));
}

TEST(TextForms, NoteTypeLowerCasesFullyAndTrimsNothing) {
  // Matching ignores case over the whole text, so "hUb" matches. A leading space, a plural or a
  // non-ASCII Ö does not, and the error repeats the input after "Unknown note type: ".
  const std::vector<std::pair<std::string, tl::expected<NoteType, std::string>>> cases = {
      {"note", NoteType::Note},
      {"PROJECT", NoteType::Project},
      {"Concept", NoteType::Concept},
      {"hUb", NoteType::Hub},
      {"", tl::unexpected(std::string("Unknown note type: "))},
      {" note", tl::unexpected(std::string("Unknown note type:  note"))},
      {"notes", tl::unexpected(std::string("Unknown note type: notes"))},
      {"NÖTE", tl::unexpected(std::string("Unknown note type: NÖTE"))},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(note_type_from_str(text), expected) << text;
  // Each type's text form reads back as that type.
  for (auto type : {NoteType::Note, NoteType::Concept, NoteType::Hub, NoteType::Project}) {
    EXPECT_EQ(note_type_from_str(to_string(type)), type);
  }
}

TEST(TextForms, EdgeTextsAreCaseSensitive) {
  // Edge texts match only in their exact lowercase form, and the error quotes the input.
  EXPECT_EQ(edge_created_by_from_str("ai_suggested"), EdgeCreatedBy::AiSuggested);
  EXPECT_EQ(edge_created_by_from_str("Extracted").error(), "Unknown edge creator: Extracted");
  EXPECT_EQ(edge_relation_from_str("alias_of"), EdgeRelation::AliasOf);
  EXPECT_EQ(edge_relation_from_str("LINKS_TO").error(), "Unknown edge relation: LINKS_TO");
  // Edge::create defaults to confidence 1.0, creator Extracted, and no context or line number.
  const Edge edge = Edge::create("a", "b", EdgeRelation::LinksTo);
  EXPECT_EQ(edge.confidence, 1.0);
  EXPECT_EQ(edge.created_by, EdgeCreatedBy::Extracted);
  EXPECT_FALSE(edge.context || edge.line_number);
}

TEST(TextForms, SortOrderReadsExactlyTheSixTexts) {
  using vault::SortOrder;
  // Only the exact texts match. The refusal message lists accepted texts such as "modified-desc",
  // and a number is refused.
  EXPECT_EQ(vault::sort_order_from_json("name-asc"), SortOrder::NameAsc);
  EXPECT_EQ(vault::sort_order_from_json("created-asc"), SortOrder::CreatedAsc);
  const auto refused = vault::sort_order_from_json("Name-asc");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("modified-desc"), std::string::npos);
  EXPECT_FALSE(vault::sort_order_from_json(3));
  EXPECT_EQ(vault::to_string(SortOrder::ModifiedDesc), "modified-desc");
}

TEST(VaultErrorText, DisplaysEachVariant) {
  using vault::VaultError;
  // Each error variant prefixes its message with a fixed label; not_initialized takes no message.
  EXPECT_EQ(VaultError::io("No such file").to_string(), "IO error: No such file");
  EXPECT_EQ(VaultError::database("disk I/O error").to_string(), "Database error: disk I/O error");
  EXPECT_EQ(VaultError::not_initialized().to_string(), "Vault not initialized");
  EXPECT_EQ(VaultError::note_not_found("x").to_string(), "Note not found: x");
  EXPECT_EQ(VaultError::invalid_path("Folder path cannot be empty").to_string(),
            "Invalid path: Folder path cannot be empty");
  EXPECT_EQ(VaultError::changed_on_disk("a/b.md").to_string(), "Note changed on disk: a/b.md");
}

}  // namespace
}  // namespace tessary::models
