#include "platform/ado/ReadCacheScope.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/AnotherProgramsLock.h"
#include "tests/CommitProbe.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// An account and a budget connection of one server (so one engine handle),
// a row whose name the tests read and change, and a procedure that reads it,
// over each driver.
class ReadCacheScopeTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  static constexpr const char* kReadName = "select cName from T_Cache where cCode = '01'";

  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(),
                 "CREATE TABLE T_Cache (cCode TEXT, cName TEXT);"
                 "INSERT INTO T_Cache VALUES ('01', 'old');"
                 "INSERT INTO corvane_procedures VALUES ('test_Name', '', 0, "
                 "'select cName from T_Cache where cCode = ''01''');");
    route_ = std::make_unique<test::DriverRoute>(GetParam(), server_.Folder());
    account_ = std::make_shared<Connection>();
    account_->Open(server_.AccountConnectionString());
    budget_ = std::make_shared<Connection>();
    budget_->Open(server_.BudgetConnectionString());
  }

  std::string Budget() const { return server_.BudgetDatabase(); }
  // Table T_Many holding the numbers 1 to `count` in iNo.
  void MakeNumbers(int count) const {
    server_.Exec(Budget(),
                 "CREATE TABLE T_Many (iNo INTEGER);"
                 "INSERT INTO T_Many WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                 "i + 1 FROM n WHERE i < " +
                     std::to_string(count) + ") SELECT i FROM n;");
  }

  static std::string Name(Connection& connection, const std::string& tsql = kReadName) {
    return connection.Execute(tsql)->Value("cName").ToString();
  }

  // Changes the name behind the layer's back: only a read that runs sees it.
  void ChangeNameDirectly(const std::string& name) const {
    server_.Exec(Budget(), "UPDATE T_Cache SET cName = '" + name + "'");
  }

  test::TestServer server_;
  std::unique_ptr<test::DriverRoute> route_;  // outlives the connections
  std::shared_ptr<Connection> account_;
  std::shared_ptr<Connection> budget_;
};

TEST_P(ReadCacheScopeTest, AnIdenticalReadInsideAScopeRunsOnce) {
  ReadCacheScope scope({account_, budget_});
  const int64_t statements = test::StatementsOf(*budget_, [&] {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Name(*budget_), "old");
  });
  EXPECT_EQ(statements, 1);
}

// The reads of a scope share one read transaction: a writer of another handle
// waits until the scope closes, then its write is seen.
TEST_P(ReadCacheScopeTest, WritersOfOtherHandlesWaitForTheScope) {
  auto scope = std::make_unique<ReadCacheScope>(std::vector<std::shared_ptr<Connection>>{budget_});
  EXPECT_EQ(Name(*budget_), "old");
  std::atomic<bool> written = false;
  std::thread writer([&] {
    ChangeNameDirectly("new");
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(written);
  EXPECT_EQ(Name(*budget_, "select cName from T_Cache"), "old");
  scope.reset();
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(Name(*budget_), "new");
}

TEST_P(ReadCacheScopeTest, AReadAfterAWriteOrARollbackSeesTheData) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* expected;
  };
  const Case cases[] = {
      {"an update through the same connection",
       [&] { budget_->Execute("update T_Cache set cName = 'new' where cCode = '01'"); }, "new"},
      {"an update through another connection of the server",
       [&] { account_->Execute("update " + Budget() + "..T_Cache set cName = 'new'"); }, "new"},
      {"a batch that ends with a read",
       [&] {
         budget_->Execute(
             "delete from T_Cache; insert into T_Cache values ('01', 'new'); "
             "select cName from T_Cache");
       },
       "new"},
      {"a rollback of an update read inside the transaction",
       [&] {
         budget_->BeginTrans();
         budget_->Execute("update T_Cache set cName = 'new'");
         EXPECT_EQ(Name(*budget_), "new");
         budget_->RollbackTrans();
       },
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({budget_});
      EXPECT_EQ(Name(*budget_), "old");
      c.change();
      EXPECT_EQ(Name(*budget_), c.expected);
    }
    budget_->Execute("update T_Cache set cName = 'old'");
  }
}

TEST_P(ReadCacheScopeTest, NothingIsKeptOutsideAScopeNorAfterItCloses) {
  const auto readTwice = [&] {
    Name(*budget_);
    Name(*budget_);
  };
  EXPECT_EQ(test::StatementsOf(*budget_, readTwice), 2);
  {
    ReadCacheScope scope({budget_});
    Name(*budget_);
  }
  ChangeNameDirectly("new");
  EXPECT_EQ(Name(*budget_), "new");
}

