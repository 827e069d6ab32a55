#include "platform/ado/OdbcSession.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/ado/Parameter.h"
#include "platform/ado/Parameters.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SessionFactory.h"
#include "platform/ado/StatementBatch.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.description();
  }
  return "";
}

TEST(OdbcOptionsTest, TheSuitesProviderStringsMapOntoTheOdbcString) {
  const std::string folder = fs::temp_directory_path().string();
  struct Case {
    std::string target;
    std::string connectionString;
    std::string odbc;
    std::string folder;
    std::string database;
  };
  const Case cases[] = {
      {"SQLSRV",
       "Provider=SQLOLEDB.1;User ID=sa;Password=pw;Initial Catalog=ZKDATA_001_2026;Data "
       "Source=X",
       "DSN=SQLSRV;DATABASE=ZKDATA_001_2026;UID=sa;PWD=pw;", "", "ZKDATA_001_2026"},
      {"DRIVER=FreeTDS;SERVER=db1;PORT=1433;Database=master", "Initial Catalog=budget;Password=a;b",
       "DRIVER=FreeTDS;SERVER=db1;PORT=1433;DATABASE=budget;PWD={a;b};", "", "budget"},
      {"DSN=S;UID=old;PWD=old", "server=X;database=sys;User ID=new;password=new",
       "DSN=S;DATABASE=sys;UID=new;PWD=new;", "", "sys"},
      {"DRIVER=/x.so;Database=" + folder, "Initial Catalog=acct;Data Source=X",
       "DRIVER=/x.so;Timeout=30000;", fs::path(folder).lexically_normal().string(), "acct"},
      {"DRIVER=/x.so;Database=" + folder, "Initial Catalog=acct;Command Timeout=5",
       "DRIVER=/x.so;Timeout=5000;", fs::path(folder).lexically_normal().string(), "acct"},
  };
  for (const Case& c : cases) {
    const OdbcSession::Options options = SessionFactory::OdbcOptions(c.target, c.connectionString);
    EXPECT_EQ(options.connectionString, c.odbc) << c.target;
    EXPECT_EQ(options.folder + (c.folder.empty() || c.folder.back() != '/' ? "" : "/"), c.folder)
        << c.target;
    EXPECT_EQ(options.database, c.database) << c.target;
  }
  const OdbcSession::Options timed =
      SessionFactory::OdbcOptions("S", "Connect Timeout=3;Command Timeout=7");
  EXPECT_EQ(timed.connectTimeoutSeconds, 3);
  EXPECT_EQ(timed.commandTimeoutSeconds, 7);
  struct Timeout {
    const char* connectionString;
    int32_t seconds;
  };
  const Timeout timeouts[] = {
      {"DRIVER=FreeTDS;Connect Timeout=3", 3},
      {"connection timeout = 4;UID=u", 4},
      {"DRIVER=FreeTDS", 15},
      {"Connect Timeout=soon", 15},
      {"Connect Timeout=0", 0},
  };
  for (const Timeout& t : timeouts) {
    EXPECT_EQ(SessionFactory::ConnectTimeout(t.connectionString, 15), t.seconds)
        << t.connectionString;
  }
}

// The test server through the SQLite ODBC driver.
class OdbcSqliteTest : public ::testing::Test {
 protected:
  std::shared_ptr<Connection> Connect(const std::string& database) {
    auto connection = std::make_shared<Connection>();
    connection->Open(server_.ConnectionString(database));
    return connection;
  }
  std::string Count(const std::string& table) {
    return server_.Scalar(server_.AccountDatabase(), "select count(*) from " + table).ToString();
  }

  test::TestServer server_;
  test::DriverRoute route_{test::Driver::OdbcSqlite, server_.Folder()};
};

TEST_F(OdbcSqliteTest, NestedLevelsOfOneConnectionAreSavepoints) {
  server_.Exec(server_.AccountDatabase(), "create table t_nest (c text)");
  auto connection = Connect(server_.AccountDatabase());
  EXPECT_EQ(connection->BeginTrans(), 1);
  connection->Execute("insert into t_nest values ('outer')");
  EXPECT_EQ(connection->BeginTrans(), 2);
  connection->Execute("insert into t_nest values ('inner')");
  connection->RollbackTrans();
  EXPECT_EQ(connection->BeginTrans(), 2);
  connection->Execute("insert into t_nest values ('kept')");
  connection->CommitTrans();
  EXPECT_EQ(Count("t_nest"), "0") << "the outer level is still open";
  connection->CommitTrans();
  EXPECT_EQ(
      server_.Scalar(server_.AccountDatabase(), "select group_concat(c) from t_nest").ToString(),
      "outer,kept");
}

