// Row mapping: tolerant columns fall back to their defaults, a value of the wrong kind
// anywhere else fails the lookup (and a list as a whole) without harming the connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/schema.hpp"
#include "db_test_support.hpp"

namespace tessary::db::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Fixture that stores a note and then corrupts one column of it directly in SQL.
class RowMappingTest : public DbTest {
 protected:
  // Stores a note and then overwrites one of its columns with a raw value.
  models::Note note_with(const std::string& column, SqlValue value) {
    models::Note note = store("Raw", "raw.md");
    // The column name is joined into the SQL, since only values can be bound. ?1 is the id and ?2
    // the raw value.
    exec("UPDATE notes SET " + column + " = ?2 WHERE id = ?1", {note.id, value});
    return note;
  }
};

// check runs against the note read back after the column was overwritten.
struct TolerantNoteCase {
  const char* column;
  const char* stored;
  void (*check)(const models::Note& note);
};

class TolerantNoteColumns : public RowMappingTest,
                            public ::testing::WithParamInterface<TolerantNoteCase> {};

// A tolerant column holding garbage still lets both the single lookup and the full list succeed.
TEST_P(TolerantNoteColumns, ReadBackWithTheirDefaults) {
  models::Note note = note_with(GetParam().column, GetParam().stored);
  auto stored = db().get_note(note.id);
  ASSERT_TRUE(stored) << stored.error().message();
  ASSERT_TRUE(stored->has_value());
  GetParam().check(**stored);
  // Still listed.
  auto all = db().get_all_notes();
  ASSERT_TRUE(all) << all.error().message();
  EXPECT_EQ(all->size(), 1u);
}

// A known note_type spelling is read as its variant and an unknown one as Note. Lists that are not
// valid JSON, or that hold a wrong element type or the wrong shape, read as empty. Frontmatter
// that does not parse into frontmatter reads as nullopt.
INSTANTIATE_TEST_SUITE_P(
    Garbage, TolerantNoteColumns,
    ::testing::Values(
        TolerantNoteCase{
            "note_type", "Concept",
            [](const models::Note& n) { EXPECT_EQ(n.note_type, models::NoteType::Concept); }},
        TolerantNoteCase{
            "note_type", "idea",
            [](const models::Note& n) { EXPECT_EQ(n.note_type, models::NoteType::Note); }},
        TolerantNoteCase{"domains", "not json",
                         [](const models::Note& n) { EXPECT_THAT(n.domains, IsEmpty()); }},
        TolerantNoteCase{"domains", "[\"ok\", 3]",
                         [](const models::Note& n) { EXPECT_THAT(n.domains, IsEmpty()); }},
        TolerantNoteCase{"aliases", "{\"a\": 1}",
                         [](const models::Note& n) { EXPECT_THAT(n.aliases, IsEmpty()); }},
        TolerantNoteCase{"aliases", "",
                         [](const models::Note& n) { EXPECT_THAT(n.aliases, IsEmpty()); }},
        TolerantNoteCase{"frontmatter_json", "{\"raw\": 1}",
                         [](const models::Note& n) { EXPECT_EQ(n.frontmatter, std::nullopt); }},
        TolerantNoteCase{"frontmatter_json", "[[[[",
                         [](const models::Note& n) { EXPECT_EQ(n.frontmatter, std::nullopt); }}),
    [](const auto& info) {
      // Column plus index keeps names unique where one column appears twice.
      return std::string(info.param.column) + "_" + std::to_string(info.index);
    });

