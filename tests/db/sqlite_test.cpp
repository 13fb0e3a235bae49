// The statement cache of a connection: reuse, statements in use at the same time, and the
// errors of bad statements.
#include "db/sqlite.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db_test_support.hpp"

namespace tessary::db::testing {
namespace {

// Every test gets a new c.db in its own temporary folder, holding one table t. The Connection sits
// in an optional because it can only be built in SetUp from the result of open.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open((dir_.path() / "c.db").string(),
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened);
    connection_.emplace(std::move(*opened));
    // Extended result codes are turned on so the checks can compare exact codes.
    connection_->enable_extended_result_codes();
    ASSERT_TRUE(connection_->exec("CREATE TABLE t (v INTEGER)"));
  }

  TempDir dir_;
  std::optional<Connection> connection_;
};

// The hook receives the full SQL text each time a statement starts a run. The two-statement exec
// text arrives once, and the SELECT arrives once per run. An error returned by the hook stops the
// statement before it touches the table.
TEST_F(ConnectionTest, AHookIsAskedOnceForEachRunAndItsErrorStopsTheStatement) {
  std::vector<std::string> asked;
  std::optional<DbError> answer;
  connection_->set_statement_hook([&](std::string_view sql) {
    asked.emplace_back(sql);
    return answer;
  });
  ASSERT_TRUE(connection_->exec("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));
  {
    auto select = connection_->prepare("SELECT v FROM t");
    ASSERT_TRUE(select);
    ASSERT_TRUE(*select->step());
    ASSERT_TRUE(*select->step());
    ASSERT_FALSE(*select->step());
    // After step has returned false, stepping again starts the query over. That counts as a second
    // run, so the hook is asked a second time.
    ASSERT_TRUE(*select->step());  // stepped again when done: a second run
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);",
                                             "SELECT v FROM t", "SELECT v FROM t"}));

  // While the hook answers BUSY, run and exec both return that error unchanged and neither row 3
  // nor row 4 is written, so the count stays at 2.
  answer = DbError::sqlite(SQLITE_BUSY, "database is locked");
  auto insert = connection_->prepare("INSERT INTO t VALUES (3)");
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->run().error(), *answer);
  EXPECT_EQ(connection_->exec("INSERT INTO t VALUES (4)").error(), *answer);
  answer.reset();
  auto count = connection_->prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count && *count->step());
  EXPECT_EQ(*count->int64(0), 2);
}

// Once the first statement leaves its scope it goes back to the cache. Preparing the same text
// returns it reset and with its bindings cleared, so ?1 is NULL on the second run.
TEST_F(ConnectionTest, ACachedStatementComesBackResetAndUnbound) {
  {
    auto insert = connection_->prepare("INSERT INTO t (v) VALUES (?1)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->bind({7}));
    ASSERT_TRUE(insert->run());
  }
  auto again = connection_->prepare("INSERT INTO t (v) VALUES (?1)");
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->run());  // the earlier binding is gone: NULL

  auto select = connection_->prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(select);
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->int64(0), 7);
  ASSERT_TRUE(*select->step());
  EXPECT_EQ(*select->optional_int64(0), std::nullopt);
}

// The outer statement is still in the middle of its rows when the same text is prepared again. It
// must not be handed out twice: inner starts over at 1 while outer goes on to 2.
TEST_F(ConnectionTest, TheSameTextInUseTwiceGetsTwoStatements) {
  ASSERT_TRUE(connection_->exec("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));
  const std::string sql = "SELECT v FROM t ORDER BY v";
  auto outer = connection_->prepare(sql);
  ASSERT_TRUE(outer && *outer->step());
  auto inner = connection_->prepare(sql);
  ASSERT_TRUE(inner && *inner->step());
  EXPECT_EQ(*inner->int64(0), 1);
  ASSERT_TRUE(*outer->step());
  EXPECT_EQ(*outer->int64(0), 2);
}

// Two hundred different texts go past the cache size, as the test's name says. Each must still
// return its own value i, so a text pushed out of the cache never leads to a statement for some
// other text.
TEST_F(ConnectionTest, ManyDistinctTextsStayCorrectPastTheCacheSize) {
  for (int i = 0; i < 200; ++i) {
    auto statement = connection_->prepare("SELECT " + std::to_string(i));
    ASSERT_TRUE(statement && *statement->step());
    EXPECT_EQ(*statement->int64(0), i);
  }
}

TEST_F(ConnectionTest, BadStatementsReportSqliteErrors) {
  auto syntax = connection_->prepare("SELEC 1");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().code(), SQLITE_ERROR);
  EXPECT_EQ(syntax.error().message(), "near \"SELEC\": syntax error");

  // Text with only whitespace holds no statement and is refused.
  auto empty = connection_->prepare("  ");
  ASSERT_FALSE(empty);

  auto range = connection_->prepare("SELECT ?1");
  ASSERT_TRUE(range);
  // Binding two values to a statement with one parameter puts the second out of range, giving
  // SQLITE_RANGE.
  auto bound = range->bind({1, 2});
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().code(), SQLITE_RANGE);
}

}  // namespace
}  // namespace tessary::db::testing
