#include "search/service.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "models/json.hpp"

namespace tessary::search {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = std::chrono::steady_clock::time_point;

models::Note note(std::string id, std::string title, std::string content,
                  std::string path = "note.md") {
  models::Note n;
  n.id = std::move(id);
  n.title = std::move(title);
  n.content = std::move(content);
  n.file_path = std::move(path);
  return n;
}

std::vector<std::string> ids(const std::vector<NoteSearchResult>& results) {
  std::vector<std::string> out;
  for (const auto& r : results)
    out.push_back(r.note_id);
  return out;
}

class SearchServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessary-search-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / ".corvel" / "search";
  }
  void TearDown() override { fs::remove_all(root_); }

  // A service whose clock only moves when the test says so.
  SearchService open() {
    auto service = SearchService::create(folder_, [now = now_] { return now->load(); });
    EXPECT_TRUE(service) << service.error().to_string();
    return std::move(*service);
  }
  void advance(std::chrono::steady_clock::duration by) { now_->store(now_->load() + by); }

  std::size_t hits(const SearchService& service, std::string_view query) {
    auto results = service.search(query, 1000);
    EXPECT_TRUE(results) << results.error().to_string();
    return results ? results->size() : 0;
  }

  fs::path root_;
  fs::path folder_;
  // Read by the service's timer thread as well as by the test.
  std::shared_ptr<std::atomic<TimePoint>> now_ =
      std::make_shared<std::atomic<TimePoint>>(TimePoint{} + std::chrono::hours(1));
};

TEST_F(SearchServiceTest, CreatesAMissingFolderAndReopensTheIndex) {
  {
    SearchService service = open();
    EXPECT_TRUE(fs::is_directory(folder_));
    ASSERT_TRUE(service.index_note(note("n1", "Alpha", "kept across openings")));
    ASSERT_TRUE(service.flush());
  }
  SearchService again = open();
  EXPECT_EQ(hits(again, "openings"), 1u);
}

TEST_F(SearchServiceTest, FolderWithoutAReadableIndexIsAnEngineError) {
  fs::create_directories(folder_);
  auto empty = SearchService::create(folder_);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), SearchError::Kind::Engine);
  EXPECT_TRUE(empty.error().to_string().starts_with("SQLite FTS5 error: "))
      << empty.error().to_string();

  std::ofstream(folder_ / "index.sqlite3") << "not an index at all, just some text";
  auto garbage = SearchService::create(folder_);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().kind(), SearchError::Kind::Engine);
}

// An index that cannot be opened is kept aside and replaced by a new one when the caller
// asks; a folder held by another service is never touched.
TEST_F(SearchServiceTest, ADamagedIndexIsMovedAsideAndStartedAfresh) {
  fs::create_directories(folder_);
  const std::string garbage = "not an index at all, just some text";
  std::ofstream(folder_ / "index.sqlite3") << garbage;
  auto service = SearchService::create(folder_, {}, DamagedIndex::StartAfresh);
  ASSERT_TRUE(service) << service.error().to_string();
  ASSERT_TRUE(service->index_note(note("n1", "Alpha", "searchable again")));
  ASSERT_TRUE(service->flush());
  EXPECT_EQ(hits(*service, "again"), 1u);
  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().starts_with("index.sqlite3.damaged-"))
      aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream kept(aside[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);

  auto locked = SearchService::create(folder_, {}, DamagedIndex::StartAfresh);
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error().message().find("locked"), std::string::npos);
  service = tl::make_unexpected(SearchError::engine("closed"));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "index.sqlite3"));

  fs::remove(folder_ / "index.sqlite3");
  auto without_file = SearchService::create(folder_, {}, DamagedIndex::StartAfresh);
  ASSERT_TRUE(without_file) << without_file.error().to_string();
  EXPECT_EQ(hits(*without_file, "again"), 0u);
}