TEST_P(ReadCacheScopeTest, ScopesNestAndTheOuterOneKeepsTheReads) {
  auto outer = std::make_unique<ReadCacheScope>(std::vector{budget_});
  {
    ReadCacheScope inner({budget_, nullptr, account_, budget_});
    Name(*budget_);
  }
  EXPECT_EQ(test::StatementsOf(*budget_, [&] { Name(*budget_); }), 0);
  outer.reset();
  EXPECT_EQ(test::StatementsOf(*budget_, [&] { Name(*budget_); }), 1);
}

TEST_P(ReadCacheScopeTest, ClosingAConnectionEndsTheScopeItHasOpen) {
  ReadCacheScope scope({budget_});
  Name(*budget_);
  budget_->Close();
  budget_->Open(server_.BudgetConnectionString());
  ChangeNameDirectly("new");
  EXPECT_EQ(Name(*budget_), "new");
}

// Each scope begins its own read transaction, however much of it the handle
// keeps from the last one: it sees what others did between the two, and locks
// the databases it reads, the ones attached since included.
TEST_P(ReadCacheScopeTest, AScopeAfterAnotherSeesWhatChangedBetweenThem) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string read;      // T-SQL through the budget connection
    const char* expected;  // its cName
    std::string locked;    // the database a write to which waits for the scope
  };
  const std::string extra = server_.Folder() + "/extra.db";
  Connection extraConnection;  // opening it attaches the added database
  const Case cases[] = {
      {"a write by another process", [&] { ChangeNameDirectly("new"); }, kReadName, "new",
       server_.DatabasePath(Budget())},
      {"the read table made again by another process",
       [&] {
         server_.Exec(Budget(),
                      "DROP TABLE T_Cache; CREATE TABLE T_Cache (cKey INTEGER, cName TEXT, "
                      "cCode TEXT); INSERT INTO T_Cache VALUES (1, 'rebuilt', '01')");
       },
       kReadName, "rebuilt", server_.DatabasePath(Budget())},
      {"a database added to the server folder",
       [&] {
         test::CanCommitTo(extra);  // makes the file
         server_.Exec("extra",
                      "CREATE TABLE T_Extra (cName TEXT); INSERT INTO T_Extra VALUES "
                      "('extra')");
         extraConnection.Open(server_.ConnectionString("extra"));
       },
       "select cName from extra..T_Extra", "extra", extra},
      {"the connections closed and opened again",
       [&] {
         account_->Close();
         budget_->Close();
         ChangeNameDirectly("reopened");
         account_->Open(server_.AccountConnectionString());
         budget_->Open(server_.BudgetConnectionString());
       },
       kReadName, "reopened", server_.DatabasePath(Budget())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({account_, budget_});
      Name(*budget_);
    }
    c.change();
    {
      ReadCacheScope scope({account_, budget_});
      Name(*budget_);
      EXPECT_EQ(Name(*budget_, c.read), c.expected);
      EXPECT_FALSE(test::CanCommitTo(c.locked));
    }
    EXPECT_TRUE(test::CanCommitTo(c.locked));
  }
}

// The embedded engine serves a small read again in a later scope while the
// database it read is unchanged; whatever changed it in between, the read runs
// again and sees the change.
TEST_P(ReadCacheScopeTest, ALaterScopeRunsAReadAgainOnlyWhenItsDatabaseChanged) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* expected;
    bool runsAgain;
  };
  const Case cases[] = {
      {"nothing", [] {}, "old", false},
      {"a write by another process", [&] { ChangeNameDirectly("new"); }, "new", true},
      {"a write by another process to another database",
       [&] { server_.Exec(server_.AccountDatabase(), "CREATE TABLE T_Other (cName TEXT)"); }, "old",
       false},
      {"an update through another connection of the server",
       [&] { account_->Execute("update " + Budget() + "..T_Cache set cName = 'new'"); }, "new",
       true},
      {"an update undone through the same connection",
       [&] {
         budget_->Execute("update T_Cache set cName = 'new'");
         budget_->Execute("update T_Cache set cName = 'old'");
       },
       "old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({budget_});
      EXPECT_EQ(Name(*budget_), "old");
    }
    c.change();
    {
      ReadCacheScope scope({budget_});
      std::string name;
      const int64_t statements = test::StatementsOf(*budget_, [&] { name = Name(*budget_); });
      EXPECT_EQ(name, c.expected);
      const bool embedded = GetParam() == test::Driver::Embedded;
      EXPECT_EQ(statements, !embedded || c.runsAgain ? 1 : 0);
    }
    ChangeNameDirectly("old");
  }
}

