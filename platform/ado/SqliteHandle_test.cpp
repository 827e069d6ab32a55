#include "platform/ado/SqliteHandle.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/CommitProbe.h"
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

// The reads of a scope lock the databases they read, each without waiting: the
// first read of a scope those that earlier scopes of the handle read as well, a
// later one what it reads besides. A database another process is writing lets go
// of every lock, so the reader holds none while the writer may wait for one.
TEST_F(SqliteHandleTest, AScopeLocksTheDatabasesItsReadsUse) {
  const std::string budget = text::LCase(server_.BudgetDatabase());
  const std::string system = text::LCase(server_.SystemDatabase());
  const std::string account = text::LCase(server_.AccountDatabase());
  const std::string readBudget = "select count(*) from " + budget + ".BG_Item";
  const std::string readSystem = "select count(*) from " + system + ".ka_period";
  const std::string readCaliberNames = "select cItemName from " + budget + ".BG_V_CaliberDatas";
  struct Case {
    std::string name;
    std::vector<std::string> earlierScope;  // the reads of a scope before, on the same handle
    std::vector<std::string> reads;
    bool systemBeingWritten;  // another process holds the system database's write lock
    std::vector<std::string> locked;
    std::vector<std::string> free;
  };
  const std::vector<Case> cases = {
      {"one database", {}, {readBudget}, false, {budget}, {system, account}},
      {"through a view", {}, {readCaliberNames}, false, {budget}, {system, account}},
      {"a second database later", {}, {readBudget, readSystem}, false, {budget, system}, {account}},
      {"both in one statement",
       {},
       {"select (" + readBudget + "), (" + readSystem + ")"},
       false,
       {budget, system},
       {account}},
      {"what an earlier scope read",
       {readSystem},
       {readBudget},
       false,
       {budget, system},
       {account}},
      {"a second database being written",
       {},
       {readBudget, readSystem},
       true,
       {},
       {budget, account}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteHandle handle(server_.Folder(), account);
    for (const std::string& sql : c.earlierScope) {
      handle.BeginReadCache();
      handle.Prepare(sql);
      handle.EndReadCache();
    }
    sqlite3* writer = nullptr;
    if (c.systemBeingWritten) {
      sqlite3_open_v2(server_.DatabasePath(system).c_str(), &writer, SQLITE_OPEN_READWRITE,
                      nullptr);
      ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    handle.BeginReadCache();
    for (const std::string& sql : c.reads) handle.Prepare(sql);
    for (const std::string& database : c.locked) {
      EXPECT_FALSE(test::CanCommitTo(server_.DatabasePath(database))) << database;
    }
    for (const std::string& database : c.free) {
      EXPECT_TRUE(test::CanCommitTo(server_.DatabasePath(database))) << database;
    }
    handle.EndReadCache();
    EXPECT_TRUE(test::CanCommitTo(server_.DatabasePath(budget)));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
  }
}

}  // namespace
}  // namespace corvane::ado
