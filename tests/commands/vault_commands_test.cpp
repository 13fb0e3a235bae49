// The commands that read the vault or change folders and note locations, through the
// dispatcher on real vaults: their results, their "not found" answers and their error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_harness.hpp"
#include "commands/indexing.hpp"
#include "db/schema.hpp"
#include "models/unicode.hpp"

namespace tessary::testing {
namespace {

// Fixture vault of three notes. Alpha holds tags, an alias, a status property and two links: one
// to Beta and one to Missing, which has no note. Beta holds only an alias. Gamma sits in docs/,
// has no frontmatter and links back to Alpha.
class VaultCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Alpha's two links give one resolved target (Beta) and one unresolved target (Missing), which
    // the link and graph tests count on.
    vault_.write("alpha.md",
                 "---\ntags: [project, work]\naliases: [First]\nstatus: draft\n---\n"
                 "# Alpha\n\nSee [[Beta]] and [[Missing]].\n");
    // Beta's alias begins with Alpha's title, so a lookup that matched on a name's start instead
    // of the whole name would confuse the two notes.
    vault_.write("beta.md", "---\naliases: [Alpha Alias]\n---\n# Beta\n\nNo links.\n");
    // Gamma's link makes it Alpha's only backlink and gives the graph the undirected path Beta,
    // Alpha, Gamma.
    vault_.write("docs/gamma.md", "# Gamma\n\nLinks to [[Alpha]].\n");
    // Every lookup by title below depends on the notes this call opens and indexes.
    h_.open_and_complete(vault_.str());
    // Tests reach notes through their ids, so each id is found once here by title.
    alpha_ = id_of("Alpha");
    beta_ = id_of("Beta");
  }

