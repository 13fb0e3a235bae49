// Writes, lookups and lists of the note database and the matching rules of its queries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/schema.hpp"
#include "db_test_support.hpp"

namespace tessary::db::testing {
namespace {

using models::PropertyValue;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Turns a list result into its titles in their order. A failed result records a failure and gives
// an empty vector, so the ElementsAre checks that follow still run and report their own mismatch.
std::vector<std::string> titles(const DbResult<std::vector<models::NoteSummary>>& list) {
  EXPECT_TRUE(list) << list.error().message();
  std::vector<std::string> out;
  if (list) {
    for (const auto& summary : *list)
      out.push_back(summary.title);
  }
  return out;
}

class StatementsTest : public DbTest {};

TEST_F(StatementsTest, NoteWithFrontmatterRoundTrips) {
  models::Note note = make_note("Full", "folder/full.md");
  note.note_type = models::NoteType::Project;
  note.domains = {"alpha", "beta"};
  note.aliases = {"F"};
  note.frontmatter = models::FrontmatterData{
      "title: Full", {{"status", PropertyValue::string("draft")}}, {"F"}, {"alpha", "beta"}};
  ASSERT_TRUE(db().insert_note(note));

  // The note must come back equal, frontmatter included, whether found by id, by path or in the
  // full list.
  EXPECT_EQ(**db().get_note(note.id), note);
  EXPECT_EQ(**db().get_note_by_path("folder/full.md"), note);
  // domains are stored as compact JSON array text, and note_type as the lowercase type name.
  EXPECT_EQ(text_of("SELECT domains FROM notes"), R"(["alpha","beta"])");
  EXPECT_EQ(text_of("SELECT note_type FROM notes"), "project");
  EXPECT_THAT(*db().get_all_notes(), ElementsAre(note));
}

// On an empty database every lookup answers with an empty optional, zero or an empty list rather
// than an error. That includes the empty tag, which otherwise matches every tagged note.
TEST_F(StatementsTest, NothingMatchesInAnEmptyVault) {
  EXPECT_EQ(*db().get_note("x"), std::nullopt);
  EXPECT_EQ(*db().get_note_by_path("x.md"), std::nullopt);
  EXPECT_EQ(*db().get_note_by_title("x"), std::nullopt);
  EXPECT_EQ(*db().get_note_by_alias("x"), std::nullopt);
  EXPECT_EQ(*db().get_note_property("x", "k"), std::nullopt);
  EXPECT_EQ(*db().get_note_count(), 0);
  EXPECT_EQ(*db().get_edge_count(), 0);
  EXPECT_THAT(*db().get_all_notes(), IsEmpty());
  EXPECT_THAT(*db().get_all_edges(), IsEmpty());
  EXPECT_THAT(*db().get_outlink_notes("x"), IsEmpty());
  EXPECT_THAT(*db().get_backlink_notes("x"), IsEmpty());
  EXPECT_THAT(*db().query_notes_by_tag(""), IsEmpty());
  EXPECT_THAT(*db().get_all_unresolved_links(), IsEmpty());
}

// The second note fails the UNIQUE constraint on file_path. The alias count of 0 shows that its
// alias "Other" was not written either.
TEST_F(StatementsTest, DuplicatePathFailsAndWritesNothingOfTheNote) {
  store("First", "same.md");
  models::Note second = make_note("Second", "same.md");
  second.aliases = {"Other"};
  auto inserted = db().insert_note(second);
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().code(), SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(inserted.error().message(), "UNIQUE constraint failed: notes.file_path");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_aliases"), 0);
  EXPECT_EQ(*db().get_note_count(), 1);
}

TEST_F(StatementsTest, UpdateKeepsCreatedAtAndDropsPropertiesWithTheFrontmatter) {
  models::Note note = make_note("Note", "n.md");
  note.frontmatter = models::FrontmatterData{"k: 1", {{"k", PropertyValue::number(1)}}, {}, {}};
  ASSERT_TRUE(db().insert_note(note));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_properties"), 1);

  // The update ignores the changed created_at: the stored value stays 50, the value make_note gave
  // the note. updated_at and title, in contrast, take the new values.
  note.created_at = 999;
  note.updated_at = 200;
  note.title = "Renamed";
  // Clearing the frontmatter also deletes the note's rows in note_properties.
  note.frontmatter.reset();
  ASSERT_TRUE(db().update_note(note));
  auto stored = **db().get_note(note.id);
  EXPECT_EQ(stored.created_at, 50);
  EXPECT_EQ(stored.updated_at, 200);
  EXPECT_EQ(stored.title, "Renamed");
  EXPECT_EQ(stored.frontmatter, std::nullopt);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_properties"), 0);
}

// No note has ghost's id, so writing its alias fails the foreign key. The update returns that
// error and no note row appears.
TEST_F(StatementsTest, UpdateOfAnUnknownIdFailsOnTheAliases) {
  models::Note ghost = make_note("Ghost", "ghost.md");
  ghost.aliases = {"Boo"};
  auto updated = db().update_note(ghost);
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().code(), SQLITE_CONSTRAINT_FOREIGNKEY);
  EXPECT_EQ(*db().get_note_count(), 0);
}

TEST_F(StatementsTest, AliasesAreTrimmedAndDeduplicatedIgnoringAsciiCase) {
  models::Note note = make_note("Note", "n.md");
  // " Foo " trims to "Foo", "foo" equals it when ASCII case is ignored, and "" and "\t" trim to
  // nothing. One row remains, holding the first spelling trimmed. The note's own aliases field
  // keeps all four entries exactly as given.
  note.aliases = {" Foo ", "foo", "", "\t"};
  ASSERT_TRUE(db().insert_note(note));
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_aliases"), 1);
  EXPECT_EQ(text_of("SELECT alias FROM note_aliases"), "Foo");
  EXPECT_THAT((*db().get_note(note.id))->aliases, ElementsAre(" Foo ", "foo", "", "\t"));

  // The alias lookup ignores case but does not trim its argument, so " Foo " finds nothing.
  EXPECT_EQ((*db().get_note_by_alias("FOO"))->id, note.id);
  EXPECT_EQ(*db().get_note_by_alias(" Foo "), std::nullopt);

  // Syncing again replaces the rows.
  ASSERT_TRUE(db().sync_note_aliases(note.id, {"Bar"}));
  // The sync replaced "Foo", so "Bar" is now the only alias row.
  EXPECT_EQ(text_of("SELECT alias FROM note_aliases"), "Bar");
}

// Titles, aliases and tags fold case by the full Unicode mapping, as links do; paths do not.
TEST_F(StatementsTest, LookupsFoldUnicodeCaseAsLinksDo) {
  // The third argument to make_note is the note's updated time, as in the tagged lambda below.
  models::Note note = make_note("Café Notes", "cafe.md", 1);
  note.aliases = {"Ölwechsel"};
  note.domains = {"Übung"};
  ASSERT_TRUE(db().insert_note(note));
  // "CAFé" and "CAFÉ" both find "Café Notes", but "CAFE" does not: folding changes case only,
  // never accents.
  EXPECT_EQ((*db().get_note_by_title("CAFé NOTES"))->id, note.id);
  EXPECT_EQ((*db().get_note_by_title("CAFÉ NOTES"))->id, note.id);
  EXPECT_EQ(*db().get_note_by_title("CAFE NOTES"), std::nullopt);
  EXPECT_EQ((*db().get_note_by_alias("ÖLWECHSEL"))->id, note.id);
  EXPECT_EQ((*db().get_note_by_alias("ölwechsel"))->id, note.id);
  EXPECT_THAT(titles(db().query_notes_by_tag("übung")), ElementsAre("Café Notes"));
  // "ÜB" matches because the tag query compares folded text and matches tags beginning with it.
  EXPECT_THAT(titles(db().query_notes_by_tag("ÜB")), ElementsAre("Café Notes"));
  // Paths compare exactly, so "Cafe.md" does not find "cafe.md".
  EXPECT_EQ(*db().get_note_by_path("Cafe.md"), std::nullopt);
}

TEST_F(StatementsTest, TagQueryMatchesTagsThatBeginWithTheText) {
  auto tagged = [&](std::string title, std::vector<std::string> tags, std::int64_t updated) {
    models::Note note = make_note(title, title + ".md", updated);
    note.domains = std::move(tags);
    ASSERT_TRUE(db().insert_note(note));
  };
  tagged("project", {"project"}, 1);
  tagged("upper", {"other", "PROJ-x"}, 3);
  tagged("inside", {"myproj"}, 2);
  tagged("untagged", {}, 4);

  // "PROJ-x" and "project" begin with "proj" once case is ignored; "myproj" only contains it and
  // is left out. Results come newest updated first, so upper (3) comes before project (1).
  EXPECT_THAT(titles(db().query_notes_by_tag("proj")), ElementsAre("upper", "project"));
  // An empty text matches every note with at least one tag, so only the untagged note is missing.
  EXPECT_THAT(titles(db().query_notes_by_tag("")), ElementsAre("upper", "inside", "project"));
  // The tag is a LIKE pattern: '_' matches any one character.
  EXPECT_THAT(titles(db().query_notes_by_tag("pr_j")), ElementsAre("upper", "project"));
}

TEST_F(StatementsTest, PropertyQueries) {
  // EXPECT rather than ASSERT here, because this lambda returns a note and gtest's ASSERT macros
  // need a void function.
  auto with_properties = [&](std::string title, models::PropertyMap properties,
                             std::int64_t updated) {
    models::Note note = make_note(title, title + ".md", updated);
    note.frontmatter = models::FrontmatterData{"", std::move(properties), {}, {}};
    EXPECT_TRUE(db().insert_note(note));
    return note;
  };
  models::Note a = with_properties(
      "a", {{"status", PropertyValue::string("Draft")}, {"due", PropertyValue::date("2024-01-02")}},
      1);
  with_properties("b", {{"status", PropertyValue::number(3)}}, 2);
  // The key "Status" differs from "status", so note c never shows up under "status".
  with_properties("c", {{"Status", PropertyValue::string("draft")}}, 3);
  with_properties("d", {{"status", PropertyValue::link("Other note")}}, 4);

  // Notes d (4), b (2) and a (1) have the key, listed newest updated first.
  EXPECT_THAT(titles(db().query_notes_by_property_exists("status")), ElementsAre("d", "b", "a"));
  // Equality compares stored text. b's value is a number, so the text "3" does not find it.
  EXPECT_THAT(titles(db().query_notes_by_property_equals("status", "Draft")), ElementsAre("a"));
  EXPECT_THAT(titles(db().query_notes_by_property_equals("status", "3")), IsEmpty());
  // A date value matches on its text as written.
  EXPECT_THAT(titles(db().query_notes_by_property_equals("due", "2024-01-02")), ElementsAre("a"));
  // contains ignores case, so "RAF" is found inside "Draft". "Other note" does not contain it.
  EXPECT_THAT(titles(db().query_notes_by_property_contains("status", "RAF")), ElementsAre("a"));
  // An empty value finds every text value under the key; the number never matches.
  EXPECT_THAT(titles(db().query_notes_by_property_contains("status", "")), ElementsAre("d", "a"));

  // The NoteProperty fields read, in order: note id, key, text value, number, boolean, date number
  // and type name.
  auto property = db().get_note_property(a.id, "status");
  ASSERT_TRUE(property && property->has_value());
  EXPECT_EQ(**property, (models::NoteProperty{a.id, "status", "Draft", std::nullopt, std::nullopt,
                                              std::nullopt, "string"}));
  EXPECT_EQ(db().get_note_properties(a.id)->size(), 2u);
  // Property lookup by key is case-sensitive, so "Status" finds nothing on note a.
  EXPECT_EQ(*db().get_note_property(a.id, "Status"), std::nullopt);
}

// Each kind of value goes into the column of its type. Booleans become 1 or 0. Dates keep their
// text and gain a number when the text parses. Arrays and objects become JSON text whose entries
// carry their own type.
TEST_F(StatementsTest, PropertiesSpreadOverTheTypedColumns) {
  models::Note note = make_note("Props", "props.md");
  note.frontmatter = models::FrontmatterData{
      "",
      {{"s", PropertyValue::string("text")},
       {"n", PropertyValue::number(2.5)},
       {"t", PropertyValue::boolean(true)},
       {"f", PropertyValue::boolean(false)},
       {"d", PropertyValue::date("2024-03-05")},
       {"dt", PropertyValue::date("2024-03-05T10:00:00+02:00")},
       {"dx", PropertyValue::date("next week")},
       {"a", PropertyValue::array({PropertyValue::string("x"), PropertyValue::string("y")})},
       {"l", PropertyValue::link("Target")},
       {"o", PropertyValue::object({{"k", PropertyValue::boolean(true)}})}},
      {},
      {}};
  ASSERT_TRUE(db().insert_note(note));

  auto row = [&](const std::string& key) { return **db().get_note_property(note.id, key); };
  using P = models::NoteProperty;
  const auto none = std::nullopt;
  EXPECT_EQ(row("s"), (P{note.id, "s", "text", none, none, none, "string"}));
  EXPECT_EQ(row("n"), (P{note.id, "n", none, 2.5, none, none, "number"}));
  EXPECT_EQ(row("t"), (P{note.id, "t", none, none, 1, none, "boolean"}));
  EXPECT_EQ(row("f"), (P{note.id, "f", none, none, 0, none, "boolean"}));
  EXPECT_EQ(row("d"), (P{note.id, "d", "2024-03-05", none, none, 1709596800, "date"}));
  // The two date numbers differ by 28800, which is eight hours in seconds, matching 10:00 at
  // offset +02:00 against midnight UTC.
  EXPECT_EQ(row("dt"),
            (P{note.id, "dt", "2024-03-05T10:00:00+02:00", none, none, 1709625600, "date"}));
  // "next week" does not parse, so the date number stays empty while the text is kept.
  EXPECT_EQ(row("dx"), (P{note.id, "dx", "next week", none, none, none, "date"}));
  EXPECT_EQ(row("a"),
            (P{note.id, "a", R"([{"type":"string","value":"x"},{"type":"string","value":"y"}])",
               none, none, none, "array"}));
  EXPECT_EQ(row("l"), (P{note.id, "l", "Target", none, none, none, "link"}));
  EXPECT_EQ(row("o"), (P{note.id, "o", R"({"k":{"type":"boolean","value":true}})", none, none, none,
                         "object"}));
  // The stored forms read back into the same values.
  EXPECT_EQ(row("a").to_property_value(), note.frontmatter->properties.at("a"));
  EXPECT_EQ(row("o").to_property_value(), note.frontmatter->properties.at("o"));
}

// Both edges share source, target and relation but have different ids. The second replaces the
// first entirely, taking over its id, context and line number, and only one row remains.
TEST_F(StatementsTest, SameLinkTwiceLeavesOneRowWithTheSecondId) {
  models::Note a = store("A", "a.md");
  models::Note b = store("B", "b.md");
  models::Edge first = models::Edge::create(a.id, b.id, models::EdgeRelation::LinksTo);
  models::Edge second = models::Edge::create(a.id, b.id, models::EdgeRelation::LinksTo);
  second.context = "see [[B]]";
  second.line_number = 4;
  ASSERT_TRUE(insert_edge(first));
  ASSERT_TRUE(insert_edge(second));
  EXPECT_THAT(*db().get_all_edges(), ElementsAre(second));
  EXPECT_THAT(*db().get_outlinks(a.id), ElementsAre(second));
  EXPECT_EQ(*db().get_edge_count(), 1);
}

TEST_F(StatementsTest, LinkListsGiveOneSummaryPerEdgeNewestFirst) {
  models::Note hub = store("Hub", "hub.md", 10);
  models::Note old_note = store("Old", "old.md", 1);
  models::Note new_note = store("New", "new.md", 5);
  // The hub links to both notes, and each note links back to the hub.
  for (const auto* target : {&old_note, &new_note}) {
    ASSERT_TRUE(
        insert_edge(models::Edge::create(hub.id, target->id, models::EdgeRelation::LinksTo)));
    ASSERT_TRUE(
        insert_edge(models::Edge::create(target->id, hub.id, models::EdgeRelation::LinksTo)));
  }
  // A second relation to the same note is a second edge row, so a second summary.
  ASSERT_TRUE(
      insert_edge(models::Edge::create(hub.id, new_note.id, models::EdgeRelation::AliasOf)));

  // Outlinks are ordered by the target note's updated time, newest first, so New (5) comes before
  // Old (1). New appears twice, once for each of its two edges.
  EXPECT_THAT(titles(db().get_outlink_notes(hub.id)), ElementsAre("New", "New", "Old"));
  EXPECT_THAT(titles(db().get_backlink_notes(hub.id)), ElementsAre("New", "Old"));
  EXPECT_THAT(titles(db().get_outlink_notes(old_note.id)), ElementsAre("Hub"));
  // An unknown id gives an empty list, not an error.
  EXPECT_THAT(titles(db().get_outlink_notes("unknown")), IsEmpty());
}

TEST_F(StatementsTest, UnresolvedLinksReadBack) {
  models::Note a = store("A", "a.md");
  models::UnresolvedLink with_context = models::UnresolvedLink::create(a.id, "Nowhere");
  with_context.context = "to [[Nowhere]]";
  with_context.line_number = 3;
  models::UnresolvedLink bare = models::UnresolvedLink::create(a.id, "gone");
  for (const auto* link : {&with_context, &bare}) {
    // The rows are written with plain SQL. For bare, context and line_number go in empty.
    exec(
        "INSERT INTO unresolved_links (id, source_id, target_title, context, line_number, "
        "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        {link->id, link->source_id, link->target_title, link->context, link->line_number,
         link->created_at});
  }
  // UnorderedElementsAre, so the check does not depend on the order in which the rows are read.
  EXPECT_THAT(*db().get_all_unresolved_links(), UnorderedElementsAre(with_context, bare));
}