// A transaction is served a small read kept before it while nothing has changed
// its database; after anything has (another process before it began, a write of
// its own to that database or another), the read runs and sees the change.
TEST_P(ReadCacheScopeTest, ATransactionIsServedAKeptReadUntilItsFirstWrite) {
  struct Case {
    const char* what;
    std::function<void()> before;  // the change before the transaction begins
    std::function<void()> inside;  // the change inside it, before the read
    const char* expected;
    bool runsAgain;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"nothing", nothing, nothing, "old", false},
      {"a write by another process before it", [&] { ChangeNameDirectly("new"); }, nothing, "new",
       true},
      {"its own write to the database read", nothing,
       [&] { budget_->Execute("update T_Cache set cName = 'new'"); }, "new", true},
      {"its own write to another database", nothing,
       [&] { account_->Execute("insert into T_Other values ('other')"); }, "old", true},
  };
  server_.Exec(server_.AccountDatabase(), "CREATE TABLE T_Other (cName TEXT)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({budget_});
      EXPECT_EQ(Name(*budget_), "old");
    }
    c.before();
    budget_->BeginTrans();
    c.inside();
    {
      ReadCacheScope scope({account_, budget_});
      std::string name;
      const int64_t statements = test::StatementsOf(*budget_, [&] { name = Name(*budget_); });
      EXPECT_EQ(name, c.expected);
      const bool embedded = GetParam() == test::Driver::Embedded;
      EXPECT_EQ(statements, !embedded || c.runsAgain ? 1 : 0);
    }
    budget_->RollbackTrans();
    ChangeNameDirectly("old");
  }
}

// Another program's write under way when a transaction that may write the database would be
// served a kept read of it is waited for, before the database's stamp is looked at: the
// transaction sees what that write committed, and what it writes from it keeps that write.
TEST_P(ReadCacheScopeTest, AKeptReadServedInATransactionSeesAnotherProgramsWriteUnderWay) {
  {
    ReadCacheScope scope({budget_});
    EXPECT_EQ(Name(*budget_), "old");
  }
  budget_->BeginTrans();
  budget_->WillWrite();
  {
    const test::AnotherProgramsLock lock(server_.DatabasePath(Budget()),
                                         std::chrono::milliseconds(300),
                                         "UPDATE T_Cache SET cName = 'theirs'");
    ReadCacheScope scope({budget_});
    budget_->Execute("update T_Cache set cName = '" + Name(*budget_) + " and ours'");
  }
  budget_->CommitTrans();
  EXPECT_EQ(server_.Scalar(Budget(), kReadName).ToString(), "theirs and ours");
}

// A commit in write-ahead logging leaves the file's header as it was.
TEST_P(ReadCacheScopeTest, AWriteInWriteAheadLoggingIsSeenByTheNextScope) {
  server_.Exec(Budget(), "PRAGMA journal_mode=WAL");
  {
    ReadCacheScope scope({budget_});
    EXPECT_EQ(Name(*budget_), "old");
  }
  ChangeNameDirectly("new");
  ReadCacheScope scope({budget_});
  EXPECT_EQ(Name(*budget_), "new");
}

// A scope locks first the databases its last statements read. A read kept
// from an earlier scope of a database none of them read is served without
// locking it, and still runs again when that database changed.
TEST_P(ReadCacheScopeTest, AKeptReadOfADatabaseNotLockedFirstSeesItsChanges) {
  server_.Exec(server_.AccountDatabase(),
               "CREATE TABLE T_Account (cName TEXT); INSERT INTO T_Account VALUES ('old')");
  const std::string accountRead = "select cName from T_Account";
  const std::string accountPath = server_.DatabasePath(server_.AccountDatabase());
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing", [] {}, "old"},
      {"a write by another process",
       [&] { server_.Exec(server_.AccountDatabase(), "UPDATE T_Account SET cName = 'new'"); },
       "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({account_, budget_});
      EXPECT_EQ(Name(*account_, accountRead), "old");
      Name(*budget_);
    }
    {
      ReadCacheScope scope({budget_});
      // A read of its own, so that it runs.
      budget_->Execute("select count(*) from T_Cache where cName <> '" + std::string(c.what) + "'");
    }
    c.change();
    {
      ReadCacheScope scope({account_, budget_});
      EXPECT_EQ(Name(*account_, accountRead), c.expected);
      if (GetParam() == test::Driver::Embedded) {
        EXPECT_EQ(test::CanCommitTo(accountPath), std::string(c.what) == "nothing");
      }
    }
    server_.Exec(server_.AccountDatabase(), "UPDATE T_Account SET cName = 'old'");
  }
}