TEST_F(OdbcSqliteTest, TheDataSourceSaysItIsSqlite) {
  auto connection = Connect(server_.AccountDatabase());
  EXPECT_EQ(connection->CurrentDatabase(), "zkdata_001_2026");
  connection->Execute("use " + server_.BudgetDatabase());
  EXPECT_EQ(connection->CurrentDatabase(), "zkdata_900_2026");
}

TEST_F(OdbcSqliteTest, BadInputIsAClearErrorWithoutThePassword) {
  const std::string folder = server_.Folder();
  struct Case {
    const char* what;
    std::string mapping;
    std::string expected;
  };
  const Case cases[] = {
      {"missing driver", "\"odbc:DRIVER=/nonexistent/libnone.so;Database=" + folder + "\"",
       "Could not connect"},
      {"missing DSN", "odbc:NoSuchDsn", "Could not connect"},
      {"a server that is not SQLite with a folder",
       "\"odbc:DRIVER=" + std::string(test::kSqliteOdbcDriver) + ";Database=" + folder +
           "/zkdata_001_2026.db\"",
       "name its server folder"},
  };
  for (const Case& c : cases) {
    const std::string mapping = "SRV=" + c.mapping;
    setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
    // A SQLite data source opens the catalog as a file: one inside the server folder.
    const std::string text = ErrorOf([&] {
      Connection connection;
      connection.Open("Initial Catalog=" + folder +
                      "/acct;Data Source=SRV;User ID=sa;Password=Top$ecret7");
    });
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find("Top$ecret7"), std::string::npos) << c.what << ": " << text;
  }
}

TEST_F(OdbcSqliteTest, ARefusedStatementInsideATransactionLeavesNothingOfItsBatch) {
  server_.Exec(server_.AccountDatabase(), "create table t_batch (c text not null)");
  auto connection = Connect(server_.AccountDatabase());
  connection->BeginTrans();
  connection->Execute("insert into t_batch values ('before')");
  const std::string text = ErrorOf([&] {
    connection->Execute("insert into t_batch values ('a') insert into t_batch values (null)");
  });
  EXPECT_NE(text.find("NOT NULL"), std::string::npos) << text;
  connection->CommitTrans();
  EXPECT_EQ(
      server_.Scalar(server_.AccountDatabase(), "select group_concat(c) from t_batch").ToString(),
      "before");
}