// With nothing else committing, the timer commits an addition 5 seconds after it by the
// service's clock, and never earlier.
TEST_F(SearchServiceTest, TheTimerCommitsAnAdditionFiveSecondsAfterIt) {
  SearchService service = open();
  ASSERT_TRUE(service.index_note(note("n1", "Alpha", "eventually visible")));
  advance(milliseconds(4999));
  // Long enough for several of the timer's looks at the clock.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(hits(service, "eventually"), 0u);

  advance(milliseconds(1));
  const auto guard_start = std::chrono::steady_clock::now();
  while (hits(service, "eventually") == 0 &&
         std::chrono::steady_clock::now() - guard_start < seconds(120)) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(hits(service, "eventually"), 1u);

  // A service whose timer is counting down stops without waiting for it to run out: its
  // clock never gets there, so waiting would never end.
  ASSERT_TRUE(service.index_note(note("n2", "Beta", "pending")));
}

// An index of an earlier format (documents numbered in the order they were added, no digests;
// or words of the earlier analyzer) is emptied at its opening and then filled again like a new
// one.
TEST_F(SearchServiceTest, AnIndexOfAnEarlierFormatIsEmptiedAndRebuilt) {
  for (const char* version : {"1", "2"}) {
    SCOPED_TRACE(version);
    {
      SearchService service = open();
      ASSERT_TRUE(service.index_note(note("n1", "Alpha", "kept words")));
      ASSERT_TRUE(service.flush());
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "index.sqlite3").c_str(), &raw), SQLITE_OK);
    const std::string mark = std::string("PRAGMA user_version = ") + version;
    EXPECT_EQ(sqlite3_exec(raw, mark.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);

    SearchService upgraded = open();
    EXPECT_EQ(hits(upgraded, "kept"), 0u);
    ASSERT_TRUE(upgraded.index_note(note("n1", "Alpha", "kept words")));
    ASSERT_TRUE(upgraded.flush());
    EXPECT_EQ(hits(upgraded, "kept"), 1u);
  }
}

TEST_F(SearchServiceTest, OneWriterPerFolder) {
  SearchService first = open();
  auto second = SearchService::create(folder_);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind(), SearchError::Kind::Engine);
  EXPECT_NE(second.error().message().find("locked"), std::string::npos);

  ASSERT_TRUE(first.index_note(note("n1", "Alpha", "still writable")));
  ASSERT_TRUE(first.flush());
  EXPECT_EQ(hits(first, "writable"), 1u);

  // Dropping the holder releases the folder.
  { SearchService moved = std::move(first); }
  EXPECT_TRUE(SearchService::create(folder_));
}

TEST_F(SearchServiceTest, HundredthAdditionCommits) {
  SearchService service = open();
  for (int i = 0; i < 99; ++i) {
    ASSERT_TRUE(service.index_note(note("n" + std::to_string(i), "t", "batched word")));
  }
  EXPECT_EQ(hits(service, "batched"), 0u);
  ASSERT_TRUE(service.index_note(note("n99", "t", "batched word")));
  EXPECT_EQ(hits(service, "batched"), 100u);
  // The count starts again after the commit.
  ASSERT_TRUE(service.index_note(note("n100", "t", "batched word")));
  EXPECT_EQ(hits(service, "batched"), 100u);
}

// The opening's indexing: neither the hundredth addition nor the time commits, only the
// 5,000th addition or a flush, and a note indexed twice keeps its last version.
TEST_F(SearchServiceTest, BulkAdditionsCommitAtTheFiveThousandthOrAtAFlush) {
  SearchService service = open();
  const auto all_hits = [](const SearchService& service, std::string_view query) {
    auto results = service.search(query, 10000);
    EXPECT_TRUE(results) << results.error().to_string();
    return results ? results->size() : 0;
  };
  for (int i = 0; i < 4998; ++i) {
    ASSERT_TRUE(service.index_note_in_bulk(note("n" + std::to_string(i), "t", "bulk word")));
  }
  advance(seconds(60));
  ASSERT_TRUE(service.index_note_in_bulk(note("n0", "t", "bulk again")));
  EXPECT_EQ(all_hits(service, "bulk"), 0u);
  ASSERT_TRUE(service.index_note_in_bulk(note("n4998", "t", "bulk word")));
  EXPECT_EQ(all_hits(service, "bulk"), 4999u);
  EXPECT_EQ(all_hits(service, "again"), 1u);
  ASSERT_TRUE(service.index_note_in_bulk(note("late", "t", "bulk word")));
  EXPECT_EQ(all_hits(service, "bulk"), 4999u);
  ASSERT_TRUE(service.flush());
  EXPECT_EQ(all_hits(service, "bulk"), 5000u);
}