  // Reads "id" from the get_note_by_title answer. A title with no note answers null (see
  // NoteLookups), so pass only titles that exist.
  std::string id_of(const std::string& title) {
    return h_.ok("get_note_by_title", {{"title", title}})["id"].get<std::string>();
  }
  // Sorted so that a comparison does not depend on the order in which a command returns its
  // summaries.
  static std::vector<std::string> titles(const Json& summaries) {
    std::vector<std::string> out;
    for (const Json& s : summaries)
      out.push_back(s["title"].get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared before h_ so that members are destroyed in reverse order: the harness goes first, and
  // the folder is removed after it.
  TempDir vault_;
  Harness h_;
  std::string alpha_;
  std::string beta_;
};

// An unknown id is an error whose text carries the id, but an unknown title is a plain null
// answer.
TEST_F(VaultCommands, NoteLookups) {
  EXPECT_EQ(h_.ok("get_note", {{"id", alpha_}})["title"], "Alpha");
  EXPECT_EQ(h_.error("get_note", {{"id", "no-such-id"}}), "Note not found: no-such-id");
  EXPECT_EQ(h_.ok("get_note_by_title", {{"title", "Nobody"}}), Json(nullptr));
  // The count of 3 includes the note in the docs subfolder.
  EXPECT_EQ(h_.ok("get_vault_info")["noteCount"], 3);
  EXPECT_EQ(h_.ok("list_notes").size(), 3u);
}

TEST_F(VaultCommands, TitleIsPreferredToAlias) {
  // "Alpha" is one note's title and (as "Alpha Alias" is not) nobody's alias; "First" is only
  // Alpha's alias; "Alpha Alias" only Beta's.
  EXPECT_EQ(h_.ok("get_note_by_title_or_alias", {{"name", "Alpha"}})["id"], alpha_);
  EXPECT_EQ(h_.ok("get_note_by_title_or_alias", {{"name", "First"}})["id"], alpha_);
  // The match is on the whole name: "Alpha Alias" finds Beta even though it begins with Alpha's
  // title.
  EXPECT_EQ(h_.ok("get_note_by_title_or_alias", {{"name", "Alpha Alias"}})["id"], beta_);
  // A name that matches no title and no alias answers null, not an error.
  EXPECT_EQ(h_.ok("get_note_by_title_or_alias", {{"name", "Neither"}}), Json(nullptr));
}

// Lookups by title, alias and tag fold case as links do: by the full Unicode mapping.
TEST(VaultLookups, FoldCaseAsLinksDo) {
  // Standalone vault whose title, alias and tags need more than ASCII case mapping.
  TempDir vault;
  // İ has a full lowercase of two code points, i plus a combining dot above, so a simple
  // per-character mapping would not match the tag checked below.
  vault.write("a.md", "---\ntags: [Übung, İstanbul]\naliases: [Ölwechsel]\n---\n# ÄRGER\n");
  // Linker names note a once by its folded title and once by its upper-cased alias.
  vault.write("b.md", "# Linker\n\n[[ärger]] [[ÖLWECHSEL]]\n");
  Harness h;
  h.open_and_complete(vault.str());
  const Json note = h.ok("get_note_by_title", {{"title", "ÄRGER"}});
  ASSERT_TRUE(note.is_object());
  const Json id = note["id"];
  // "linker" finds "Linker" by its folded title. Linker's two links both name a, and its outlink
  // list holds one entry.
  EXPECT_EQ(
      h.ok("get_outlinks", {{"noteId", h.ok("get_note_by_title", {{"title", "linker"}})["id"]}})
          .size(),
      1u);
  // Every casing folds to the same text as "ÄRGER" and so finds the same note.
  for (const char* title : {"ärger", "Ärger", "äRGER"})
    EXPECT_EQ(h.ok("get_note_by_title", {{"title", title}})["id"], id) << title;
  // The alias path folds case too; "ärger" is found through the title, since a is tried by title
  // before alias.
  for (const char* name : {"ärger", "ölwechsel", "ÖLWECHSEL"})
    EXPECT_EQ(h.ok("get_note_by_title_or_alias", {{"name", name}})["id"], id) << name;
  // A tag is found by any case of its beginning; İ lowers to i and a combining dot.
  for (const char* tag : {"übung", "ÜBUNG", "üb", "i\u0307stanbul"}) {
    // A tag query matches the start of a folded tag, so "üb" finds "Übung".
    const Json found = h.ok("query_notes_by_tag", {{"tag", tag}});
    ASSERT_EQ(found.size(), 1u) << tag;
    EXPECT_EQ(found[0]["id"], id) << tag;
  }
  // Folding keeps diacritics: "ubung" is a different text from "übung" and finds nothing.
  EXPECT_TRUE(h.ok("query_notes_by_tag", {{"tag", "ubung"}}).empty());
  // Title lookup likewise does not drop the umlaut, so "arger" answers null.
  EXPECT_EQ(h.ok("get_note_by_title", {{"title", "arger"}}), Json(nullptr));
}

TEST_F(VaultCommands, FrontmatterAndProperties) {
  Json frontmatter = h_.ok("get_frontmatter", {{"noteId", alpha_}});
  EXPECT_EQ(frontmatter["tags"], Json::parse(R"(["project","work"])"));
  // A note without frontmatter answers null, while an unknown note id (next line) is an error.
  EXPECT_EQ(h_.ok("get_frontmatter", {{"noteId", id_of("Gamma")}}), Json(nullptr));
  EXPECT_EQ(h_.error("get_frontmatter", {{"noteId", "nope"}}), "Note not found: nope");

  // A property comes back as an object with its type and value, not as the bare value.
  EXPECT_EQ(h_.ok("get_property", {{"noteId", alpha_}, {"key", "status"}}),
            Json::parse(R"({"type":"string","value":"draft"})"));
  // A key the note lacks answers null rather than an error.
  EXPECT_EQ(h_.ok("get_property", {{"noteId", alpha_}, {"key", "absent"}}), Json(nullptr));
  EXPECT_FALSE(h_.ok("get_properties", {{"noteId", alpha_}}).empty());
  // Unlike get_frontmatter, get_properties answers an unknown note with an empty list, not an
  // error.
  EXPECT_TRUE(h_.ok("get_properties", {{"noteId", "nope"}}).empty());
}

// YAML's .inf, -.inf and .nan have no finite number form, so they are kept as strings with their
// source text, and the other keys of the same frontmatter are kept alongside them.
TEST(FrontmatterCommands, NonFiniteNumberKeepsTheWholeFrontmatter) {
  TempDir vault;
  vault.write("rated.md",
              "---\ntags: [work]\nstatus: draft\nrating: .inf\nlow: -.inf\nodd: .nan\n---\n"
              "# Rated\n");
  // The expected property map. Each non-finite value carries type "string" and its exact source
  // spelling.
  const Json expected = Json::parse(
      R"({"low":{"type":"string","value":"-.inf"},"odd":{"type":"string","value":".nan"},)"
      R"("rating":{"type":"string","value":".inf"},"status":{"type":"string","value":"draft"},)"
      R"("tags":{"type":"array","value":[{"type":"string","value":"work"}]}})");
  // The second opening reads what the first stored.
  for (int opening = 0; opening < 2; ++opening) {
    // A fresh harness on each pass. The vault folder outlives both harnesses, so the second pass
    // reads the stored rows instead of parsing again.
    Harness h;
    h.open_and_complete(vault.str());
    const std::string id = h.ok("get_note_by_title", {{"title", "Rated"}})["id"];
    const Json frontmatter = h.ok("get_frontmatter", {{"noteId", id}});
    ASSERT_TRUE(frontmatter.is_object()) << opening;
    EXPECT_EQ(frontmatter["properties"], expected);
    EXPECT_EQ(frontmatter["tags"], Json::parse(R"(["work"])"));
    // get_note embeds the same frontmatter object that get_frontmatter answers.
    EXPECT_EQ(h.ok("get_note", {{"id", id}})["frontmatter"], frontmatter);
    EXPECT_EQ(h.ok("get_property", {{"noteId", id}, {"key", "rating"}}), expected["rating"]);
    // Rows are keyed by property name so that the checks do not depend on row order. Each row
    // keeps only valueType and valueText.
    Json rows = Json::object();
    for (const Json& row : h.ok("get_properties", {{"noteId", id}}))
      rows[row["key"].get<std::string>()] = Json::array({row["valueType"], row["valueText"]});
    EXPECT_EQ(rows["rating"], Json::parse(R"(["string",".inf"])"));
    EXPECT_EQ(rows["odd"], Json::parse(R"(["string",".nan"])"));
    EXPECT_EQ(rows["status"], Json::parse(R"(["string","draft"])"));
  }
}

TEST_F(VaultCommands, PropertyQueries) {
  using Names = std::vector<std::string>;
  // With no operator the value is not compared: "ignored" still finds Alpha, whose status is
  // "draft".
  EXPECT_EQ(titles(h_.ok("query_notes_by_property", {{"key", "status"}, {"value", "ignored"}})),
            Names{"Alpha"});
  EXPECT_EQ(titles(h_.ok("query_notes_by_property",
                         {{"key", "status"}, {"value", "draft"}, {"operator", "equals"}})),
            Names{"Alpha"});
  // "contains" matches a substring: "raf" lies inside "draft".
  EXPECT_EQ(titles(h_.ok("query_notes_by_property",
                         {{"key", "status"}, {"value", "raf"}, {"operator", "contains"}})),
            Names{"Alpha"});
  // "equals" without a value compares with the empty text.
  EXPECT_TRUE(
      h_.ok("query_notes_by_property", {{"key", "status"}, {"operator", "equals"}}).empty());
  // A tag query matches by prefix: "proj" finds the tag "project".
  EXPECT_EQ(titles(h_.ok("query_notes_by_tag", {{"tag", "proj"}})), Names{"Alpha"});
}

TEST_F(VaultCommands, Links) {
  // Missing has no note, so Alpha's outlinks list only Beta.
  EXPECT_EQ(titles(h_.ok("get_outlinks", {{"noteId", alpha_}})), std::vector<std::string>{"Beta"});
  EXPECT_EQ(titles(h_.ok("get_backlinks", {{"noteId", alpha_}})),
            std::vector<std::string>{"Gamma"});
  Json unresolved = h_.ok("get_unresolved_links");
  ASSERT_EQ(unresolved.size(), 1u);
  // The unresolved target is compared lower-cased, so the check holds whatever case the stored
  // title keeps.
  EXPECT_EQ(models::unicode::to_lower(unresolved[0]["targetTitle"].get<std::string>()), "missing");
}

TEST_F(VaultCommands, FoldersAndMoves) {
  // Each folder command answers with the resulting vault-relative path.
  EXPECT_EQ(h_.ok("create_folder", {{"folderPath", "projects/new"}}), "projects/new");
  // A rename keeps the parent folder and replaces only the last part.
  EXPECT_EQ(h_.ok("rename_folder", {{"oldPath", "projects/new"}, {"newName", "renamed"}}),
            "projects/renamed");
  // A move keeps the folder's name under the destination: projects/renamed becomes docs/renamed.
  EXPECT_EQ(h_.ok("move_folder", {{"sourcePath", "projects/renamed"}, {"destFolder", "docs"}}),
            "docs/renamed");
  // Moving a note answers with the note, whose filePath now lies under the destination.
  EXPECT_EQ(h_.ok("move_note", {{"noteId", beta_}, {"destFolder", "docs"}})["filePath"],
            "docs/beta.md");
  EXPECT_EQ(h_.ok("delete_folder", {{"folderPath", "docs/renamed"}}), Json(nullptr));
  // A path that climbs out of the vault is refused with the fixed text.
  EXPECT_EQ(h_.error("create_folder", {{"folderPath", "../outside"}}),
            "Invalid path: Invalid folder path");

  // At the top level only alpha.md, docs and projects remain, and "projects" sorts first when
  // names descend.
  Json tree = h_.ok("get_file_tree", {{"sortOrder", "name-desc"}});
  EXPECT_EQ(tree["children"][0]["name"], "projects");
  // With no sortOrder the tree matches the name-asc tree.
  EXPECT_EQ(h_.ok("get_file_tree"), h_.ok("get_file_tree", {{"sortOrder", "name-asc"}}));
}

// Notes and folders written into a hidden folder would vanish at the next opening: every
// folder argument with a hidden part is refused before anything is written.
TEST_F(VaultCommands, HiddenFolderArgumentsAreRefused) {
  namespace fs = std::filesystem;
  // A hidden folder already on disk, so that it can serve as a source and a destination in the
  // cases below.
  vault_.write(".hidden/kept.md", "# Kept\n");
  // Lists every path in the vault except those starting with .corvel/vault.db, so that database
  // writes made while a command runs do not count as a change.
  const auto listing = [&] {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(vault_.path())) {
      const std::string relative = fs::relative(entry.path(), vault_.path()).string();
      if (!relative.starts_with(".corvel/vault.db"))
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  const std::vector<std::string> before = listing();
  // Cases cover a dot-led part at the start, in the middle, with a leading or trailing slash, as a
  // source, as a destination and as a new name.
  const struct {
    std::string command;
    Json args;
  } cases[] = {
      {"create_note", {{"title", "X"}, {"folder", ".corvel"}}},
      {"create_note", {{"title", "X"}, {"folder", "docs/.private/"}}},
      {"create_folder", {{"folderPath", ".corvel/x"}}},
      {"create_folder", {{"folderPath", "/docs/.x"}}},
      {"move_note", {{"noteId", beta_}, {"destFolder", ".corvel"}}},
      {"move_note", {{"noteId", beta_}, {"destFolder", ".hidden"}}},
      {"move_folder", {{"sourcePath", "docs"}, {"destFolder", ".hidden"}}},
      {"move_folder", {{"sourcePath", ".hidden"}, {"destFolder", "docs"}}},
      {"rename_folder", {{"oldPath", "docs"}, {"newName", ".docs"}}},
      {"rename_folder", {{"oldPath", ".hidden"}, {"newName", "shown"}}},
  };
  // Each case is refused with the same text, whichever argument holds the hidden part.
  for (const auto& c : cases) {
    EXPECT_EQ(h_.error(c.command, c.args), "Invalid path: A folder name cannot begin with a dot")
        << c.command << " " << c.args.dump();
  }
  // Nothing was created, moved or renamed on disk.
  EXPECT_EQ(listing(), before);
  // Beta's stored location is unchanged after the refused moves.
  EXPECT_EQ(h_.ok("get_note", {{"id", beta_}})["filePath"], "beta.md");
  // A "." part names the folder it is in and stays allowed.
  EXPECT_EQ(h_.ok("create_folder", {{"folderPath", "docs/./fresh"}}), "docs/./fresh");
}

// Adds 25 notes that all contain "mango"; none of the fixture notes does.
TEST_F(VaultCommands, SearchLimits) {
  for (int i = 0; i < 25; ++i) {
    h_.ok("create_note", {{"title", "Fruit " + std::to_string(i)},
                          {"content", "# Fruit " + std::to_string(i) + "\n\nmango\n"}});
  }
  // Additions commit in batches; a removal commits at once, pending additions included.
  h_.ok("delete_note", {{"id", id_of("Gamma")}});
  // With no limit given, search answers 20 of the 25 matches.
  EXPECT_EQ(h_.ok("search_notes", {{"query", "mango"}}).size(), 20u);
  // A null limit behaves as an absent one.
  EXPECT_EQ(h_.ok("search_notes", {{"query", "mango"}, {"limit", nullptr}}).size(), 20u);
  EXPECT_EQ(h_.ok("search_notes", {{"query", "mango"}, {"limit", 3}}).size(), 3u);
  // A limit of 0 answers an empty array, not the default count.
  EXPECT_EQ(h_.ok("search_notes", {{"query", "mango"}, {"limit", 0}}), Json::array());
  // quick_open answers 10 of the 25 "Fruit" titles.
  EXPECT_EQ(h_.ok("quick_open", {{"query", "Fruit"}}).size(), 10u);
}

TEST_F(VaultCommands, GraphQueries) {
  EXPECT_EQ(h_.ok("get_graph_data")["nodes"].size(), 3u);
  EXPECT_EQ(h_.ok("get_link_count", {{"noteId", alpha_}}), 2);
  // Neighbours ignore link direction: Beta has no links of its own, but Alpha's link to it makes
  // Alpha its neighbour.
  EXPECT_EQ(h_.ok("get_neighbors", {{"noteId", beta_}}), Json::array({alpha_}));
  // The path follows links in either direction, although both Alpha→Beta and Gamma→Alpha point
  // against the walk.
  EXPECT_EQ(h_.ok("find_shortest_path", {{"fromId", beta_}, {"toId", id_of("Gamma")}}),
            Json::array({beta_, alpha_, id_of("Gamma")}));
  // Depth 1 around Beta reaches only Alpha, so two nodes in all.
  EXPECT_EQ(h_.ok("get_subgraph", {{"centerId", beta_}, {"depth", 1}})["nodes"].size(), 2u);
  EXPECT_EQ(h_.ok("get_graph_statistics")["nodeCount"], 3);
}

// With no vault open, the vault commands fail with "Vault not opened", search and indexing fail
// with their own texts, and the graph commands answer empty values instead of errors.
TEST(NoVaultOpen, EveryCommandAnswersItsFixedText) {
  Harness h;
  const std::vector<std::pair<std::string, Json>> vault_commands = {
      {"get_vault_info", {}},
      {"create_note", {{"title", "t"}}},
      {"get_note", {{"id", "x"}}},
      {"get_note_by_title", {{"title", "t"}}},
      {"update_note", {{"id", "x"}, {"content", "c"}}},
      {"delete_note", {{"id", "x"}}},
      {"list_notes", {}},
      {"get_file_tree", {}},
      {"create_folder", {{"folderPath", "f"}}},
      {"rename_folder", {{"oldPath", "f"}, {"newName", "g"}}},
      {"delete_folder", {{"folderPath", "f"}}},
      {"move_folder", {{"sourcePath", "f"}, {"destFolder", "g"}}},
      {"move_note", {{"noteId", "x"}, {"destFolder", "g"}}},
      {"get_backlinks", {{"noteId", "x"}}},
      {"get_outlinks", {{"noteId", "x"}}},
      {"get_unresolved_links", {}},
      {"get_frontmatter", {{"noteId", "x"}}},
      {"get_property", {{"noteId", "x"}, {"key", "k"}}},
      {"get_properties", {{"noteId", "x"}}},
      {"query_notes_by_property", {{"key", "k"}}},
      {"query_notes_by_tag", {{"tag", "t"}}},
      {"get_note_by_title_or_alias", {{"name", "n"}}},
  };
  for (const auto& [command, args] : vault_commands) {
    // A `{}` entry in the list builds a null Json, so it is sent as an empty object.
    EXPECT_EQ(h.error(command, args.is_null() ? Json::object() : args), "Vault not opened")
        << command;
  }
  EXPECT_EQ(h.error("search_notes", {{"query", "q"}}), "Search service not initialized");
  EXPECT_EQ(h.error("quick_open", {{"query", "q"}}), "Search service not initialized");
  // Completing indexing without an open vault names the missing path instead of the vault.
  EXPECT_EQ(h.error("complete_vault_indexing"), "No vault path set");

  // Graph queries are not errors without a vault: they answer empty nodes and edges, 0, or null.
  EXPECT_EQ(h.ok("get_graph_data"), Json::parse(R"({"nodes":[],"edges":[]})"));
  EXPECT_EQ(h.ok("get_neighbors", {{"noteId", "x"}}), Json::array());
  EXPECT_EQ(h.ok("get_link_count", {{"noteId", "x"}}), 0);
  EXPECT_EQ(h.ok("find_shortest_path", {{"fromId", "x"}, {"toId", "y"}}), Json(nullptr));
  EXPECT_EQ(h.ok("get_subgraph", {{"centerId", "x"}, {"depth", 2}})["nodes"], Json::array());
  EXPECT_EQ(h.ok("get_graph_statistics")["nodeCount"], 0);
}

// A database failure reaches the interface wrapped for some commands and bare for others.
struct DbFailureCase {
  std::string sabotage;  // SQL run on a second connection to break the table the command reads
  std::string command;
  Json args;
  // True when the error text must begin with "Database error: ".
  bool wrapped;
};

// One run per command, each with the table sabotage that breaks it.
class DatabaseErrorTexts : public ::testing::TestWithParam<DbFailureCase> {};

// Opens a one-note vault, breaks a table from a second connection, then checks the error text of
// one command.
TEST_P(DatabaseErrorTexts, AreWrappedOrBareAsEachCommandAnswers) {
  const DbFailureCase& c = GetParam();
  TempDir vault;
  vault.write("a.md", note_text("A", "text"));
  Harness h;
  h.open_and_complete(vault.str());
  {
    // The same file the harness uses; the block closes this connection before the command runs.
    auto db = db::Database::open(commands::database_file(vault.str()));
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(db->execute(c.sabotage).has_value()) << c.sabotage;
  }
  const std::string text = h.error(c.command, c.args);
  // The text must carry SQLite's "no such table" message, whether wrapped or not.
  EXPECT_NE(text.find("no such table"), std::string::npos) << text;
  // rfind with start 0 tests whether the text begins with the prefix.
  EXPECT_EQ(text.rfind("Database error: ", 0) == 0, c.wrapped) << text;
}

// Renaming the table leaves "notes" unknown to every query, just as dropping it would.
const char* kDropNotes = "ALTER TABLE notes RENAME TO notes_gone";
const char* kDropEdges = "DROP TABLE edges";

// get_note_by_title_or_alias appears twice. With notes gone it fails at once; "nobody" matches no
// title, so the second case reaches the alias table.
INSTANTIATE_TEST_SUITE_P(
    Commands, DatabaseErrorTexts,
    ::testing::Values(
        DbFailureCase{kDropNotes, "get_note", {{"id", "x"}}, true},
        DbFailureCase{kDropNotes, "get_note_by_title", {{"title", "A"}}, true},
        DbFailureCase{kDropEdges, "get_backlinks", {{"noteId", "x"}}, true},
        DbFailureCase{kDropEdges, "get_outlinks", {{"noteId", "x"}}, true},
        DbFailureCase{"DROP TABLE unresolved_links", "get_unresolved_links", Json::object(), true},
        DbFailureCase{kDropNotes, "get_frontmatter", {{"noteId", "x"}}, true},
        DbFailureCase{
            "DROP TABLE note_properties", "get_property", {{"noteId", "x"}, {"key", "k"}}, false},
        DbFailureCase{"DROP TABLE note_properties", "get_properties", {{"noteId", "x"}}, false},
        DbFailureCase{
            "DROP TABLE note_properties", "query_notes_by_property", {{"key", "k"}}, false},
        DbFailureCase{kDropNotes, "query_notes_by_tag", {{"tag", "t"}}, false},
        DbFailureCase{kDropNotes, "get_note_by_title_or_alias", {{"name", "n"}}, false},
        DbFailureCase{
            "DROP TABLE note_aliases", "get_note_by_title_or_alias", {{"name", "nobody"}}, false},
        DbFailureCase{kDropNotes, "list_notes", Json::object(), true},
        DbFailureCase{kDropEdges, "complete_vault_indexing", Json::object(), false}));

}  // namespace
}  // namespace tessary::testing
