// The service ranks every match itself (instances counted from the position lists, row lengths
// from a table kept per connection, a bounded top-N). The reference is BM25 with per-field
// lengths written plainly on FTS5's own instance and size calls, ordered in SQL. Both must give
// the same hits, order, scores and snippets on a corpus with many ties, common words and varied
// lengths, before and after the index changes.
#include "search/ranking.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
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
    "(SELECT rowid, reference_bm25(fts) AS score FROM fts WHERE fts MATCH ?1 "
    "ORDER BY score DESC, rowid LIMIT ?2) AS h "
    "JOIN docs AS d ON d.rowid = h.rowid JOIN fts AS f ON f.rowid = h.rowid "
    "ORDER BY h.score DESC, h.rowid";
constexpr const char* kReferenceQuick =
    "SELECT d.id, f.title, d.file_path, h.score FROM "
    "(SELECT rowid, reference_bm25(fts) AS score FROM fts WHERE fts MATCH ?1 "
    "ORDER BY score DESC, rowid LIMIT ?2) AS h "
    "JOIN docs AS d ON d.rowid = h.rowid JOIN fts AS f ON f.rowid = h.rowid "
    "ORDER BY h.score DESC, h.rowid";

// reference_bm25(fts): for each phrase and each column that holds it,
//   idf * f * (k1 + 1) / (f + k1 * (1 - b + b * column length / average column length))
// summed, with idf = ln((N - n + 0.5) / (n + 0.5)) (at least 1e-6) over the N rows and the n
// rows that hold the phrase; k1 = 1.2, b = 0.75. Terms are added phrase by phrase and column
// by column, as the service adds them, so the doubles agree exactly.
void reference_bm25(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int,
                    sqlite3_value**) {
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  const int phrases = api->xPhraseCount(fts);
  const int columns = api->xColumnCount(fts);
  sqlite3_int64 rows = 0;
  api->xRowCount(fts, &rows);
  std::vector<std::vector<int>> counts(phrases, std::vector<int>(columns, 0));
  int instances = 0;
  api->xInstCount(fts, &instances);
  for (int i = 0; i < instances; ++i) {
    int phrase = 0;
    int column = 0;
    int offset = 0;
    api->xInst(fts, i, &phrase, &column, &offset);
    ++counts[phrase][column];
  }
  double score = 0.0;
  for (int p = 0; p < phrases; ++p) {
    sqlite3_int64 hits = 0;
    api->xQueryPhrase(fts, p, &hits, [](const Fts5ExtensionApi*, Fts5Context*, void* n) {
      ++*static_cast<sqlite3_int64*>(n);
      return SQLITE_OK;
    });
    double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
    if (idf <= 0.0)
      idf = 1e-6;
    for (int c = 0; c < columns; ++c) {
      if (counts[p][c] == 0)
        continue;
      int length = 0;
      sqlite3_int64 total = 0;
      api->xColumnSize(fts, c, &length);
      api->xColumnTotalSize(fts, c, &total);
      const double average = static_cast<double>(total) / static_cast<double>(rows);
      const double f = counts[p][c];
      score += idf * (f * (k1 + 1.0) / (f + k1 * (1 - b + b * length / average)));
    }
  }
  sqlite3_result_double(context, score);
}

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
      auto api = fts5_api_of(db_);
      EXPECT_TRUE(api);
      EXPECT_EQ((*api)->xCreateFunction(*api, "reference_bm25", nullptr, reference_bm25, nullptr),
                SQLITE_OK);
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

TEST_F(RankingTest, SameHitsOrderAndScoresAsTheReference) {
  auto created = SearchService::create(root_ / "search");
  ASSERT_TRUE(created) << created.error().to_string();
  SearchService service = std::move(*created);
  index_corpus(service, 700, 7);
  expect_same_as_reference(service);
}

// The readers keep the row lengths they loaded; after notes are replaced (new lengths, new
// document counts) and removed, the same readers must rank as the reference does.
TEST_F(RankingTest, RanksAsTheReferenceAfterTheIndexChanges) {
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

// Each field is normalised by its own length: a match in a one-word title outranks the same
// match in a longer title, however long the bodies are.
TEST_F(RankingTest, AShortTitleOutranksALongerOneWhateverTheBodies) {
  auto created = SearchService::create(root_ / "search");
  ASSERT_TRUE(created) << created.error().to_string();
  SearchService service = std::move(*created);
  auto add = [&](std::string id, std::string title, std::string content) {
    models::Note note;
    note.id = id;
    note.title = std::move(title);
    note.content = std::move(content);
    note.file_path = id + ".md";
    ASSERT_TRUE(service.index_note(note));
  };
  std::string long_body;
  while (long_body.size() < 54'000)
    long_body += "stripes on the plain, grazing at dusk. ";
  add("zebra", "Zebra", long_body);
  add("guide", "Zebra crossing guide", "Cross here.");
  add("okapi", "Okapi", "A relative of the giraffe, striped like a zebra.");
  add("tar", "tar", long_body);
  add("rustup", "rustup target", "Lists targets.");
  add("git", "git get-tar-commit-id", "Reads the id.");
  ASSERT_TRUE(service.flush());

  struct Ranked {
    bool quick;
    std::string query;
    std::vector<std::string> titles;
  };
  const std::vector<Ranked> table = {
      {true, "zebra", {"Zebra", "Zebra crossing guide"}},
      {false, "title:zebra", {"Zebra", "Zebra crossing guide"}},
      {true, "tar", {"tar", "rustup target", "git get-tar-commit-id"}},
  };
  for (const Ranked& r : table) {
    auto found = r.quick ? service.quick_search(r.query, 10) : service.search(r.query, 10);
    ASSERT_TRUE(found) << found.error().to_string();
    std::vector<std::string> titles;
    for (const NoteSearchResult& hit : *found)
      titles.push_back(hit.title);
    EXPECT_EQ(titles, r.titles) << (r.quick ? "quick " : "") << r.query;
  }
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