// The window counts from the last commit (here the service's opening), whatever the timer of
// an earlier addition would do: the timer's own deadline is never reached in this case.
TEST_F(SearchServiceTest, FirstAdditionFiveSecondsAfterTheLastCommitCommits) {
  SearchService service = open();
  advance(milliseconds(4999));
  ASSERT_TRUE(service.index_note(note("b", "t", "timed")));
  EXPECT_EQ(hits(service, "timed"), 0u);
  advance(milliseconds(1));
  ASSERT_TRUE(service.index_note(note("c", "t", "timed")));
  EXPECT_EQ(hits(service, "timed"), 2u);
  // The next window counts from that commit.
  advance(seconds(4));
  ASSERT_TRUE(service.index_note(note("d", "t", "timed")));
  EXPECT_EQ(hits(service, "timed"), 2u);
}

// Indexing a note that is already indexed as it stands changes nothing, yet still counts as
// an addition for the commit policy.
TEST_F(SearchServiceTest, UnchangedNotesCountTowardsTheHundredthAddition) {
  SearchService service = open();
  ASSERT_TRUE(service.index_note(note("same", "Same", "steady text", "s.md")));
  ASSERT_TRUE(service.flush());
  for (int i = 0; i < 99; ++i) {
    ASSERT_TRUE(service.index_note(note("same", "Same", "steady text", "s.md")));
  }
  ASSERT_TRUE(service.index_note(note("new", "New", "steady text", "n.md")));
  EXPECT_EQ(hits(service, "steady"), 2u);
  // The same note under another path is indexed again.
  ASSERT_TRUE(service.index_note(note("same", "Same", "steady text", "moved/s.md")));
  ASSERT_TRUE(service.flush());
  auto quick = service.quick_search("Same", 10);
  ASSERT_TRUE(quick);
  ASSERT_EQ(quick->size(), 1u);
  EXPECT_EQ((*quick)[0].snippet, "moved/s.md");
}

TEST_F(SearchServiceTest, ReindexingBeforeACommitKeepsOnlyTheLastVersion) {
  SearchService service = open();
  ASSERT_TRUE(service.index_note(note("n1", "Draft", "first version", "a.md")));
  ASSERT_TRUE(service.index_note(note("n1", "Final", "second version", "b.md")));
  ASSERT_TRUE(service.flush());
  auto results = service.search("version", 10);
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ((*results)[0].title, "Final");
  EXPECT_EQ((*results)[0].snippet, "second version");
  EXPECT_EQ(hits(service, "first"), 0u);
  auto quick = service.quick_search("Fin", 10);
  ASSERT_TRUE(quick);
  ASSERT_EQ(quick->size(), 1u);
  EXPECT_EQ((*quick)[0].snippet, "b.md");
}

TEST_F(SearchServiceTest, RemovalCommitsAtOnceWithWhatWasPending) {
  SearchService service = open();
  ASSERT_TRUE(service.index_note(note("keep", "t", "shared word")));
  ASSERT_TRUE(service.index_note(note("gone", "t", "shared word")));
  ASSERT_TRUE(service.flush());
  ASSERT_TRUE(service.index_note(note("new", "t", "shared word")));
  EXPECT_EQ(hits(service, "shared"), 2u);
  ASSERT_TRUE(service.remove_note("gone"));
  auto results = service.search("shared", 10);
  ASSERT_TRUE(results);
  auto found = ids(*results);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"keep", "new"}));
  // An unknown id still commits and succeeds.
  EXPECT_TRUE(service.remove_note("never-indexed"));
}

TEST_F(SearchServiceTest, FlushCommitsOnlyWhenSomethingIsPending) {
  SearchService service = open();
  ASSERT_TRUE(service.flush());
  ASSERT_TRUE(service.index_note(note("n1", "t", "flushed")));
  EXPECT_EQ(hits(service, "flushed"), 0u);
  ASSERT_TRUE(service.flush());
  EXPECT_EQ(hits(service, "flushed"), 1u);
  // The flush counts as a commit for the five-second rule.
  advance(seconds(4));
  ASSERT_TRUE(service.index_note(note("n2", "t", "flushed")));
  EXPECT_EQ(hits(service, "flushed"), 1u);
}