// Relation and creator texts that match no stored spelling exactly read as the enum's first
// variant.
TEST_F(RowMappingTest, UnknownRelationAndCreatorReadAsTheFirstVariant) {
  models::Note a = store("A", "a.md");
  models::Note b = store("B", "b.md");
  // 'Links_To' differs in case and 'robot' is unknown, so e1 reads as LinksTo and Extracted.
  exec(
      "INSERT INTO edges (id, source_id, target_id, relation, context, line_number, created_by, "
      "confidence, created_at) VALUES ('e1', ?1, ?2, 'Links_To', NULL, NULL, 'robot', 1, 7)",
      {a.id, b.id});
  exec(
      "INSERT INTO edges (id, source_id, target_id, relation, context, line_number, created_by, "
      "confidence, created_at) VALUES ('e2', ?2, ?1, 'alias_of', 'ctx', 2, 'user', 0.5, 8)",
      {a.id, b.id});
  auto edges = db().get_all_edges();
  ASSERT_TRUE(edges) << edges.error().message();
  ASSERT_EQ(edges->size(), 2u);
  // The list order is not assumed; each edge is checked by its id.
  for (const models::Edge& edge : *edges) {
    if (edge.id == "e1") {
      EXPECT_EQ(edge.relation, models::EdgeRelation::LinksTo);
      EXPECT_EQ(edge.created_by, models::EdgeCreatedBy::Extracted);
      EXPECT_EQ(edge.confidence, 1.0);
    } else {
      EXPECT_EQ(edge.relation, models::EdgeRelation::AliasOf);
      EXPECT_EQ(edge.created_by, models::EdgeCreatedBy::User);
      EXPECT_EQ(edge.context, "ctx");
      EXPECT_EQ(edge.line_number, 2);
    }
  }
}

struct WrongKindCase {
  const char* column;
  // A value of a kind the column's reader refuses.
  SqlValue stored;
};

class WrongKindNoteColumns : public RowMappingTest,
                             public ::testing::WithParamInterface<WrongKindCase> {};

TEST_P(WrongKindNoteColumns, FailTheLookupAndTheWholeList) {
  // A sound note beside the broken one shows that the failure stays with the row and the
  // connection keeps working.
  store("Fine", "fine.md");
  models::Note note = note_with(GetParam().column, GetParam().stored);

  auto stored = db().get_note(note.id);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), DbError::Kind::Conversion);
  // The error is of kind Conversion and names the broken column.
  EXPECT_THAT(stored.error().message(), HasSubstr(GetParam().column));
  auto all = db().get_all_notes();
  ASSERT_FALSE(all);
  // The summaries skip the texts they do not hold, but fail exactly as the notes do.
  auto summaries = db().get_all_note_summaries();
  ASSERT_FALSE(summaries);
  EXPECT_EQ(summaries.error().kind(), all.error().kind());
  EXPECT_EQ(summaries.error().message(), all.error().message());
  auto without_texts = tessary::testing::notes_without_texts(db());
  ASSERT_FALSE(without_texts);
  EXPECT_EQ(without_texts.error().message(), all.error().message());
  auto for_indexing = db().get_all_notes_for_indexing();
  ASSERT_FALSE(for_indexing);
  EXPECT_EQ(for_indexing.error().message(), all.error().message());
  EXPECT_FALSE(db().get_note_by_path("raw.md"));
  // Summaries read other columns, and the connection keeps working.
  EXPECT_TRUE(db().get_note_by_path("fine.md"));
  // The count reads no note columns, so it still sees both rows.
  EXPECT_EQ(*db().get_note_count(), 2);
}