// Each write of an execution gives the rows it changed, none included; a
// result with columns gives no count.
TEST_F(OdbcSqliteTest, EachWriteGivesTheRowsItChanged) {
  server_.Exec(server_.AccountDatabase(),
               "create table t_count (c text); insert into t_count values ('a'), ('b')");
  OdbcConnection odbc("DRIVER=" + std::string(test::kSqliteOdbcDriver) +
                          ";Database=" + server_.DatabasePath(server_.AccountDatabase()),
                      5, OdbcConnection::Text::Utf8);
  struct Case {
    const char* sql;
    std::vector<int64_t> counts;
  };
  const Case cases[] = {
      {"update t_count set c=c where c='none'", {0}},
      {"update t_count set c=c where c='a'", {1}},
      {"update t_count set c=c", {2}},
      {"insert into t_count values ('c')", {1}},
      {"delete from t_count where c='none'", {0}},
      {"delete from t_count where c='c'", {1}},
      {"select count(*) from t_count", {}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> counts;
    odbc.Execute(c.sql, {}, false, nullptr, &counts);
    EXPECT_EQ(counts, c.counts) << c.sql;
  }
}

// A statement kept prepared that failed is prepared again at its next run, and the statements
// run most often stay right while hundreds of others come and go past the number kept.
TEST_F(OdbcSqliteTest, KeptStatementsRunRightAfterAFailureAndWhileManyComeAndGo) {
  server_.Exec(server_.AccountDatabase(), "create table t_kept (k integer primary key)");
  OdbcConnection odbc("DRIVER=" + std::string(test::kSqliteOdbcDriver) +
                          ";Database=" + server_.DatabasePath(server_.AccountDatabase()),
                      5, OdbcConnection::Text::Utf8);
  const std::string insert = "insert into t_kept values (?)";
  odbc.ExecutePrepared(insert, {Variant(int32_t{1})});
  EXPECT_THROW(odbc.ExecutePrepared(insert, {Variant(int32_t{1})}), Error);
  odbc.ExecutePrepared(insert, {Variant(int32_t{2})});
  const std::string count = "select count(*) + ? from t_kept";
  for (int32_t i = 0; i < 1200; ++i) {
    const RowSet once = odbc.ExecutePrepared("select " + std::to_string(i) + " + ?", {Variant(1)});
    ASSERT_EQ(once.values.at(0).ToLong(), i + 1) << "run " << i;
    const RowSet often = odbc.ExecutePrepared(count, {Variant(i)});
    ASSERT_EQ(often.values.at(0).ToLong(), i + 2) << "run " << i;
  }
}

// A writer of another process holds the file: a statement, and the write of a
// transaction, wait as long as the command timeout and then fail.
TEST_F(OdbcSqliteTest, ALockedDatabaseFailsAfterTheCommandTimeoutInsteadOfHanging) {
  server_.Exec(server_.AccountDatabase(), "create table t_lock (c text)");
  Connection connection;
  connection.Open(server_.ConnectionString(server_.AccountDatabase()) + "Command Timeout=1;");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(server_.DatabasePath(server_.AccountDatabase()).c_str(), &holder),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; insert into t_lock values ('held')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);

  const std::string statement =
      ErrorOf([&] { connection.Execute("insert into t_lock values ('waiting')"); });
  connection.BeginTrans();
  const std::string write =
      ErrorOf([&] { connection.Execute("insert into t_lock values ('in a transaction')"); });
  connection.RollbackTrans();

  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_NE(statement.find("locked"), std::string::npos) << statement;
  EXPECT_NE(write.find("locked"), std::string::npos) << write;
  EXPECT_FALSE(connection.InTransaction());
  connection.BeginTrans();
  connection.Execute("insert into t_lock values ('after')");
  connection.CommitTrans();
  EXPECT_EQ(Count("t_lock"), "1");
}

// A connection routed to the stand-in SQL Server driver (tests/odbcstub).
class StubServerTest : public ::testing::Test {
 protected:
  // `more` adds to the stub's ODBC string.
  std::shared_ptr<Connection> Connect(const test::OdbcStub& stub, const std::string& more = "") {
    const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + more + "\"";
    setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
    auto connection = std::make_shared<Connection>();
    connection->Open("Provider=SQLOLEDB.1;Initial Catalog=ZKDATA_001_2026;Data Source=STUB");
    unsetenv("CORVANE_DATA_SOURCES");
    return connection;
  }
};

// The server ends a deadlock victim's transaction itself: the rollback that
// follows finds none (3903), and the undo actions of every level still run.
TEST_F(StubServerTest, ATransactionTheServerEndedStillRunsItsUndoAndTheNextBeginsClean) {
  test::OdbcStub stub({
      "once:UPDATE\terror 1205 40001 Transaction was deadlocked and has been chosen as the "
      "deadlock victim.",
      "once:ROLLBACK TRANSACTION\terror 3903 25000 The ROLLBACK TRANSACTION request has no "
      "corresponding BEGIN TRANSACTION.",
  });
  auto connection = Connect(stub);
  std::vector<std::string> undone;
  connection->BeginTrans();
  connection->AtRollback([&] { undone.push_back("outer"); });
  connection->BeginTrans();
  connection->AtRollback([&] { undone.push_back("inner"); });
  const std::string refused = ErrorOf([&] { connection->Execute("UPDATE t SET c = 1"); });
  EXPECT_NE(refused.find("deadlock victim"), std::string::npos) << refused;
  EXPECT_NO_THROW(connection->RollbackTrans());
  EXPECT_NO_THROW(connection->RollbackTrans());
  EXPECT_EQ(undone, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_FALSE(connection->InTransaction());

  EXPECT_EQ(connection->BeginTrans(), 1);
  connection->Execute("UPDATE t SET c = 2");
  connection->CommitTrans();
  const std::vector<std::string> statements = stub.Lines("execW ");
  const std::vector<std::string> last(statements.end() - 5, statements.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION corvane_level_2",
                      "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION", "BEGIN TRANSACTION",
                      "UPDATE t SET c = 2", "COMMIT TRANSACTION"}));
}

