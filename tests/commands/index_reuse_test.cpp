// The full-text index kept across openings answers exactly as one rebuilt from nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands/command_harness.hpp"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;

// Words shared by many notes (scores that tie, long lists), words of a few, and the query forms
// the parser knows.
const std::vector<std::string> kSearches = {
    "common",        "river",         "stone meadow",     "\"quiet river\"",
    "title:alpha",   "common -river", "meadow AND stone", "edited",
    "Moved",         "outside",       "zzzz-never-found", "ALPHA",
    "river OR brook"};
const std::vector<std::string> kQuickOpens = {"Al", "Note", "Be", "Moved", "Outside"};

const std::vector<std::string> kBodies = {
    "common words by the quiet river",         "common stone meadow and a quiet river", "common",
    "stone and more stone, a meadow of stone", "a brook, a river, common ground",
    "common words by the quiet river",  // the same as the first: equal scores
};

std::string answers(Harness& h) {
  std::string all;
  for (const auto& query : kSearches) {
    all += query + " => " + models::dump(h.ok("search_notes", {{"query", query}, {"limit", 50}}));
    all += "\n";
  }
  for (const auto& query : kQuickOpens) {
    all += query + " ~> " + models::dump(h.ok("quick_open", {{"query", query}})) + "\n";
  }
  return all;
}

// The vault with its database but without its index, opened by a backend of its own.
std::string rebuilt_answers(const TempDir& vault) {
  TempDir copy;
  fs::copy(vault.path(), copy.path(), fs::copy_options::recursive);
  fs::remove_all(copy.path() / ".corvel" / "search");
  Harness fresh;
  fresh.open_and_complete(copy.str());
  return answers(fresh);
}

TEST(IndexReuse, AReusedIndexAnswersAsAFreshRebuildAfterEditsMovesAndOutsideChanges) {
  TempDir vault;
  const std::vector<std::string> titles = {"Alpha",    "Beta",     "Note One",
                                           "Note Two", "Alphabet", "Beacon"};
  for (std::size_t i = 0; i < titles.size() * 3; ++i) {
    const std::string title = titles[i % titles.size()] + " " + std::to_string(i);
    vault.write((i % 2 ? "sub/" : "") + std::string("n") + std::to_string(i) + ".md",
                note_text(title, kBodies[i % kBodies.size()] + " [[Alpha 0]]"));
  }
  Harness h;
  h.open_and_complete(vault.str());
  EXPECT_EQ(answers(h), rebuilt_answers(vault));

  std::mt19937 random(22);
  // A note whose file is still there (a rename outside is seen at the next opening).
  auto pick = [&](const Json& list) {
    while (true) {
      const Json& note = list[random() % list.size()];
      if (fs::exists(vault.path() / note["filePath"].get<std::string>()))
        return note;
    }
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int step = 0; step < 6; ++step) {
      const Json notes = h.ok("list_notes");
      const Json note = pick(notes);
      const std::string tag = std::to_string(round) + "-" + std::to_string(step);
      switch (random() % 6) {
        case 0:  // an edit through the application (the note opened, then saved), indexed at once
          h.ok("get_note", {{"id", note["id"]}});
          h.ok("update_note",
               {{"id", note["id"]},
                {"content", note_text("Edited " + tag, kBodies[random() % kBodies.size()])}});
          break;
        case 1:  // a move: the index keeps the old path until the note is indexed again
          fs::create_directories(vault.path() / ("moved" + tag));
          h.ok("move_note", {{"noteId", note["id"]}, {"destFolder", "moved" + tag}});
          break;
        case 2:  // an edit by another program
          vault.write(note["filePath"].get<std::string>(),
                      note_text("Outside " + tag, kBodies[random() % kBodies.size()] + " outside"));
          break;
        case 3:  // a new file from another program
          vault.write("new/" + tag + ".md", note_text("Outside New " + tag, "common outside"));
          break;
        case 4:  // a file renamed by another program: one note at its new path
          fs::create_directories(vault.path() / "renamed");
          fs::rename(vault.path() / note["filePath"].get<std::string>(),
                     vault.path() / "renamed" / (tag + ".md"));
          break;
        default:
          h.ok("create_note", {{"title", "Created " + tag}, {"content", "common river " + tag}});
          break;
      }
    }
    h.open_and_complete(vault.str());
    EXPECT_EQ(answers(h), rebuilt_answers(vault));
  }
}

}  // namespace
}  // namespace tessary::testing