// Text and a real in integer columns, 5'000'000'000 in word_count, beyond what it reads into, and
// NULL where garbage text would fall back to a default: each fails the read.
INSTANTIATE_TEST_SUITE_P(
    Garbage, WrongKindNoteColumns,
    ::testing::Values(WrongKindCase{"created_at", "yesterday"}, WrongKindCase{"updated_at", 1.5},
                      WrongKindCase{"word_count", 5'000'000'000}, WrongKindCase{"domains", nullptr},
                      WrongKindCase{"note_type", nullptr}, WrongKindCase{"aliases", nullptr}),
    [](const auto& info) {
      return std::string(info.param.column) + "_" + std::to_string(info.index);
    });

TEST_F(RowMappingTest, NoteSummariesAreTheNoteListMadeIntoSummaries) {
  for (int i = 0; i < 8; ++i) {
    models::Note note = make_note("Note " + std::to_string(i), std::to_string(i) + ".md",
                                  i % 3 == 0 ? 100 : 200);  // ties in the order
    // Cycles note_type through enum values 0 to 3; even notes also get empty frontmatter and an
    // alias.
    note.note_type = static_cast<models::NoteType>(i % 4);
    note.word_count = i * 7;
    if (i % 2 == 0) {
      note.frontmatter = models::FrontmatterData{};
      note.aliases = {"alias " + std::to_string(i)};
    }
    ASSERT_TRUE(db().insert_note(note));
  }
  // A ninth note whose note_type is raw text, read back as Concept.
  note_with("note_type", "Concept");
  auto all = db().get_all_notes();
  ASSERT_TRUE(all) << all.error().message();
  std::vector<models::NoteSummary> expected;
  // The list carries each note's aliases, which the interface resolves links with.
  for (const models::Note& note : *all) {
    expected.push_back(models::NoteSummary::from(note));
    expected.back().aliases = note.aliases;
  }
  auto summaries = db().get_all_note_summaries();
  ASSERT_TRUE(summaries) << summaries.error().message();
  EXPECT_EQ(*summaries, expected);
  auto without_texts = tessary::testing::notes_without_texts(db());
  ASSERT_TRUE(without_texts) << without_texts.error().message();
  // The list without texts equals the full notes with content, content hash and frontmatter
  // cleared.
  std::vector<models::Note> stripped = *all;
  for (models::Note& note : stripped) {
    note.content.clear();
    note.content_hash.clear();
    note.frontmatter.reset();
  }
  EXPECT_EQ(*without_texts, stripped);
  auto for_indexing = db().get_all_notes_for_indexing();
  ASSERT_TRUE(for_indexing) << for_indexing.error().message();
  // The indexing list keeps content but drops domains and frontmatter.
  std::vector<models::Note> untagged = *all;
  for (models::Note& note : untagged) {
    note.domains.clear();
    note.frontmatter.reset();
  }
  EXPECT_EQ(*for_indexing, untagged);

  // A text column that a summary leaves out still fails the list when it holds a blob, with
  // the error of the note list.
  for (const char* column : {"content", "content_hash", "frontmatter_json"}) {
    SCOPED_TRACE(column);
    models::Note broken = store(std::string("Broken ") + column, std::string(column) + ".md");
    // The cast stores a blob in the text column.
    exec(std::string("UPDATE notes SET ") + column + " = CAST(?2 AS BLOB) WHERE id = ?1",
         {broken.id, "bytes"});
    auto notes = db().get_all_notes();
    ASSERT_FALSE(notes);
    auto failed = db().get_all_note_summaries();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), notes.error().message());
    auto also_failed = tessary::testing::notes_without_texts(db());
    ASSERT_FALSE(also_failed);
    EXPECT_EQ(also_failed.error().message(), notes.error().message());
    auto indexing_failed = db().get_all_notes_for_indexing();
    ASSERT_FALSE(indexing_failed);
    EXPECT_EQ(indexing_failed.error().message(), notes.error().message());
    // The broken note is removed so that the next pass breaks only its own column.
    exec("DELETE FROM notes WHERE id = ?1", {broken.id});
  }
}

// The target's word_count holds text, and the outlink summaries read that column, so the list
// fails with Conversion.
TEST_F(RowMappingTest, WrongKindInASummaryColumnFailsTheSummaryList) {
  models::Note a = store("A", "a.md");
  models::Note b = note_with("word_count", "many");
  ASSERT_TRUE(insert_edge(models::Edge::create(a.id, b.id, models::EdgeRelation::LinksTo)));
  auto outlinks = db().get_outlink_notes(a.id);
  ASSERT_FALSE(outlinks);
  EXPECT_EQ(outlinks.error().kind(), DbError::Kind::Conversion);
}

TEST_F(RowMappingTest, WrongKindInAnEdgeOrPropertyFailsItsList) {
  models::Note a = store("A", "a.md");
  models::Note b = store("B", "b.md");
  // line_number holds text, which fails the whole edge list.
  exec(
      "INSERT INTO edges (id, source_id, target_id, relation, context, line_number, created_by, "
      "confidence, created_at) VALUES ('e1', ?1, ?2, 'links_to', NULL, 'third', 'user', 1, 7)",
      {a.id, b.id});
  EXPECT_FALSE(db().get_all_edges());
  // A number property whose value_number holds text fails both the single property read and the
  // property list.
  exec(
      "INSERT INTO note_properties (note_id, key, value_text, value_number, value_boolean, "
      "value_date, value_type) VALUES (?1, 'k', NULL, 'NaN?', NULL, NULL, 'number')",
      {a.id});
  auto property = db().get_note_property(a.id, "k");
  ASSERT_FALSE(property);
  EXPECT_EQ(property.error().kind(), DbError::Kind::Conversion);
  EXPECT_FALSE(db().get_note_properties(a.id));
}

}  // namespace
}  // namespace tessary::db::testing
