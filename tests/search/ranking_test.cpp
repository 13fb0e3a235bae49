// The service ranks every match itself (instances counted from the position lists, row lengths
// from a table kept per connection, a bounded top-N); FTS5's built-in bm25() with its rank
// ordering is the reference. Both must give the same hits, order, scores and snippets on a
// corpus with many ties, common words and varied lengths, before and after the index changes.
#include "search/ranking.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "search/query.hpp"
#include "search/service.hpp"
#include "search/snippet.hpp"
#include "search/tokenizer.hpp"

namespace tessary::search {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReferenceSearch =
    "SELECT d.id, f.title, f.content, h.score FROM "
    "(SELECT rowid, -bm25(fts) AS score FROM fts WHERE fts MATCH ?1 ORDER BY rank LIMIT ?2) AS h "
    "JOIN docs AS d ON d.rowid = h.rowid JOIN fts AS f ON f.rowid = h.rowid "
    "ORDER BY h.score DESC";
constexpr const char* kReferenceQuick =
    "SELECT d.id, f.title, d.file_path, h.score FROM "
    "(SELECT rowid, -bm25(fts) AS score FROM fts WHERE fts MATCH ?1 ORDER BY rank LIMIT ?2) AS h "
    "JOIN docs AS d ON d.rowid = h.rowid JOIN fts AS f ON f.rowid = h.rowid "
    "ORDER BY h.score DESC";

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessary-ranking-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    if (db_ != nullptr)
      sqlite3_close(db_);
    fs::remove_all(root_);
  }

  // Ranks `expression` with FTS5's bm25() on a connection of the test's own.
  std::vector<NoteSearchResult> reference(const char* sql, const std::string& expression, int limit,
                                          const std::string* snippet_query) {
    if (db_ == nullptr) {
      EXPECT_EQ(sqlite3_open_v2((root_ / "search" / "index.sqlite3").c_str(), &db_,
                                SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
      EXPECT_TRUE(register_tokenizer(db_));
    }
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    sqlite3_bind_text(stmt, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, limit);
    std::vector<NoteSearchResult> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      auto text = [&](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      };
      NoteSearchResult r;
      r.note_id = text(0);
      r.title = text(1);
      r.snippet = snippet_query ? make_snippet(text(2), *snippet_query) : text(2);
      r.score = static_cast<float>(sqlite3_column_double(stmt, 3));
      out.push_back(std::move(r));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // Every query of the table, at several limits, in search and quick open.
  void expect_same_as_reference(SearchService& service);

  fs::path root_;
  sqlite3* db_ = nullptr;
};

void expect_same(const std::vector<NoteSearchResult>& actual,
                 const std::vector<NoteSearchResult>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].note_id, expected[i].note_id) << what << " at " << i;
    EXPECT_EQ(actual[i].title, expected[i].title) << what << " at " << i;
    EXPECT_EQ(actual[i].snippet, expected[i].snippet) << what << " at " << i;
    // Bit for bit, not approximately.
    EXPECT_EQ(actual[i].score, expected[i].score) << what << " at " << i;
  }
}

const std::vector<std::string> kWords = {"plan",  "garden", "river", "stone", "café",
                                         "north", "Über",   "light", "paper", "tide",
                                         "quiet", "lamp",   "orbit", "maple", "ember"};

// A small vocabulary with a skewed distribution: common words (matched by most notes, so that
// the table of row lengths is loaded), ties among identical and equally long notes, titles that
// share words, and some notes indexed twice.
void index_corpus(SearchService& service, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::discrete_distribution<std::size_t> pick({40, 20, 12, 9, 7, 6, 5, 4, 3, 3, 2, 2, 1, 1, 1});
  std::uniform_int_distribution<int> length(1, 120);
  for (int n = 0; n < count; ++n) {
    models::Note note;
    note.id = "n" + std::to_string(n % 650);  // the last 50 replace earlier notes
    note.file_path = "notes/" + std::to_string(n) + ".md";
    if (n % 10 == 3) {
      note.title = "Plan";
      note.content = "plan garden river";  // identical notes: equal scores
    } else {
      note.title = kWords[pick(rng)] + " " + kWords[pick(rng)];
      for (int w = length(rng); w > 0; --w)
        note.content += kWords[pick(rng)] + (w % 9 == 0 ? ".\n" : " ");
    }
    ASSERT_TRUE(service.index_note(note));
  }
  ASSERT_TRUE(service.flush());
}