// A commit the server refuses committed nothing: the undo actions run and the
// error goes on to the caller.
TEST_F(StubServerTest, ARefusedCommitRunsTheUndoActions) {
  test::OdbcStub stub(
      {"once:COMMIT\terror 3902 25000 The COMMIT TRANSACTION request has no "
       "corresponding BEGIN TRANSACTION."});
  auto connection = Connect(stub);
  bool undone = false;
  connection->BeginTrans();
  connection->AtRollback([&] { undone = true; });
  const std::string refused = ErrorOf([&] { connection->CommitTrans(); });
  EXPECT_NE(refused.find("COMMIT TRANSACTION request"), std::string::npos) << refused;
  EXPECT_TRUE(undone);
  EXPECT_FALSE(connection->InTransaction());
}

// A server whose logins run with NOCOUNT on (its server-wide user options)
// tells no row counts until a batch says otherwise: each counted batch does.
TEST_F(StubServerTest, ABatchIsCountedOnAServerWhoseLoginsRunWithNoCountOn) {
  test::OdbcStub stub({});
  auto connection = Connect(stub, "NoCount=On;");
  StatementBatch batch;
  batch.Add("update t set n=@n where c=@c", {{"@n", Variant(int32_t{1})}, {"@c", Variant("a")}});
  batch.Add("update t set n=@n where c=@c", {{"@n", Variant(int32_t{2})}, {"@c", Variant("b")}});
  connection->BeginTrans();
  EXPECT_EQ(connection->ExecuteBatch(batch), (std::vector<int64_t>{1, 1}));
  connection->CommitTrans();
  const std::vector<std::string> statements = stub.Lines("execW ");
  ASSERT_GE(statements.size(), 2u);
  EXPECT_EQ(statements[statements.size() - 2].rfind("SET NOCOUNT OFF\r\nupdate t set n=1 ", 0), 0u)
      << statements[statements.size() - 2];
}

// The session folds the text of each database as that database's collation
// compares it: the account and budget databases may have different ones.
// Each is read once per connection, its name as a literal.
TEST_F(StubServerTest, TheSessionFoldsEachDatabasesTextAsItsCollation) {
  test::OdbcStub stub({}, "ZKDATA_001_2026", "Chinese_PRC_CI_AS_KS_WS",
                      {{"ZKBUDGET_001_2026", "Chinese_PRC_CI_AS"}, {"o''k", "Chinese_PRC_CI_AS"}});
  auto connection = Connect(stub);
  struct Case {
    std::string database;
    std::string folded;  // of "Ａｶカ É "
  };
  const Case cases[] = {
      {"", "ａｶカ é"},  // the current database, the account's
      {"ZKDATA_001_2026", "ａｶカ é"},
      {"ZKBUDGET_001_2026", "aかか é"},
      {"zkbudget_001_2026", "aかか é"},
      {"o'k", "aかか é"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(connection->Folding(c.database).Fold("Ａｶカ É "), c.folded) << c.database;
    }
  }
  std::vector<std::string> reads;
  for (const std::string& sql : stub.Lines("execW ")) {
    if (sql.find("DATABASEPROPERTYEX") != std::string::npos) reads.push_back(sql);
  }
  EXPECT_EQ(reads, (std::vector<std::string>{
                       "SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(N'ZKDATA_001_2026', "
                       "N'Collation')) AS collation",
                       "SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(N'ZKBUDGET_001_2026', "
                       "N'Collation')) AS collation",
                       "SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(N'o''k', "
                       "N'Collation')) AS collation",
                   }));
}

// The component sets its timeouts on the connection, not in the string.
TEST_F(StubServerTest, TheConnectionsTimeoutsReachTheDriver) {
  test::OdbcStub stub({});
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  Connection connection;
  connection.ConnectionTimeout(90);
  connection.CommandTimeout(360);
  connection.Open("Initial Catalog=ZKDATA_001_2026;Data Source=STUB");
  unsetenv("CORVANE_DATA_SOURCES");
  connection.Execute("SELECT 1");
  connection.CommandTimeout(5);
  connection.Execute("SELECT 2");

  const std::vector<std::string> attributes = stub.Lines("connattr ");
  EXPECT_NE(std::find(attributes.begin(), attributes.end(),
                      std::to_string(SQL_ATTR_LOGIN_TIMEOUT) + " 90"),
            attributes.end());
  const std::vector<std::string> queryTimeouts =
      stub.Lines("stmtattr " + std::to_string(SQL_ATTR_QUERY_TIMEOUT) + " ");
  ASSERT_GE(queryTimeouts.size(), 2u);
  EXPECT_EQ(queryTimeouts[queryTimeouts.size() - 2], "360");
  EXPECT_EQ(queryTimeouts.back(), "5");
}