TEST_F(SearchServiceTest, SearchRanksTitlesAndContentsAndCutsSnippets) {
  SearchService service = open();
  const std::string filler(300, 'x');
  ASSERT_TRUE(service.index_note(note("many", "Gardening", "tomato tomato tomato soil")));
  ASSERT_TRUE(
      service.index_note(note("one", "Recipes", "a single tomato in a long text " + filler)));
  ASSERT_TRUE(service.index_note(note("title", "Tomato notes", "nothing about it here")));
  ASSERT_TRUE(service.index_note(note("none", "Other", "unrelated")));
  ASSERT_TRUE(service.flush());

  auto results = service.search("Tomato", 20);
  ASSERT_TRUE(results) << results.error().to_string();
  ASSERT_EQ(results->size(), 3u);
  EXPECT_EQ((*results)[0].note_id, "many");
  for (std::size_t i = 1; i < results->size(); ++i) {
    EXPECT_GE((*results)[i - 1].score, (*results)[i].score);
    EXPECT_GT((*results)[i].score, 0.0f);
  }
  for (const auto& r : *results) {
    if (r.note_id == "title") {
      EXPECT_EQ(r.snippet, "nothing about it here");
    } else if (r.note_id == "one") {
      EXPECT_TRUE(r.snippet.ends_with("...")) << r.snippet;
    }
  }
  auto limited = service.search("tomato", 1);
  ASSERT_TRUE(limited);
  EXPECT_EQ(ids(*limited), std::vector<std::string>{"many"});
  auto zero = service.search("tomato", 0);
  ASSERT_TRUE(zero);
  EXPECT_TRUE(zero->empty());

  // Operators, phrases, fields and prefixes reach the index.
  EXPECT_EQ(hits(service, "tomato -soil"), 2u);
  EXPECT_EQ(hits(service, "+tomato +soil"), 1u);
  EXPECT_EQ(hits(service, "\"single tomato\""), 1u);
  EXPECT_EQ(hits(service, "\"tomato single\""), 0u);
  EXPECT_EQ(hits(service, "title:tomato"), 1u);
  EXPECT_EQ(hits(service, "tom*"), 3u);
  EXPECT_EQ(hits(service, "tom"), 0u);

  auto bad = service.search("(tomato", 20);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), SearchError::Kind::QueryParse);
  EXPECT_EQ(bad.error().to_string(),
            "Query parse error: unbalanced parenthesis: '(' at position 1 is not closed");
}

TEST_F(SearchServiceTest, QuickOpenMatchesTitlePrefixesAndFallsBack) {
  SearchService service = open();
  ASSERT_TRUE(
      service.index_note(note("p", "Project Plan", "body mentions meeting", "work/plan.md")));
  ASSERT_TRUE(service.index_note(note("m", "Meeting Minutes", "body", "work/minutes.md")));
  ASSERT_TRUE(service.flush());

  auto prefix = service.quick_search("Meet", 10);
  ASSERT_TRUE(prefix) << prefix.error().to_string();
  ASSERT_EQ(prefix->size(), 1u);  // the title only, not the content of "p"
  EXPECT_EQ((*prefix)[0].note_id, "m");
  EXPECT_EQ((*prefix)[0].snippet, "work/minutes.md");

  // With an asterisk anywhere the text is parsed as it stands.
  auto starred = service.quick_search("Pro* plan", 10);
  ASSERT_TRUE(starred);
  EXPECT_EQ(ids(*starred), std::vector<std::string>{"p"});
  // No prefix is asked for here: "Pla" must then be a whole title word.
  auto exact_only = service.quick_search("*Pla", 10);
  ASSERT_TRUE(exact_only);
  EXPECT_TRUE(exact_only->empty());

  // In "plan *" the lone "*" is no operator: the whole word matches.
  auto fallback = service.quick_search("plan ", 10);
  ASSERT_TRUE(fallback) << fallback.error().to_string();
  EXPECT_EQ(ids(*fallback), std::vector<std::string>{"p"});

  // Both parses fail: the message is the plain text's.
  auto failed = service.quick_search("(plan", 10);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), SearchError::Kind::QueryParse);
  EXPECT_EQ(failed.error().message(), "unbalanced parenthesis: '(' at position 1 is not closed");
}