const std::vector<std::string> kQueries = {"plan",
                                           "garden",
                                           "ember",
                                           "plan garden",
                                           "garden garden",
                                           "river AND tide",
                                           "stone -plan",
                                           "\"garden river\"",
                                           "\"garden river\" OR tide",
                                           "title:plan",
                                           "content:lamp",
                                           "title:plan OR content:lamp",
                                           "NORTH café",
                                           "pla*",
                                           "pla* OR riv*",
                                           "maple OR orbit OR quiet",
                                           "+light paper",
                                           "über"};

void RankingTest::expect_same_as_reference(SearchService& service) {
  static constexpr std::string_view kBoth[] = {kTitleColumn, kContentColumn};
  static constexpr std::string_view kTitle[] = {kTitleColumn};
  for (const std::string& query : kQueries) {
    for (int limit : {1, 7, 20, 1000}) {
      const std::string what = query + " / " + std::to_string(limit);
      auto expression = to_fts5_query(query, kBoth);
      ASSERT_TRUE(expression && *expression) << what;
      auto actual = service.search(query, static_cast<std::size_t>(limit));
      ASSERT_TRUE(actual) << actual.error().to_string();
      expect_same(*actual, reference(kReferenceSearch, **expression, limit, &query), what);

      const std::string quick = query.find('*') == std::string::npos ? query + "*" : query;
      auto title_expression = to_fts5_query(quick, kTitle);
      if (!title_expression)
        continue;
      auto quick_actual = service.quick_search(query, static_cast<std::size_t>(limit));
      ASSERT_TRUE(quick_actual) << quick_actual.error().to_string();
      expect_same(*quick_actual,
                  *title_expression ? reference(kReferenceQuick, **title_expression, limit, nullptr)
                                    : std::vector<NoteSearchResult>{},
                  "quick " + what);
    }
  }
}

TEST_F(RankingTest, SameHitsOrderAndScoresAsFts5Bm25) {
  auto created = SearchService::create(root_ / "search");
  ASSERT_TRUE(created) << created.error().to_string();
  SearchService service = std::move(*created);
  index_corpus(service, 700, 7);
  expect_same_as_reference(service);
}

// The readers keep the row lengths they loaded; after notes are replaced (new lengths, new
// document counts) and removed, the same readers must rank as the reference does.
TEST_F(RankingTest, RanksAsFts5Bm25AfterTheIndexChanges) {
  auto created = SearchService::create(root_ / "search");
  ASSERT_TRUE(created) << created.error().to_string();
  SearchService service = std::move(*created);
  index_corpus(service, 700, 7);
  expect_same_as_reference(service);
  index_corpus(service, 300, 8);
  expect_same_as_reference(service);
  for (std::string id : {"n1", "n2", "n13", "n400"})
    ASSERT_TRUE(service.remove_note(id));
  expect_same_as_reference(service);
}

// The ranking function reads row lengths through a blob handle; a reused reader must still see
// each new commit, so no handle may outlive its query.
TEST_F(RankingTest, AReusedReaderSeesTheNextCommit) {
  auto created = SearchService::create(root_ / "search");
  ASSERT_TRUE(created) << created.error().to_string();
  SearchService service = std::move(*created);
  auto note = [](std::string id) {
    models::Note n;
    n.id = id;
    n.title = "Lamp " + id;
    n.content = "a lamp by the window";
    n.file_path = id + ".md";
    return n;
  };
  for (std::string id : {"a", "b"}) {
    ASSERT_TRUE(service.index_note(note(id)));
    ASSERT_TRUE(service.flush());
    for (std::string_view query : {"lamp", "window"}) {
      auto found = service.search(query, 10);
      ASSERT_TRUE(found) << found.error().to_string();
      EXPECT_EQ(found->size(), id == "a" ? 1u : 2u) << query;
      auto quick = service.quick_search("lam", 10);
      ASSERT_TRUE(quick) << quick.error().to_string();
      EXPECT_EQ(quick->size(), id == "a" ? 1u : 2u);
    }
  }
}

}  // namespace
}  // namespace tessary::search