TEST_P(ReadCacheScopeTest, WritesProcedureResultsAndReadsThatChangeByThemselvesRunEachTime) {
  struct Case {
    const char* tsql;
    int64_t statements;  // of two runs
  };
  const Case cases[] = {
      {"insert into T_Cache values ('02', 'x')", 2},
      {"exec test_Name", 2},
      {"select cName from T_Cache; select cCode from T_Cache", 4},
      {"select random() as cName", 2},
      {"select getdate() as cName", 2},
  };
  ReadCacheScope scope({budget_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsql);
    const auto runTwice = [&] {
      budget_->Execute(c.tsql);
      budget_->Execute(c.tsql);
    };
    EXPECT_EQ(test::StatementsOf(*budget_, runTwice), c.statements);
  }
}

// A small result is kept on its first read; a larger one from its second, so
// a large read that runs once is not copied; a very large one never.
TEST_P(ReadCacheScopeTest, ALargerResultIsKeptFromItsSecondRead) {
  MakeNumbers(5000);
  struct Case {
    int rows;
    int64_t statements;  // of three runs
  };
  const Case cases[] = {{1, 1}, {256, 1}, {257, 2}, {4096, 2}, {4097, 3}};
  ReadCacheScope scope({budget_});
  for (const Case& c : cases) {
    const std::string tsql = "select iNo from T_Many where iNo <= " + std::to_string(c.rows);
    SCOPED_TRACE(tsql);
    const auto runThrice = [&] {
      for (int run = 0; run < 3; ++run) {
        std::shared_ptr<Recordset> read = budget_->Execute(tsql);
        int count = 0;
        for (; !read->Eof(); read->MoveNext()) ++count;
        EXPECT_EQ(count, c.rows);
      }
    };
    EXPECT_EQ(test::StatementsOf(*budget_, runThrice), c.statements);
  }
}

// A scope does not copy a large result read once in it because an earlier
// scope read the same statement (a document checked again).
TEST_P(ReadCacheScopeTest, ALargerResultReadInAnEarlierScopeWaitsForItsSecondReadAgain) {
  MakeNumbers(300);
  const std::string tsql = "select iNo from T_Many";
  {
    ReadCacheScope scope({budget_});
    budget_->Execute(tsql);
  }
  ReadCacheScope scope({budget_});
  const auto runThrice = [&] {
    for (int run = 0; run < 3; ++run) budget_->Execute(tsql);
  };
  EXPECT_EQ(test::StatementsOf(*budget_, runThrice), 2);
}

TEST_P(ReadCacheScopeTest, ARedefinedProcedureRunsItsNewBody) {
  struct Case {
    const char* what;
    std::function<void()> redefine;
    const char* expected;
  };
  const std::string body = "set cBody = 'select ''new'' as cName' where cName = 'test_Name'";
  const Case cases[] = {
      {"through another connection of the server",
       [&] { account_->Execute("update " + Budget() + "..corvane_procedures " + body); }, "new"},
      {"by a batch that failed inside a transaction",
       [&] {
         budget_->BeginTrans();
         EXPECT_ANY_THROW(budget_->Execute("update corvane_procedures " + body +
                                           "; exec test_Name; select * from T_None"));
         budget_->CommitTrans();
       },
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ReadCacheScope scope({budget_});
      EXPECT_EQ(Name(*budget_, "exec test_Name"), "old");
      c.redefine();
      EXPECT_EQ(Name(*budget_, "exec test_Name"), c.expected);
    }
    budget_->Execute(
        "update corvane_procedures set cBody = 'select cName from T_Cache where cCode = ''01''' "
        "where cName = 'test_Name'");
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReadCacheScopeTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

}  // namespace
}  // namespace corvane::ado
