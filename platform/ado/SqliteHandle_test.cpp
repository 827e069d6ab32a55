#include "platform/ado/SqliteHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// A handle on a server folder of the suite's databases.
class SqliteHandleTest : public ::testing::Test {
 protected:
  test::TestServer server_;
  std::unique_ptr<SqliteHandle> handle_ =
      std::make_unique<SqliteHandle>(server_.Folder(), text::LCase(server_.AccountDatabase()));
};

TEST_F(SqliteHandleTest, AStatementInSteadyUseStaysPreparedWhileOneOffTextsComeAndGo) {
  const std::string hot = "select 1 as one";
  const std::shared_ptr<SqliteStatement> first = handle_->Prepare(hot).statement;
  for (int i = 0; i < 3000; ++i) {
    handle_->Prepare("select " + std::to_string(i) + " as code");
    if (i % 10 == 0) {
      EXPECT_EQ(handle_->Prepare(hot).statement, first) << i;
    }
  }
}

TEST_F(SqliteHandleTest, LookupsThatDifferInTheirLiteralsShareOneStatement) {
  const SqliteHandle::Prepared x = handle_->Prepare("select 1 as one where 'a' = 'x'");
  const SqliteHandle::Prepared y = handle_->Prepare("select 1 as one where 'a' = 'y'");
  EXPECT_EQ(x.statement, y.statement);
  EXPECT_EQ(x.literals, std::vector<std::string>{"x"});
  EXPECT_EQ(y.literals, std::vector<std::string>{"y"});
}

// A read of a long list of codes, which the engine holds in much memory while it stays
// prepared.
std::string LongListRead(const std::string& first) {
  std::string list = "'" + first + "'";
  for (int i = 0; i < 2000; ++i) list += ",'code " + std::to_string(i) + "'";
  return "select 1 as one where 'a' in (" + list + ")";
}

TEST_F(SqliteHandleTest, ALargeStatementIsKeptPreparedOnlyWhenItsTextComesAgain) {
  struct Case {
    std::string name;
    std::string sql;
    int times;          // asked for this often
    bool keptAtTheEnd;  // the handle holds the statement after the last time
  };
  const std::vector<Case> cases = {
      {"small, once", "select 2 as two", 1, true},
      {"large, once", LongListRead("once"), 1, false},
      {"large, twice", LongListRead("twice"), 2, true},
      {"large with a literal shape, once", LongListRead("shape") + " and 'b' = 'x'", 1, false},
  };
  for (const Case& c : cases) {
    SqliteHandle::Prepared prepared;
    for (int i = 0; i < c.times; ++i) prepared = handle_->Prepare(c.sql);
    EXPECT_EQ(prepared.statement.use_count() > 1, c.keptAtTheEnd) << c.name;
    if (c.keptAtTheEnd) {
      EXPECT_EQ(handle_->Prepare(c.sql).statement, prepared.statement) << c.name;
    }
  }
}

}  // namespace
}  // namespace corvane::ado