// A write that fails part-way keeps what its earlier statements wrote, whether SQLite undoes
// only the failing statement or the whole transaction around it.
TEST_F(StatementsTest, FailedWriteKeepsWhatWasWrittenBeforeTheFailure) {
  for (const char* action : {"ABORT", "ROLLBACK"}) {
    SCOPED_TRACE(action);
    // The trigger is dropped first so that each round can create it again with its own action.
    exec("DROP TRIGGER IF EXISTS refuse_properties");
    // The trigger refuses every insert into note_properties. RAISE(ABORT) undoes only the failing
    // statement; RAISE(ROLLBACK) undoes the whole transaction.
    exec(std::string("CREATE TRIGGER refuse_properties BEFORE INSERT ON note_properties BEGIN "
                     "SELECT RAISE(") +
         action + ", 'properties refused'); END");
    models::Note note = make_note(std::string("Note ") + action, std::string(action) + ".md");
    note.aliases = {"Alias"};
    note.frontmatter = models::FrontmatterData{"", {{"k", PropertyValue::string("v")}}, {}, {}};

    // insert_note writes the note, then its alias, then fails on the property. In both modes the
    // note and alias rows remain, and the error carries the trigger's message.
    auto inserted = db().insert_note(note);
    ASSERT_FALSE(inserted);
    EXPECT_EQ(inserted.error().message(), "properties refused");
    EXPECT_TRUE(db().get_note(note.id)->has_value());
    EXPECT_EQ((*db().get_note_by_alias("alias"))->id, note.id);
    EXPECT_EQ(count_of("SELECT COUNT(*) FROM note_properties"), 0);
    // Deleting the notes also removes their aliases by cascade, so the next round's lookup of
    // "alias" finds only that round's note.
    exec("DELETE FROM notes");
  }
}