// A title typed as it stands is found, whatever punctuation in it looks like an operator.
TEST_F(SearchServiceTest, TitlesWithStrayMarksAreFoundAsTyped) {
  SearchService service = open();
  const std::vector<std::string> titles = {"Daily - Plans", "Pros + Cons", "Notes AND",
                                           "Say \"hello", "Meeting title: Plans"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    ASSERT_TRUE(service.index_note(note("n" + std::to_string(i), titles[i], "body")));
  }
  ASSERT_TRUE(service.flush());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string id = "n" + std::to_string(i);
    auto quick = service.quick_search(titles[i], 10);
    ASSERT_TRUE(quick) << titles[i] << ": " << quick.error().to_string();
    ASSERT_FALSE(quick->empty()) << titles[i];
    EXPECT_EQ(quick->front().note_id, id) << titles[i];
    auto full = service.search(titles[i], 10);
    ASSERT_TRUE(full) << titles[i] << ": " << full.error().to_string();
    ASSERT_FALSE(full->empty()) << titles[i];
    EXPECT_EQ(full->front().note_id, id) << titles[i];
  }
}

TEST_F(SearchServiceTest, HostileQueriesNeverReachFts5AsSyntax) {
  SearchService service = open();
  ASSERT_TRUE(service.index_note(note("n", "NEAR title", "alpha beta content id rank")));
  ASSERT_TRUE(service.flush());
  const std::vector<std::string> queries = {
      "NEAR(alpha beta)",
      "NEAR(alpha beta, 1)",
      "alpha NEAR/1 beta",
      "{title}:alpha",
      "{title content} : alpha",
      "- content : alpha",
      "^alpha",
      "alpha\"",
      "\"alpha",
      "al\"pha",
      "a\"OR\"b",
      "title:alpha\" OR \"x",
      "rank:alpha",
      "fts:alpha",
      "fts MATCH 'x'",
      "'; DROP TABLE docs; --",
      "alpha*beta*",
      "alpha**",
      "content:*",
      "\"\"*",
      "* *",
      "id:n",
      "title:NEAR",
      "AND",
      "OR OR",
      "NOT NOT",
      "+-alpha",
      "-+alpha",
      "((((",
      "))))",
      "\"NEAR\" OR \"AND\"",
      "alpha\x01\x02",
      "\xFF\xFE alpha",
      "\\\"alpha\\\"",
  };
  for (const auto& query : queries) {
    for (bool quick : {false, true}) {
      auto results = quick ? service.quick_search(query, 10) : service.search(query, 10);
      if (!results) {
        EXPECT_EQ(results.error().kind(), SearchError::Kind::QueryParse)
            << query << ": " << results.error().to_string();
      }
    }
  }
  // Quoted keywords and column names are plain words.
  EXPECT_EQ(hits(service, "NEAR"), 1u);
  EXPECT_EQ(hits(service, "rank"), 1u);
  EXPECT_EQ(hits(service, "{title}:alpha"), 0u);  // the phrase "title alpha" is not in the note
  EXPECT_EQ(hits(service, "\"NEAR title\""), 1u);
}