// Runs only where CORVANE_TEST_SQLSERVER names an ODBC connection string of
// a SQL Server (through FreeTDS, say).
TEST(SqlServerTest, RunsTSqlUnchangedWithNestedTransactions) {
  const char* server = std::getenv("CORVANE_TEST_SQLSERVER");
  if (!server || !*server) {
    GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
  }
  const std::string mapping = std::string("SQLSRV=\"odbc:") + server + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  Connection connection;
  connection.Open("Provider=SQLOLEDB.1;Initial Catalog=tempdb;Data Source=SQLSRV");
  connection.Execute("create table #t (c nvarchar(10))");
  connection.BeginTrans();
  connection.Execute("insert into #t values ('外层')");
  connection.BeginTrans();
  connection.Execute("insert into #t values ('inner')");
  connection.RollbackTrans();
  connection.CommitTrans();
  auto rows = connection.Execute("select count(*) as n from #t select @@RowCount as r");
  EXPECT_EQ(rows->Value("n"), Variant(1));
  // Chinese text goes there and back, in a literal, a procedure's argument and a name.
  rows = connection.Execute("select c as 名称 from #t where c = '外层'");
  EXPECT_EQ(rows->Value("名称"), Variant("外层"));
  connection.Execute("if object_id('corvane_回显') is not null drop procedure corvane_回显");
  connection.Execute(
      "create procedure corvane_回显 @c nvarchar(20) as select @c + '：已收到' as 回复");
  Command command;
  command.ActiveConnection(std::shared_ptr<Connection>(&connection, [](Connection*) {}));
  command.CommandType(adCmdStoredProc);
  command.CommandText("corvane_回显");
  command.Parameters().Item(1).Value(Variant("差旅费"));
  EXPECT_EQ(command.Execute()->Value("回复"), Variant("差旅费：已收到"));
  connection.Execute("drop procedure corvane_回显");
  unsetenv("CORVANE_DATA_SOURCES");
}

// The row count of each statement of a batch sent in one exchange, a first
// statement that changes nothing included; the batch switches the counts on
// for itself when the session runs with NOCOUNT on.
TEST(SqlServerTest, ABatchTellsTheRowsEachStatementChanged) {
  const char* server = std::getenv("CORVANE_TEST_SQLSERVER");
  if (!server || !*server) {
    GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
  }
  const std::string mapping = std::string("SQLSRV=\"odbc:") + server + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  Connection connection;
  connection.Open("Provider=SQLOLEDB.1;Initial Catalog=tempdb;Data Source=SQLSRV");
  connection.Execute("create table #t (c varchar(10), n int)");
  StatementBatch batch;
  batch.Add("update #t set n=@n where c=@c", {{"@n", Variant(int32_t{1})}, {"@c", Variant("x")}});
  batch.Add("insert into #t values (@c, 1)", {{"@c", Variant("a")}});
  batch.Add("insert into #t values (@c, 1)", {{"@c", Variant("b")}});
  batch.Add("update #t set n=n+1", {});
  batch.Add("delete from #t where c=@c", {{"@c", Variant("a")}});
  for (const char* before : {"set nocount off", "set nocount on"}) {
    connection.Execute(before);
    connection.BeginTrans();
    EXPECT_EQ(connection.ExecuteBatch(batch), (std::vector<int64_t>{0, 1, 1, 2, 1})) << before;
    connection.RollbackTrans();
  }
  unsetenv("CORVANE_DATA_SOURCES");
}

// A wrong password: the server's refusal, without the password.
TEST(SqlServerTest, AWrongPasswordIsAClearErrorWithoutIt) {
  const char* server = std::getenv("CORVANE_TEST_SQLSERVER");
  if (!server || !*server) {
    GTEST_SKIP() << "CORVANE_TEST_SQLSERVER is not set: no SQL Server to test against";
  }
  const std::string mapping = std::string("SQLSRV=\"odbc:") + server + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  const std::string text = ErrorOf([] {
    Connection connection;
    connection.Open(
        "Provider=SQLOLEDB.1;Initial Catalog=tempdb;Data Source=SQLSRV;Password=Wr0ng$ecret");
  });
  unsetenv("CORVANE_DATA_SOURCES");
  EXPECT_NE(text.find("Could not connect"), std::string::npos) << text;
  EXPECT_EQ(text.find("Wr0ng$ecret"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane::ado