// A plain insert tried before the REPLACE leaves what the REPLACE alone would: a new row, a
// replaced row, or the REPLACE's own error with nothing written; inside a transaction, whose
// earlier writes stay.
TEST_F(StatementsTest, InsertElseReplaceHasTheReplacesEffect) {
  // The cases run in order inside one transaction, each starting from the rows the one before it
  // left.
  models::Note a = store("A", "a.md");
  models::Note b = store("B", "b.md");
  constexpr std::string_view kPlain =
      "INSERT INTO edges (id, source_id, target_id, relation, created_at) VALUES (?1, ?2, ?3, ?4, "
      "?5)";
  constexpr std::string_view kReplace =
      "INSERT OR REPLACE INTO edges (id, source_id, target_id, relation, created_at) VALUES (?1, "
      "?2, ?3, ?4, ?5)";
  struct Case {
    const char* name;
    const char* id;
    std::string target;
    const char* error;  // null: it succeeds
    std::vector<std::string> ids_after;
  };
  const std::vector<Case> cases = {
      {"new row", "e1", b.id, nullptr, {"e1"}},
      {"same id: replaces", "e1", a.id, nullptr, {"e1"}},
      {"same unique key: replaces", "e2", a.id, nullptr, {"e2"}},
      {"unknown target: fails", "e3", "missing", "FOREIGN KEY constraint failed", {"e2"}},
  };
  // The failing case runs inside this open transaction. The earlier writes must survive it, and
  // after COMMIT one edge remains.
  exec("BEGIN");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto written =
        db().insert_else_replace(kPlain, kReplace, {c.id, a.id, c.target, "links_to", 1});
    if (c.error == nullptr) {
      EXPECT_TRUE(written) << written.error().message();
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().message(), c.error);
    }
    auto edges = db().get_all_edges();
    ASSERT_TRUE(edges);
    std::vector<std::string> ids;
    for (const models::Edge& edge : *edges) {
      ids.push_back(edge.id);
    }
    EXPECT_EQ(ids, c.ids_after);
  }
  exec("COMMIT");
  EXPECT_EQ(*db().get_edge_count(), 1);
}

// store writes inside the transaction the test opened, so the rollback removes the note: the write
// did not commit on its own.
TEST_F(StatementsTest, WritesJoinATransactionTheCallerOpened) {
  exec("BEGIN");
  models::Note note = store("In transaction", "t.md");
  exec("ROLLBACK");
  EXPECT_EQ(*db().get_note(note.id), std::nullopt);
}

}  // namespace
}  // namespace tessary::db::testing