TEST_F(SearchServiceTest, EveryIndexedWordIsFoundAsItIsWritten) {
  SearchService service = open();
  const std::string content =
      "Straße naïve ÉCOLE foo_bar don't C++ x-ray 3.14 user@example.com İstanbul ΑΘΗΝΑ "
      "Cafe\xCC\x81 東京 ½ under_score_words MiXeD l'été «quoted» (paren) [link] #tag";
  ASSERT_TRUE(service.index_note(note("n", "Title", content)));
  ASSERT_TRUE(service.index_note(note("other", "Else", "nothing in common")));
  ASSERT_TRUE(service.flush());

  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find(' ', start);
    if (end == std::string::npos)
      end = content.size();
    const std::string word = content.substr(start, end - start);
    start = end + 1;
    auto results = service.search(word, 10);
    ASSERT_TRUE(results) << word << ": " << results.error().to_string();
    EXPECT_EQ(ids(*results), std::vector<std::string>{"n"}) << word;
  }
  // Other spellings of the same words.
  for (const std::string variant :
       {"strasse", "STRASSE", "straße", "NAÏVE", "école", "foo bar", "FOO_BAR", "Café",
        "cafe\xCC\x81", "istanbul", "İSTANBUL", "αθηνα", "Under_Score_words", "mixed"}) {
    auto results = service.search(variant, 10);
    ASSERT_TRUE(results) << variant;
    if (std::string_view(variant) == "strasse" || std::string_view(variant) == "STRASSE" ||
        std::string_view(variant) == "istanbul") {
      // Lower-casing does not fold ß to ss, nor İ to a plain i.
      EXPECT_TRUE(results->empty()) << variant;
    } else {
      EXPECT_EQ(ids(*results), std::vector<std::string>{"n"}) << variant;
    }
  }
}

TEST_F(SearchServiceTest, SearchesRunBesideTheWriter) {
  SearchService service = open();
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        if (!service.search("shared", 20) || !service.quick_search("Note", 10))
          ++failures;
      }
    });
  }
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(service.index_note(note("n" + std::to_string(i), "Note", "shared words")));
  }
  ASSERT_TRUE(service.remove_note("n0"));
  done = true;
  for (auto& reader : readers)
    reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(hits(service, "shared"), 299u);
}

// The warm-up loads on the service's thread what a first search would load: the ranking stays
// that of a service never warmed up, also once a commit has changed the row lengths, and a
// service may go away while it warms up.
TEST_F(SearchServiceTest, AWarmedUpServiceRanksAsOneNeverWarmedUp) {
  const auto add = [](SearchService& service, int i) {
    std::string content = "shared";
    for (int word = 0; word < i % 13; ++word)
      content += " filler";
    ASSERT_TRUE(service.index_note(note("n" + std::to_string(i), "Note", content)));
  };
  const auto ranked = [](const SearchService& service) {
    std::vector<std::pair<std::string, float>> out;
    auto results = service.search("shared", 50);
    EXPECT_TRUE(results) << results.error().to_string();
    for (const auto& r : results ? *results : std::vector<NoteSearchResult>{})
      out.emplace_back(r.note_id, r.score);
    return out;
  };
  std::vector<std::pair<std::string, float>> before, after;
  {
    SearchService service = open();
    for (int i = 0; i < 600; ++i)
      add(service, i);
    ASSERT_TRUE(service.flush());
    before = ranked(service);
    add(service, 600);
    ASSERT_TRUE(service.flush());
    after = ranked(service);
    ASSERT_NE(before, after);
    ASSERT_TRUE(service.remove_note("n600"));
  }
  {
    SearchService service = open();
    service.warm_up();
    for (int round = 0; round < 5; ++round) {
      EXPECT_EQ(ranked(service), before) << round;
      std::this_thread::sleep_for(milliseconds(20));
    }
    add(service, 600);
    ASSERT_TRUE(service.flush());
    EXPECT_EQ(ranked(service), after);
  }
  SearchService service = open();
  service.warm_up();
}

TEST(NoteSearchResultTest, JsonCarriesTheScoreAsAShortFloat) {
  NoteSearchResult result{"id-1", "Title", "snip", 0.1f};
  EXPECT_EQ(models::dump(to_json(result)),
            R"({"noteId":"id-1","title":"Title","snippet":"snip","score":0.1})");
  result.score = 2.0f;
  EXPECT_TRUE(models::dump(to_json(result)).ends_with(R"("score":2.0})"));
  result.score = 3.4028235e38f;
  EXPECT_NE(models::dump(to_json(result)).find("3.4028235e+38"), std::string::npos);
  result.score = std::numeric_limits<float>::infinity();
  EXPECT_NE(models::dump(to_json(result)).find(R"("score":null)"), std::string::npos);
}

}  // namespace
}  // namespace tessary::search
