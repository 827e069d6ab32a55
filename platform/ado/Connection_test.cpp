#include "platform/ado/Connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/WriteFailure.h"
#include "tests/AnotherProgramsLock.h"
#include "tests/BusyTimeoutSetting.h"
#include "tests/Drivers.h"
#include "tests/FolderChecks.h"
#include "tests/KillingVfs.h"
#include "tests/TestErrors.h"
#include "tests/WrappedVfs.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

// A temporary server folder whose databases the tests lay out with the
// engine directly, and read back the same way (a separate engine
// connection sees only what was committed).
class ServerFolder {
 public:
  ServerFolder() {
    std::string pattern = (fs::temp_directory_path() / "corvane-ado-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
  }
  ~ServerFolder() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  const std::string& Folder() const { return folder_; }

  void Exec(const std::string& database, const std::string& sql) const {
    sqlite3* db = Open(database);
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (code != SQLITE_OK) throw std::runtime_error(database + ": " + text);
  }

  // The first column of the first row as text; "" when there is no row.
  std::string Scalar(const std::string& database, const std::string& sql) const {
    sqlite3* db = Open(database);
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
  }

  std::string ConnectionString(const std::string& database, const std::string& password = "",
                               const std::string& folderSuffix = "") const {
    return "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=" + password +
           ";Initial Catalog=" + database + ";Data Source=" + folder_ + folderSuffix + ";";
  }

  std::shared_ptr<Connection> Connect(const std::string& database) const {
    auto connection = std::make_shared<Connection>();
    connection->Open(ConnectionString(database));
    return connection;
  }

 private:
  sqlite3* Open(const std::string& database) const {
    sqlite3* db = nullptr;
    sqlite3_open((folder_ + "/" + database + ".db").c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    // Laying out test data needs no protection against a power cut.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    return db;
  }

  std::string folder_;
};

// An account, a budget and a system database; each has a table `t` of its own
// rows, so a test sees which database an unqualified name reached. The
// connections go through `driver_`.
class ConnectionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    route_ = std::make_unique<test::DriverRoute>(driver_, server_.Folder());
    server_.Exec("acct",
                 "create table t (cCode text collate nocase, iNum int);"
                 "insert into t values ('a1', 1), ('a2', 2);");
    server_.Exec("budget",
                 "create table t (cCode text collate nocase, iNum int);"
                 "insert into t values ('b1', 10);"
                 "create table names (cLocalID text collate nocase, cName text);"
                 "insert into names values ('2052', '总账'), ('1033', 'GL');");
    server_.Exec("sys",
                 "create table users (cUser_Id text, cUser_Name text);"
                 "insert into users values ('u1', '张三');");
  }

  std::string Count(const std::string& database, const std::string& table = "t") const {
    return server_.Scalar(database, "select count(*) from " + table);
  }

  test::Driver driver_ = test::Driver::Embedded;
  ServerFolder server_;
  std::unique_ptr<test::DriverRoute> route_;
};

// What every driver does alike.
class ConnectionTest : public ConnectionFixture,
                       public ::testing::WithParamInterface<test::Driver> {
 protected:
  void SetUp() override {
    driver_ = GetParam();
    ConnectionFixture::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, ConnectionTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// What only the embedded driver is tested for: databases attached later, the
// engine's limit of attached databases.
using EmbeddedConnectionTest = ConnectionFixture;

TEST_P(ConnectionTest, OpensADatabaseOfTheServerFolderAndClosesAgain) {
  Connection connection;
  EXPECT_EQ(connection.State(), adStateClosed);
  const std::string text = server_.ConnectionString("ACCT", "S3cret");
  connection.Open(text);
  EXPECT_EQ(connection.State(), adStateOpen);
  EXPECT_EQ(connection.CurrentDatabase(), "acct");
  EXPECT_EQ(connection.ConnectionString(), text) << "read back as given";
  connection.Close();
  EXPECT_EQ(connection.State(), adStateClosed);
  EXPECT_EQ(connection.CurrentDatabase(), "");

  connection.Open();  // again, with the string it keeps
  EXPECT_EQ(connection.State(), adStateOpen);
}

TEST_P(ConnectionTest, MisuseRaisesThePlatformErrors) {
  struct Case {
    const char* what;
    std::function<void()> action;
    int32_t number;
  };
  const std::string text = server_.ConnectionString("acct");
  const Case cases[] = {
      {"Open when open",
       [&] {
         Connection connection;
         connection.Open(text);
         connection.Open(text);
       },
       adErrObjectOpen},
      {"Close when closed", [] { Connection().Close(); }, adErrObjectClosed},
      {"Execute when closed", [] { Connection().Execute("select 1"); }, adErrInvalidConnection},
      {"BeginTrans when closed", [] { Connection().BeginTrans(); }, adErrInvalidConnection},
      {"ConnectionString set when open",
       [&] {
         Connection connection;
         connection.Open(text);
         connection.ConnectionString(text);
       },
       adErrObjectOpen},
      {"CommitTrans without BeginTrans", [&] { server_.Connect("acct")->CommitTrans(); },
       kNoTransaction},
      {"RollbackTrans without BeginTrans", [&] { server_.Connect("acct")->RollbackTrans(); },
       kNoTransaction},
  };
  for (const Case& c : cases) EXPECT_EQ(test::ErrorNumberOf(c.action), c.number) << c.what;
}

TEST_P(ConnectionTest, OpenFailuresNameTheProblemButNeverThePassword) {
  const std::string password = "S3cret!pw";
  struct Case {
    const char* what;
    std::string connectionString;
    const char* expectedText;
  };
  const Case cases[] = {
      {"missing database", server_.ConnectionString("nothere", password), "nothere"},
      {"database name that is not a plain name",
       server_.ConnectionString("acct\"; drop table t; --", password), "not a plain name"},
      {"path as database name", server_.ConnectionString("../acct", password), "not a plain name"},
      {"no database", "Password=" + password + ";Data Source=" + server_.Folder(),
       "names no database"},
      {"unknown server",
       "Provider=SQLOLEDB.1;Password=" + password + ";Initial Catalog=acct;Data Source=NOSUCHSRV",
       "NOSUCHSRV"},
  };
  for (const Case& c : cases) {
    const std::string text = test::ErrorTextOf([&] { Connection().Open(c.connectionString); });
    EXPECT_NE(text.find(c.expectedText), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find(password), std::string::npos) << c.what << ": " << text;
  }
  EXPECT_EQ(Count("acct"), "2") << "nothing ran";
}

TEST_P(ConnectionTest, ValuesComeBackTypedByTheirColumns) {
  server_.Exec("acct",
               "create table v (cText varchar(20), iInt int, iBig bigint, fNum float, "
               "fDec decimal(18,2), bFlag bit, dDate datetime, dDay date, cNull text);"
               "insert into v values ('x', 7, 5000000000, 1.5, 3, 1, '2026-03-05 08:09:10', "
               "'2026-03-05', NULL);");
  auto connection = server_.Connect("acct");
  auto recordset = connection->Execute(
      "select cText, iInt, iBig, fNum, fDec, bFlag, dDate, dDay, cNull, count(*) as n, 2.5 as r, "
      "'t' as s, NULL as z from v");
  struct Case {
    const char* field;
    Variant expected;
  };
  const Case cases[] = {
      {"cText", Variant("x")},
      {"iInt", Variant(7)},
      {"iBig", Variant(5000000000.0)},
      {"fNum", Variant(1.5)},
      {"fDec", Variant(3.0)},
      {"bFlag", Variant(true)},
      {"dDate", Variant::FromDate(DateSerial(2026, 3, 5, 8, 9, 10))},
      {"dDay", Variant::FromDate(DateSerial(2026, 3, 5))},
      {"cNull", Variant::Null()},
      {"n", Variant(1)},
      {"r", Variant(2.5)},
      {"s", Variant("t")},
      {"z", Variant::Null()},
  };
  for (const Case& c : cases) {
    const Variant value = recordset->Value(c.field);
    EXPECT_EQ(value, c.expected) << c.field << " is " << TypeName(value.type());
  }
  EXPECT_EQ(recordset->Fields().Item("cText").Type(), adVarChar);
  EXPECT_EQ(recordset->Fields().Item("cText").DefinedSize(), 20);
  EXPECT_EQ(recordset->Fields().Item("bFlag").Type(), adBoolean);
  EXPECT_EQ(recordset->Fields().Item("dDate").Type(), adDBTimeStamp);
  EXPECT_EQ(recordset->Fields().Item("n").Type(), adInteger);
}

TEST_P(ConnectionTest, ARecordsetOpenedOnAConnectionHoldsAllRowsWithAnExactCount) {
  auto connection = server_.Connect("acct");
  Recordset recordset;
  recordset.Open("select cCode, iNum from t order by iNum", connection, 2, 2);
  EXPECT_EQ(recordset.State(), adStateOpen);
  EXPECT_EQ(recordset.RecordCount(), 2);
  std::vector<std::string> codes;
  for (; !recordset.Eof(); recordset.MoveNext()) {
    codes.push_back(recordset.Fields().Item("CCODE").Value().ToString());
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"a1", "a2"}));
  recordset.MoveFirst();
  EXPECT_EQ(recordset.Value("iNum"), Variant(1));
  recordset.Close();

  recordset.Open("select cCode from t where 1 = 0", connection);
  EXPECT_TRUE(recordset.Eof() && recordset.Bof());
  EXPECT_EQ(recordset.RecordCount(), 0);
  recordset.Close();

  recordset.Open("update t set iNum = iNum + 1", connection);
  EXPECT_EQ(recordset.State(), adStateClosed) << "a statement without columns gives no rows";
  EXPECT_EQ(server_.Scalar("acct", "select sum(iNum) from t"), "5");
}

TEST_P(ConnectionTest, LookupsByTextLiteralsKeepTheirMeaningWhateverTheValues) {
  server_.Exec("acct", "insert into t values ('it''s', 5)");
  auto connection = server_.Connect("acct");
  struct Case {
    const char* sql;
    const char* expected;  // cCode of the single row, "" when there is none
  };
  const Case cases[] = {
      {"select cCode from t where cCode = 'A2'", "a2"},  // the column's collation
      {"select cCode from t where iNum = '2'", "a2"},    // the column's number affinity
      {"select cCode from t where cCode = 'it''s'", "it's"},
      {"select cCode from t where cCode = 'a3'", ""},
      {"select cCode from t where 'x' = 'X'", ""},  // two literals compare as text
  };
  for (const Case& c : cases) {
    auto recordset = connection->Execute(c.sql);
    const std::string code = recordset->Eof() ? "" : recordset->Value("cCode").ToString();
    EXPECT_EQ(code, c.expected) << c.sql;
  }
  // An error names the text as it was written.
  const Error error =
      test::ErrorOf([&] { connection->Execute("select cCode from t where cCode = 'q' and"); });
  EXPECT_NE(error.description().find("cCode = 'q'"), std::string::npos) << error.description();
}

TEST_P(ConnectionTest, ExecuteReportsRecordsAffectedAndRunsBatches) {
  auto connection = server_.Connect("acct");
  int32_t affected = -1;
  EXPECT_EQ(connection->Execute("update t set iNum = 0", &affected)->State(), adStateClosed);
  EXPECT_EQ(affected, 2);

  // Statements joined without separator, and the update-else-insert form.
  const std::string upsert =
      "update t set iNum = 5 where cCode = 'a3' IF @@RowCount=0 Begin insert into t (cCode, iNum) "
      "values ('a3', 3) End";
  connection->Execute(upsert);
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a3'"), "3");
  connection->Execute(upsert);
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a3'"), "5");
  EXPECT_EQ(Count("acct"), "3");

  connection->Execute(
      "delete from t where cCode = 'a3' insert into t (cCode, iNum) values ('a4', 4)", &affected);
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(server_.Scalar("acct", "select group_concat(cCode) from t order by cCode"), "a1,a2,a4");
}

TEST_P(ConnectionTest, UnqualifiedNamesBelongToTheConnectionsCurrentDatabase) {
  auto account = server_.Connect("acct");
  auto budget = server_.Connect("budget");
  EXPECT_EQ(account->Execute("select count(*) as n from t")->Value("n"), Variant(2));
  EXPECT_EQ(budget->Execute("select count(*) as n from t")->Value("n"), Variant(1));
  EXPECT_EQ(account->Execute("select cCode from budget..t")->Value("cCode"), Variant("b1"));
  EXPECT_EQ(account->Execute("select cUser_Name from SYS.dbo.users")->Value("cUser_Name"),
            Variant("张三"));

  account->Execute("use budget");
  EXPECT_EQ(account->CurrentDatabase(), "budget");
  EXPECT_EQ(account->Execute("select count(*) as n from t")->Value("n"), Variant(1));
  EXPECT_EQ(budget->CurrentDatabase(), "budget");

  account->Execute("use acct select cCode from t where iNum = 2");
  EXPECT_EQ(account->CurrentDatabase(), "acct");

  EXPECT_NE(test::ErrorTextOf([&] { account->Execute("use nothere"); }).find("nothere"),
            std::string::npos);
  EXPECT_EQ(account->CurrentDatabase(), "acct");
}

TEST_P(ConnectionTest, TheLocaleFunctionMatchesTheNamesOfTheLanguage) {
  auto connection = server_.Connect("budget");
  EXPECT_EQ(connection->Execute("select cName from names where cLocalID = dbo.UDF_GetLocaleID()")
                ->Value("cName"),
            Variant("总账"));
}

TEST_P(ConnectionTest, DateTextsCompareAsDates) {
  server_.Exec("acct", "create table p (iID int, dBegin datetime, dEnd datetime);");
  auto connection = server_.Connect("acct");
  connection->Execute("insert into p (iID, dBegin, dEnd) values (3, '2026-3-1', '2026-3-31')");
  connection->Execute("insert into p (iID, dBegin, dEnd) values (10, '2026-10-1', '2026-10-31')");
  auto period =
      connection->Execute("select iID from p where dBegin<='2026-3-5' and dEnd>='2026-3-5'");
  ASSERT_EQ(period->RecordCount(), 1);
  EXPECT_EQ(period->Value("iID"), Variant(3));
  EXPECT_EQ(connection->Execute("select dBegin from p where iID = 10")->Value("dBegin"),
            Variant::FromDate(DateSerial(2026, 10, 1)));
}

TEST_P(ConnectionTest, AStatementTheEngineRefusesRaisesItsTextAndFirstWords) {
  auto connection = server_.Connect("acct");
  try {
    connection->Execute("select nosuchcolumn from t where iNum = 1");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), kProviderError);
    EXPECT_NE(error.description().find("no such column: nosuchcolumn"), std::string::npos)
        << error.description();
    EXPECT_NE(error.description().find("select nosuchcolumn from"), std::string::npos)
        << error.description();
  }
}

TEST_P(ConnectionTest, CountsTheStatementsItRuns) {
  auto connection = server_.Connect("acct");
  const int64_t totalBefore = Connection::TotalStatementCount();
  connection->Execute("select 1");
  connection->Execute(
      "update t set iNum = 1 where cCode = 'none' IF @@RowCount=0 Begin "
      "insert into t (cCode) values ('n') End");
  EXPECT_EQ(connection->StatementCount(), 3);
  EXPECT_EQ(Connection::TotalStatementCount() - totalBefore, 3);
  connection->Close();
  EXPECT_EQ(connection->StatementCount(), 3) << "kept after close";
}

// The transaction of a caller's connection also holds what the component
// writes through its own connection to another database of the server: the
// connections of one thread to one folder share one engine connection.
TEST_P(ConnectionTest, AWriteThroughASecondConnectionRollsBackWithTheCallersTransaction) {
  auto caller = server_.Connect("acct");
  auto component = std::make_shared<Connection>();
  // The same folder, spelled otherwise where no route names the folder as spelled.
  const bool routed = GetParam() != test::Driver::Embedded;
  component->Open(server_.ConnectionString("budget", "", routed ? "" : "/."));

  EXPECT_EQ(caller->BeginTrans(), 1);
  EXPECT_TRUE(caller->InTransaction());
  EXPECT_FALSE(component->InTransaction());
  caller->Execute("insert into t (cCode, iNum) values ('a9', 9)");
  component->Execute("insert into t (cCode, iNum) values ('b9', 9)");
  EXPECT_EQ(component->Execute("select count(*) as n from acct..t")->Value("n"), Variant(3));
  caller->RollbackTrans();

  EXPECT_FALSE(caller->InTransaction());
  EXPECT_EQ(Count("acct"), "2");
  EXPECT_EQ(Count("budget"), "1");
}

TEST_P(ConnectionTest, AWriteThroughASecondConnectionCommitsWithTheCallersTransaction) {
  auto caller = server_.Connect("acct");
  auto component = server_.Connect("budget");
  caller->BeginTrans();
  caller->Execute("insert into t (cCode, iNum) values ('a9', 9)");
  component->Execute("insert into t (cCode, iNum) values ('b9', 9)");
  EXPECT_EQ(Count("acct"), "2") << "not visible outside before the commit";
  EXPECT_EQ(Count("budget"), "1");
  caller->CommitTrans();

  EXPECT_EQ(Count("acct"), "3");
  EXPECT_EQ(Count("budget"), "2");
}

TEST_P(ConnectionTest, ATransactionBegunInsideAnotherIsASavepoint) {
  auto caller = server_.Connect("acct");
  auto component = server_.Connect("budget");
  caller->BeginTrans();
  caller->Execute("insert into t (cCode) values ('outer')");
  EXPECT_EQ(component->BeginTrans(), 1);
  component->Execute("insert into t (cCode) values ('inner')");
  component->RollbackTrans();
  EXPECT_EQ(caller->BeginTrans(), 2);
  caller->Execute("insert into acct..t (cCode) values ('nested')");
  caller->CommitTrans();
  component->BeginTrans();
  component->Execute("insert into t (cCode) values ('kept')");
  component->CommitTrans();
  EXPECT_TRUE(caller->InTransaction());
  EXPECT_EQ(Count("budget"), "1") << "the outer transaction is still open";
  caller->CommitTrans();

  EXPECT_EQ(server_.Scalar("acct", "select group_concat(cCode) from t where iNum is null"),
            "outer,nested");
  EXPECT_EQ(server_.Scalar("budget", "select group_concat(cCode) from t where iNum is null"),
            "kept");
}

// An undo kept with the open transaction runs only when the work it belongs
// to is rolled back: by the level it was kept at, a level around it, or a
// connection closed inside its transaction; never after the outermost commit.
TEST_P(ConnectionTest, UndoActionsRunWhenTheirWorkIsRolledBack) {
  auto caller = server_.Connect("acct");
  auto component = server_.Connect("budget");
  std::string undone;
  auto undo = [&undone](const std::string& name) { return [&undone, name] { undone += name; }; };

  component->AtRollback(undo("none"));
  caller->BeginTrans();
  component->AtRollback(undo("a"));
  component->BeginTrans();
  component->AtRollback(undo("b"));
  component->CommitTrans();
  component->BeginTrans();
  component->AtRollback(undo("c"));
  component->RollbackTrans();
  EXPECT_EQ(undone, "c") << "only the savepoint rolled back";
  caller->RollbackTrans();
  EXPECT_EQ(undone, "cba") << "the released savepoint goes with the level around it, latest first";

  undone.clear();
  caller->BeginTrans();
  component->BeginTrans();
  component->AtRollback(undo("d"));
  component->CommitTrans();
  caller->CommitTrans();
  component->AtRollback(undo("e"));
  EXPECT_EQ(undone, "") << "committed work is never undone";

  auto closing = server_.Connect("acct");
  closing->BeginTrans();
  closing->AtRollback(undo("f"));
  closing->Close();
  EXPECT_EQ(undone, "f");
}

TEST_P(ConnectionTest, AFailedBatchInsideATransactionLeavesNothingOfIt) {
  auto connection = server_.Connect("acct");
  connection->BeginTrans();
  EXPECT_EQ(test::ErrorNumberOf([&] {
              connection->Execute(
                  "insert into t (cCode) values ('x1') insert into nosuch (c) "
                  "values (1)");
            }),
            kProviderError);
  connection->Execute("insert into t (cCode) values ('x2')");
  connection->CommitTrans();
  EXPECT_EQ(server_.Scalar("acct", "select group_concat(cCode) from t where iNum is null"), "x2");
}

// Amounts added to or set on the rows of `table`, as a write-back writes them: the
// sum rounded to 15 digits, the amount a parameter.
StatementBatch AmountBatch(const std::string& table) {
  const std::string sum = "coalesce(fValue,0)+@d";
  const std::string added = "update " + table + " set fValue=case when " + sum +
                            "=0 then 0 else round(" + sum + ",cast(14-floor(log10(abs(" + sum +
                            "))) as int)) end where cCode=@c";
  StatementBatch batch;
  batch.Add(added, {{"@d", Variant(0.2)}, {"@c", Variant("a'1")}});
  batch.Add(added, {{"@d", Variant(-1e-7)}, {"@c", Variant("A'1")}});
  batch.Add(added, {{"@d", Variant(int32_t{3})}, {"@c", Variant("a2")}});
  batch.Add(added, {{"@d", Variant(-0.5)}, {"@c", Variant("a3")}});
  batch.Add("update " + table + " set fValue=@v where cCode=@c",
            {{"@v", Variant(1e20)}, {"@c", Variant("a4")}});
  batch.Add("update " + table + " set fValue=@v where cCode=@c",
            {{"@v", Variant::Null()}, {"@c", Variant("a5")}});
  return batch;
}

TEST_P(ConnectionTest, ABatchOfBoundStatementsStoresWhatItsTextStores) {
  const std::string rows =
      "('a''1', 0.1), ('a2', null), ('a3', 0.5), ('a4', 1), ('a5', 2), ('a6', 6);";
  server_.Exec("acct",
               "create table bound (cCode text collate nocase, fValue float);"
               "create table written (cCode text collate nocase, fValue float);"
               "insert into bound values " +
                   rows + "insert into written values " + rows);
  auto connection = server_.Connect("acct");
  connection->ExecuteBatch(AmountBatch("bound"));
  connection->Execute(AmountBatch("written").Text());

  const std::string stored =
      "select group_concat(cCode || '=' || case when fValue is null then 'null' else "
      "printf('%.15g', fValue) end, ' ') "
      "from (select * from ";
  EXPECT_EQ(server_.Scalar("acct", stored + "bound order by cCode)"),
            "a'1=0.2999999 a2=3 a3=0 a4=1e+20 a5=null a6=6");
  // The exact doubles, not only their first 15 digits, are alike.
  const std::string exact = "select group_concat(quote(fValue)) from ";
  EXPECT_EQ(server_.Scalar("acct", exact + "bound"), server_.Scalar("acct", exact + "written"));
}

// Statements of several shapes, one of them of several steps, may take turns
// in a batch: each runs its own text with its own values, each of its texts
// apart, whatever ran before it.
TEST_P(ConnectionTest, StatementsOfShapesTakingTurnsEachRunTheirOwnValues) {
  server_.Exec("acct",
               "create table pairs (cCode text, cName text, iNum int);"
               "insert into pairs values ('p1', '', 0), ('p2', '', 0), ('p3', '', 0);");
  auto named = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"update pairs set cName=@n where cCode=@c", {"@n", "@c"}});
  auto counted = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"update pairs set iNum=iNum+@i where cCode=@c", {"@i", "@c"}});
  auto upserted = std::make_shared<const StatementBatch::Shape>(StatementBatch::Shape{
      "update pairs set iNum=iNum+@i where cCode=@c IF @@RowCount=0 Begin insert into pairs "
      "(cCode, cName, iNum) values (@c, 'added', @i) End",
      {"@i", "@c"}});
  StatementBatch batch;
  batch.Add(named, {Variant("first"), Variant("p1")});
  batch.Add(counted, {Variant(int32_t{1}), Variant("p1")});
  batch.Add(named, {Variant("a name longer than a short text is held in"), Variant("p2")});
  batch.Add(upserted, {Variant(int32_t{8}), Variant("p4")});
  batch.Add(counted, {Variant(int32_t{2}), Variant("p2")});
  batch.Add(named, {Variant("third"), Variant("p3")});
  batch.Add(upserted, {Variant(int32_t{16}), Variant("p3")});
  batch.Add(counted, {Variant(int32_t{4}), Variant("p1")});
  auto connection = server_.Connect("acct");
  EXPECT_EQ(connection->ExecuteBatch(batch), (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(server_.Scalar("acct",
                           "select group_concat(cCode || '=' || cName || '/' || iNum, ' ') "
                           "from (select * from pairs order by cCode)"),
            "p1=first/5 p2=a name longer than a short text is held in/2 p3=third/16 "
            "p4=added/8");
}

// A batch tells the rows each of its statements changed, so a write whose row
// must exist can be checked; the upsert form still sees @@RowCount.
TEST_P(ConnectionTest, ABatchTellsTheRowsEachStatementChanged) {
  const std::string update = "update t set iNum=@n where cCode=@c";
  const std::map<std::string, Variant> none{{"@n", Variant(int32_t{7})}, {"@c", Variant("none")}};
  const std::map<std::string, Variant> a1{{"@n", Variant(int32_t{7})}, {"@c", Variant("A1")}};
  const std::map<std::string, Variant> a3{{"@c", Variant("a3")}};
  struct Statement {
    std::string tsql;
    std::map<std::string, Variant> values;
  };
  struct Case {
    const char* name;
    std::vector<Statement> statements;
    std::vector<int64_t> counts;
    std::string rows;  // of t afterwards
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, "a1=1 a2=2"},
      {"update of no row", {{update, none}}, {0}, "a1=1 a2=2"},
      {"update of one row", {{update, a1}}, {1}, "a1=7 a2=2"},
      {"update that leaves the value as it was",
       {{"update t set iNum=1 where cCode='a1'", {}}},
       {1},
       "a1=1 a2=2"},
      {"update of every row",
       {{"update t set iNum=@n", {{"@n", Variant(int32_t{0})}}}},
       {2},
       "a1=0 a2=0"},
      {"insert", {{"insert into t (cCode, iNum) values (@c, 3)", a3}}, {1}, "a1=1 a2=2 a3=3"},
      {"delete of no row", {{"delete from t where cCode=@c", a3}}, {0}, "a1=1 a2=2"},
      {"batch",
       {{update, none},
        {update, a1},
        {"insert into t (cCode, iNum) values (@c, 3)", a3},
        {"update t set iNum=iNum+1", {}},
        {"delete from t where cCode=@c", a3},
        {update, none}},
       {0, 1, 1, 3, 1, 0},
       "a1=8 a2=3"},
      {"update else insert, inserting",
       {{"update t set iNum=5 where cCode=@c IF @@RowCount=0 Begin insert into t (cCode, iNum) "
         "values (@c, 3) End",
         a3}},
       {1},
       "a1=1 a2=2 a3=3"},
      {"update else insert, updating",
       {{"update t set iNum=5 where cCode=@c IF @@RowCount=0 Begin insert into t (cCode, iNum) "
         "values (@c, 3) End",
         a1}},
       {1},
       "a1=5 a2=2"},
  };
  auto connection = server_.Connect("acct");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatementBatch batch;
    for (const Statement& statement : c.statements) {
      batch.Add(statement.tsql, statement.values);
    }
    connection->BeginTrans();
    EXPECT_EQ(connection->ExecuteBatch(batch), c.counts);
    EXPECT_EQ(
        connection
            ->Execute("select group_concat(cCode || '=' || iNum, ' ') as r from (select * from t "
                      "order by cCode)")
            ->Value("r")
            .ToString(),
        c.rows);
    connection->RollbackTrans();
  }
}

// Each statement of a shared shape runs with its own values, also when the
// shapes of a batch take turns.
TEST_P(ConnectionTest, StatementsOfSharedShapesRunWithTheirOwnValues) {
  auto set = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"update t set iNum=@n where cCode=@c", {"@n", "@c"}});
  auto add = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"update t set iNum=iNum+@n where cCode=@c", {"@c", "@n"}});
  StatementBatch batch;
  batch.Add(set, {Variant(int32_t{5}), Variant("a1")});
  batch.Add(add, {Variant("a2"), Variant(int32_t{10})});
  batch.Add(add, {Variant("none"), Variant(int32_t{10})});
  batch.Add(set, {Variant(int32_t{7}), Variant("a2")});
  batch.Add("update t set iNum=iNum*@n where cCode=@c",
            {{"@n", Variant(int32_t{3})}, {"@c", Variant("a2")}});
  batch.Add(add, {Variant("a1"), Variant(int32_t{1})});
  auto connection = server_.Connect("acct");
  EXPECT_EQ(connection->ExecuteBatch(batch), (std::vector<int64_t>{1, 1, 0, 1, 1, 1}));
  EXPECT_EQ(server_.Scalar("acct",
                           "select group_concat(cCode || '=' || iNum, ' ') from (select * "
                           "from t order by cCode)"),
            "a1=6 a2=21");
}

// A text is stored and found byte for byte as it was given, whichever way it is bound: a value
// of a statement of a shared shape, a value given by name, a literal of a looked-up text; each
// text is followed by shorter and longer ones.
TEST_P(ConnectionTest, TextsAreStoredAndFoundExactlyAsGiven) {
  const std::vector<std::string> texts = {
      "a text longer than the few bytes a short text is held in, with 'quotes' inside", "", "x",
      "Ünïcødé 预算 text", "it's"};
  server_.Exec("acct", "create table texts (iNum int, cName text)");
  auto shaped = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"insert into texts (iNum, cName) values (@n, @t)", {"@n", "@t"}});
  StatementBatch batch;
  for (size_t i = 0; i < texts.size(); ++i) {
    batch.Add(shaped, {Variant(static_cast<int32_t>(i)), Variant(texts[i])});
    batch.Add("insert into texts (iNum, cName) values (@n, @t)",
              {{"@n", Variant(static_cast<int32_t>(100 + i))}, {"@t", Variant(texts[i])}});
  }
  auto connection = server_.Connect("acct");
  connection->ExecuteBatch(batch);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const std::string quoted = "'" + text::Replace(texts[i], "'", "''") + "'";
    const std::string byBytes =
        "select group_concat(iNum) from texts where hex(cName) = hex(" + quoted + ")";
    EXPECT_EQ(server_.Scalar("acct", byBytes), std::to_string(i) + "," + std::to_string(100 + i));
    auto found =
        connection->Execute("select iNum from texts where cName = " + quoted + " order by iNum");
    ASSERT_FALSE(found->Eof());
    EXPECT_EQ(found->Value("iNum"), Variant(static_cast<int32_t>(i)));
  }
}

// Each statement of a shape is bound with its own values only: a Null after a value, names
// given in another order and letter case than the text writes them, a name the text does not
// use; a parameter without a value is an error.
TEST_P(ConnectionTest, EachStatementOfAShapeIsBoundWithItsOwnValues) {
  struct Case {
    const char* name;
    StatementBatch::Shape shape;
    std::vector<std::vector<Variant>> statements;
    std::string rows;  // of t afterwards; "" when the batch fails
  };
  const Variant five(int32_t{5});
  const std::vector<Case> cases = {
      {"a Null after a value",
       {"update t set iNum=coalesce(@n, -1) where cCode=@c", {"@n", "@c"}},
       {{five, Variant("a1")}, {Variant::Null(), Variant("a2")}},
       "a1=5 a2=-1"},
      {"names in another order and case",
       {"update t set iNum=@N+@n where cCode=@C", {"@c", "@n"}},
       {{Variant("a2"), five}, {Variant("a1"), Variant(int32_t{3})}},
       "a1=6 a2=10"},
      {"a name the text does not use",
       {"update t set iNum=@n where cCode=@c", {"@x", "@c", "@n"}},
       {{Variant("x"), Variant("a1"), five}},
       "a1=5 a2=2"},
      {"a parameter without a value",
       {"update t set iNum=@n where cCode=@c", {"@c"}},
       {{five}},
       ""},
  };
  auto connection = server_.Connect("acct");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = std::make_shared<const StatementBatch::Shape>(c.shape);
    StatementBatch batch;
    for (const std::vector<Variant>& values : c.statements) batch.Add(shape, values);
    connection->BeginTrans();
    if (c.rows.empty()) {
      EXPECT_EQ(test::ErrorNumberOf([&] { connection->ExecuteBatch(batch); }), kProviderError);
    } else {
      connection->ExecuteBatch(batch);
      EXPECT_EQ(connection
                    ->Execute("select group_concat(cCode || '=' || iNum, ' ') as r from (select "
                              "* from t order by cCode)")
                    ->Value("r")
                    .ToString(),
                c.rows);
    }
    connection->RollbackTrans();
  }
}

TEST_P(ConnectionTest, AFailedBoundBatchInsideATransactionLeavesNothingOfIt) {
  auto connection = server_.Connect("acct");
  StatementBatch batch;
  batch.Add("update t set iNum=@n where cCode=@c",
            {{"@n", Variant(int32_t{5})}, {"@c", Variant("a1")}});
  batch.Add("update t set nosuch=@n", {{"@n", Variant(int32_t{6})}});
  connection->BeginTrans();
  EXPECT_EQ(test::ErrorNumberOf([&] { connection->ExecuteBatch(batch); }), kProviderError);
  connection->CommitTrans();
  EXPECT_EQ(server_.Scalar("acct", "select group_concat(iNum) from t"), "1,2");
}

TEST_P(ConnectionTest, AFailedBatchOutsideATransactionKeepsTheStatementsBeforeTheFailure) {
  auto connection = server_.Connect("acct");
  EXPECT_EQ(test::ErrorNumberOf([&] {
              connection->Execute(
                  "delete from t where cCode = 'a1' insert into nosuch (c) "
                  "values (1)");
            }),
            kProviderError);
  EXPECT_EQ(Count("acct"), "1");
}

TEST_P(ConnectionTest, RollbackAfterAFailedStatementWorks) {
  auto connection = server_.Connect("acct");
  connection->BeginTrans();
  connection->Execute("delete from t");
  EXPECT_EQ(test::ErrorNumberOf([&] { connection->Execute("select nosuch from t"); }),
            kProviderError);
  connection->RollbackTrans();
  EXPECT_EQ(Count("acct"), "2");
}

TEST_P(ConnectionTest, ClosingAConnectionRollsBackWhatItLeftOpen) {
  auto keeper = server_.Connect("budget");  // keeps the engine handle alive
  auto connection = server_.Connect("acct");
  connection->BeginTrans();
  connection->Execute("delete from t");
  connection->Close();
  EXPECT_FALSE(keeper->InTransaction());
  EXPECT_EQ(Count("acct"), "2");
  keeper->Execute("insert into t (cCode) values ('b2')");
  EXPECT_EQ(Count("budget"), "2") << "no transaction left behind";
}

TEST_P(ConnectionTest, ATransactionOverTwoDatabasesCommitsBoth) {
  // Write-ahead logging would make such a commit atomic per database only.
  server_.Exec("budget", "pragma journal_mode=wal");
  auto connection = server_.Connect("acct");
  connection->BeginTrans();
  connection->Execute("update t set iNum = 100 where cCode = 'a1'");
  connection->Execute("update budget..t set iNum = 100");
  connection->CommitTrans();
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "100");
  EXPECT_EQ(server_.Scalar("budget", "select iNum from t"), "100");
  EXPECT_EQ(server_.Scalar("budget", "pragma journal_mode"), "delete");
}

// The main file holds no table, and a commit leaves no super-journal behind.
void ExpectMainFileEmptyAndNoSuperJournal(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((folder + "/" + SqliteHandle::kMainFile).c_str(), &db, SQLITE_OPEN_READONLY,
                  nullptr);
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &tables, nullptr);
  EXPECT_EQ(sqlite3_step(tables), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(tables, 0), 0);
  sqlite3_finalize(tables);
  sqlite3_close(db);
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find("-mj"), std::string::npos) << entry.path();
  }
}

// The values the kill tests write, as the account, budget and system databases hold them.
std::string StoredValues(Connection& connection) {
  return connection.Execute("select iNum from acct..t where cCode = 'a1'")
             ->Value("iNum")
             .ToString() +
         " " + connection.Execute("select iNum from budget..t")->Value("iNum").ToString() + " " +
         connection.Execute("select count(*) as n from sys..users")->Value("n").ToString();
}

bool WriteOverThreeDatabases(ServerFolder& server) {
  auto connection = server.Connect("acct");
  connection->BeginTrans();
  connection->Execute("update t set iNum = 100 where cCode = 'a1'");
  connection->Execute("update budget..t set iNum = 100");
  connection->Execute("insert into sys..users values ('u2', 'Li')");
  connection->CommitTrans();
  return true;
}

// Killed at any file operation of a commit over three databases, a process leaves them all
// as they were before the transaction or all as it made them, never some of each: the next
// connection rolls back what a commit that did not finish wrote.
TEST_P(ConnectionTest, ATransactionOverThreeDatabasesIsWholeWhereverTheProcessIsKilled) {
  auto stored = [&] {
    return server_.Scalar("acct", "select iNum from t where cCode = 'a1'") + " " +
           server_.Scalar("budget", "select iNum from t") + " " + Count("sys", "users");
  };
  const std::string before = stored();
  const std::string after = "100 100 2";
  std::set<std::string> seen;
  const int64_t stopped = test::KillingVfs::RunStoppedAtEach(
      server_.Folder(), [&] { return WriteOverThreeDatabases(server_); },
      [&](const test::KillingVfs::Run& run) {
        const std::string now = stored();
        EXPECT_TRUE(now == before || now == after) << "stopped at " << run.stopAt << ": " << now;
        if (!run.stopped) {
          EXPECT_TRUE(run.succeeded && now == after) << now;
          ExpectMainFileEmptyAndNoSuperJournal(server_.Folder());
        }
        seen.insert(now);
      });
  EXPECT_GT(stopped, 10);
  EXPECT_EQ(seen, (std::set<std::string>{before, after}));
}

// A writer that finds another thread's transaction holding the files waits
// for it, rather than failing with "database is locked".
TEST_P(ConnectionTest, WritersOnTwoThreadsWaitForEachOther) {
  std::mutex mutex;
  std::condition_variable changed;
  bool firstWrote = false;
  std::string failure;
  auto record = [&](const Error& error) {
    std::lock_guard<std::mutex> lock(mutex);
    failure = error.description();
  };
  std::thread first([&] {
    try {
      auto connection = server_.Connect("acct");
      connection->BeginTrans();
      connection->Execute("insert into t (cCode) values ('first')");
      {
        std::lock_guard<std::mutex> lock(mutex);
        firstWrote = true;
      }
      changed.notify_all();
      connection->Execute("insert into budget..t (cCode) values ('first')");
      connection->CommitTrans();
    } catch (const Error& error) {
      record(error);
    }
  });
  std::thread second([&] {
    try {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return firstWrote; });
      }
      auto connection = server_.Connect("budget");
      connection->BeginTrans();
      connection->Execute("insert into t (cCode) values ('second')");
      connection->CommitTrans();
    } catch (const Error& error) {
      record(error);
    }
  });
  first.join();
  second.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Count("budget"), "3");
}

// Each row of a result of several rows reads its own values, typed by the
// engine's columns and, where a column says nothing or its value does not fit
// it, by what the value is: texts of every length, a number in a text column, words
// in a bit column, texts in number columns, a blob and Nulls.
TEST_F(EmbeddedConnectionTest, TheValuesOfEachRowOfAResultComeBackTypedRowByRow) {
  server_.Exec("acct",
               "create table w (n int, cText varchar(20), iInt int, bFlag bit, fNum float, cAny);"
               "insert into w values (1, 'a', 1, 1, 1.5, 'x');"
               "insert into w values (2, 7, 12, 'true', 'n/a', 3);"
               "insert into w values (3, '', NULL, 0, NULL, X'4142');"
               "insert into w values (4, 'ééé', 'abc', 'false', 2, NULL);");
  auto connection = server_.Connect("acct");
  auto recordset = connection->Execute("select cText, iInt, bFlag, fNum, cAny from w order by n");
  const char* const fields[] = {"cText", "iInt", "bFlag", "fNum", "cAny"};
  const std::vector<std::vector<Variant>> rows = {
      {Variant("a"), Variant(1), Variant(true), Variant(1.5), Variant("x")},
      {Variant("7"), Variant(12), Variant(true), Variant("n/a"), Variant(3)},
      {Variant(""), Variant::Null(), Variant(false), Variant::Null(), Variant("AB")},
      {Variant("ééé"), Variant("abc"), Variant(false), Variant(2.0), Variant::Null()},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_FALSE(recordset->Eof()) << "row " << r;
    for (size_t f = 0; f < rows[r].size(); ++f) {
      const Variant value = recordset->Value(fields[f]);
      EXPECT_EQ(value, rows[r][f])
          << "row " << r << " " << fields[f] << " is " << TypeName(value.type());
    }
    recordset->MoveNext();
  }
  EXPECT_TRUE(recordset->Eof());
}

TEST_P(ConnectionTest, ADatabaseCreatedLaterIsAttachedWhenItIsFirstNamed) {
  auto connection = server_.Connect("acct");
  server_.Exec("later", "create table t (cCode text); insert into t values ('l1');");
  EXPECT_EQ(connection->Execute("select cCode from later..t")->Value("cCode"), Variant("l1"));
  EXPECT_EQ(server_.Connect("later")->Execute("select count(*) as n from t")->Value("n"),
            Variant(1));

  connection->BeginTrans();
  connection->Execute("update t set iNum = 5 where cCode = 'a1'");
  server_.Exec("evenlater", "create table t (cCode text);");
  server_.Connect("evenlater")->Execute("insert into t values ('e1')");
  connection->RollbackTrans();
  EXPECT_EQ(Count("evenlater"), "0") << "written inside the transaction rolled back";
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "1");
}

TEST_P(ConnectionTest, AFileThatIsNoDatabaseOnlyFailsWhenItIsAskedFor) {
  {
    std::ofstream junk(server_.Folder() + "/junk.db");
    junk << "this is not a database file, but it is long enough to have a header to read";
  }
  auto connection = server_.Connect("acct");
  EXPECT_EQ(connection->Execute("select count(*) as n from budget..t")->Value("n"), Variant(1));
  EXPECT_EQ(test::ErrorNumberOf([&] { server_.Connect("junk"); }), kProviderError);
}

// A commit over several databases goes through the folder's main file: a folder that could
// hold it but where it cannot be opened is refused, not written without it.
TEST_P(ConnectionTest, AFolderWhoseMainFileCannotBeOpenedIsRefused) {
  fs::create_directory(server_.Folder() + "/" + SqliteHandle::kMainFile);
  const std::string text = test::ErrorTextOf([&] { server_.Connect("acct"); });
  EXPECT_NE(text.find(SqliteHandle::kMainFile), std::string::npos) << text;
}

constexpr int kNoOtherUser = 77;

// Runs `work` in a child process, as the user nobody when this process is root (so that file
// permissions apply to it); its answer, or kNoOtherUser when it cannot become nobody.
int AsAnotherUser(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(kNoOtherUser);
    int answer = 2;
    try {
      answer = work();
    } catch (...) {
    }
    _exit(answer);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Where no file can be made nothing can be written (every write makes its journal in the
// folder), so there is nothing to commit whole: a read-only folder is read without a main file.
TEST_P(ConnectionTest, AReadOnlyFolderIsReadWithoutAMainFile) {
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
  fs::permissions(server_.Folder(), readOnly);
  const int answer = AsAnotherUser([&] {
    auto connection = server_.Connect("acct");
    return connection->Execute("select count(*) as n from budget..t")->Value("n") == Variant(1) ? 0
                                                                                                : 1;
  });
  fs::permissions(server_.Folder(), fs::perms::owner_all);
  if (answer == kNoOtherUser) GTEST_SKIP() << "this process cannot run a child as nobody";
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(fs::exists(server_.Folder() + "/" + SqliteHandle::kMainFile));
}

// A folder holds every account and year of a site, more databases than the engine attaches at
// once: each is served, by connections to it and by statements naming it, and a transaction
// over databases attached after others were let go commits whole.
TEST_P(ConnectionTest, AFolderOfAnyNumberOfDatabasesServesEachOfThem) {
  constexpr int kMore = 24;
  auto name = [](int i) { return "more" + std::to_string(100 + i); };
  for (int i = 0; i < kMore; ++i) {
    server_.Exec(name(i),
                 "create table t (iNum int); insert into t values (" + std::to_string(i) + ");");
  }
  auto connection = server_.Connect("acct");
  std::vector<std::shared_ptr<Connection>> each;
  for (int i = 0; i < kMore; ++i) {
    each.push_back(server_.Connect(name(i)));
    EXPECT_EQ(connection->Execute("select iNum from " + name(i) + "..t")->Value("iNum"),
              Variant(i));
  }
  // Every connection still reaches its own database, whatever was attached since.
  for (int i = kMore - 1; i >= 0; --i) {
    EXPECT_EQ(each[static_cast<size_t>(i)]->Execute("select iNum from t")->Value("iNum"),
              Variant(i));
  }
  connection->BeginTrans();
  connection->Execute("update t set iNum = 100 where cCode = 'a1'");
  each.back()->Execute("update t set iNum = 1000");
  connection->Execute("update " + name(0) + "..t set iNum = 1000");
  connection->CommitTrans();
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "100");
  EXPECT_EQ(server_.Scalar(name(0), "select iNum from t"), "1000");
  EXPECT_EQ(server_.Scalar(name(kMore - 1), "select iNum from t"), "1000");
}

// Many databases: the ones the transaction writes were let go and attached again.
TEST_P(ConnectionTest, ATransactionIsWholeWhereverKilledInAFolderOfManyDatabases) {
  for (int i = 0; i < 22; ++i) server_.Exec("more" + std::to_string(i), "create table t (i int);");
  const std::string before = StoredValues(*server_.Connect("acct"));
  const std::string after = "100 100 2";
  std::set<std::string> seen;
  test::KillingVfs::RunStoppedAtEach(
      server_.Folder(),
      [&] {
        auto reader = server_.Connect("sys");
        for (int i = 0; i < 22; ++i)
          reader->Execute("select count(*) from more" + std::to_string(i) + "..t");
        return WriteOverThreeDatabases(server_);
      },
      [&](const test::KillingVfs::Run& run) {
        const std::string now = StoredValues(*server_.Connect("acct"));
        EXPECT_TRUE(now == before || now == after) << "stopped at " << run.stopAt << ": " << now;
        seen.insert(now);
      });
  EXPECT_EQ(seen, (std::set<std::string>{before, after}));
}

// A killed commit over several databases leaves journals that name its super-journal by the
// folder's path then. Moved, or copied at that moment, the folder still reads the state
// before or after the commit, and the copy resolves its own journals even once the original
// has resolved its.
TEST_P(ConnectionTest, AFolderMovedOrCopiedAfterAKilledCommitReadsBeforeOrAfter) {
  const std::string folder = server_.Folder();
  const std::string before = StoredValues(*server_.Connect("acct"));
  const std::string after = "100 100 2";
  auto storedAt = [&](const std::string& path) {
    route_.reset();
    std::string values;
    {
      test::DriverRoute route(driver_, path);
      auto connection = std::make_shared<Connection>();
      connection->Open("Provider=SQLOLEDB.1;Initial Catalog=acct;Data Source=" + path + ";");
      values = StoredValues(*connection);
    }
    route_ = std::make_unique<test::DriverRoute>(driver_, folder);
    return values;
  };
  int superJournalRuns = 0;
  test::KillingVfs::RunStoppedAtEach(
      folder, [&] { return WriteOverThreeDatabases(server_); },
      [&](const test::KillingVfs::Run& run) {
        superJournalRuns += test::HoldsASuperJournal(folder) ? 1 : 0;
        const std::string moved = folder + "-moved";
        const std::string copy = folder + "-copy";
        fs::copy(folder, copy, fs::copy_options::recursive);
        fs::rename(folder, moved);
        const std::string now = storedAt(moved);
        EXPECT_TRUE(now == before || now == after)
            << "moved, stopped at " << run.stopAt << ": " << now;
        EXPECT_TRUE(test::IntegrityOk(moved)) << "stopped at " << run.stopAt;
        fs::rename(moved, folder);
        EXPECT_EQ(storedAt(copy), now) << "the copy, stopped at " << run.stopAt;
        EXPECT_TRUE(test::IntegrityOk(copy)) << "stopped at " << run.stopAt;
        fs::remove_all(copy);
      });
  EXPECT_GT(superJournalRuns, 5);
}

struct CommitWork {
  int syncs = 0;
  int deletes = 0;
};

int syncsCounted = 0;
int deletesCounted = 0;
int writesBeforeAFullDisk = 0;  // 0: the disk never fills

// What `work` answers, run in a child process through SQLite's default VFS wrapped with `hooks`
// (a process installs one wrapper); {-1, -1} when the child failed.
CommitWork InAChild(const test::WrappedVfs::Hooks& hooks, const std::function<CommitWork()>& work) {
  int answer[2];
  if (pipe(answer) != 0) return {-1, -1};
  const pid_t child = fork();
  if (child == 0) {
    CommitWork done{-1, -1};
    try {
      if (test::WrappedVfs::Install("corvane-child", hooks)) done = work();
    } catch (...) {
    }
    (void)!write(answer[1], &done, sizeof done);
    _exit(0);
  }
  close(answer[1]);
  CommitWork done{-1, -1};
  if (read(answer[0], &done, sizeof done) != sizeof done) done = {-1, -1};
  close(answer[0]);
  waitpid(child, nullptr, 0);
  return done;
}

// The syncs and deletes of files that `commit` makes.
CommitWork CountedInAChild(const std::function<void()>& commit) {
  test::WrappedVfs::Hooks hooks;
  hooks.sync = [](sqlite3_file* real, int flags) {
    ++syncsCounted;
    return real->pMethods->xSync(real, flags);
  };
  hooks.beforeDelete = [] { ++deletesCounted; };
  return InAChild(hooks, [&] {
    commit();
    return CommitWork{syncsCounted, deletesCounted};
  });
}

// The disk fills at each write of a transaction over three databases in turn, its commit's
// too: the transaction fails, its databases are as they were, and a super-journal its commit
// made is gone once the transaction is rolled back.
TEST_P(ConnectionTest, ATransactionThatFailsOnAFullDiskLeavesNoSuperJournal) {
  const std::string before = StoredValues(*server_.Connect("acct"));
  test::WrappedVfs::Hooks hooks;
  hooks.refuseWrite = [] { return --writesBeforeAFullDisk == 0 ? SQLITE_FULL : SQLITE_OK; };
  int failedCommits = 0;
  for (int write = 1;; ++write) {
    const CommitWork failed = InAChild(hooks, [&] {
      auto connection = server_.Connect("acct");
      writesBeforeAFullDisk = write;
      try {
        WriteOverThreeDatabases(server_);
      } catch (const Error&) {
        return CommitWork{1, 0};
      }
      return CommitWork{0, 0};
    });
    SCOPED_TRACE("the disk full at write " + std::to_string(write));
    ASSERT_NE(failed.syncs, -1);
    EXPECT_FALSE(test::HoldsASuperJournal(server_.Folder()));
    const std::string now = StoredValues(*server_.Connect("acct"));
    if (failed.syncs == 0) {
      EXPECT_EQ(now, "100 100 2");
      break;
    }
    EXPECT_EQ(now, before);
    ++failedCommits;
  }
  EXPECT_GT(failedCommits, 5);
}

// A commit that writes one database costs what the engine's own commit of that file costs
// (its journal's syncs, the file's, the journal's delete); only one that writes several goes
// through a super-journal, made, synced and deleted besides.
TEST_P(ConnectionTest, OnlyACommitThatWritesSeveralFilesPaysForASuperJournal) {
  const CommitWork alone = CountedInAChild([&] {
    sqlite3* db = nullptr;
    sqlite3_open((server_.Folder() + "/acct.db").c_str(), &db);
    sqlite3_exec(db, "begin; update t set iNum = 7 where cCode = 'a1'; commit", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
  });
  const CommitWork oneFile = CountedInAChild([&] {
    auto connection = server_.Connect("acct");
    connection->Execute("select count(*) from budget..t");  // reads, and so locks, a second file
    connection->BeginTrans();
    connection->Execute("select count(*) from budget..t");
    connection->Execute("update t set iNum = 8 where cCode = 'a1'");
    syncsCounted = deletesCounted = 0;
    connection->CommitTrans();
  });
  // A database the transaction says it may write and then only reads is no part of the commit.
  const CommitWork mayWriteTwo = CountedInAChild([&] {
    auto connection = server_.Connect("acct");
    connection->BeginTrans();
    connection->WillWrite();
    connection->WillWrite("budget");
    connection->Execute("select count(*) from budget..t");
    connection->Execute("update t set iNum = 6 where cCode = 'a1'");
    syncsCounted = deletesCounted = 0;
    connection->CommitTrans();
  });
  const CommitWork twoFiles = CountedInAChild([&] {
    auto connection = server_.Connect("acct");
    connection->BeginTrans();
    connection->Execute("update t set iNum = 9 where cCode = 'a1'");
    connection->Execute("update budget..t set iNum = 9");
    syncsCounted = deletesCounted = 0;
    connection->CommitTrans();
  });
  ASSERT_GT(alone.syncs, 0);
  EXPECT_EQ(oneFile.syncs, alone.syncs);
  EXPECT_EQ(oneFile.deletes, alone.deletes);
  EXPECT_EQ(mayWriteTwo.syncs, alone.syncs);
  EXPECT_EQ(mayWriteTwo.deletes, alone.deletes);
  EXPECT_EQ(alone.deletes, 1) << "the journal";
  EXPECT_EQ(twoFiles.deletes, 3) << "two journals and the super-journal";
  EXPECT_GT(twoFiles.syncs, 2 * alone.syncs);
  EXPECT_EQ(server_.Scalar("budget", "select iNum from t"), "9");
}

// Every user who may write to a shared folder's databases may write through its main file.
TEST_P(ConnectionTest, TheMainFileTakesThePermissionsOfTheFoldersDatabases) {
  for (const mode_t mode : {mode_t{0664}, mode_t{0666}}) {
    const mode_t mask = umask(022);
    for (const auto& entry : fs::directory_iterator(server_.Folder())) {
      if (entry.path().extension() == ".db") chmod(entry.path().c_str(), mode);
    }
    server_.Connect("acct")->Execute("update t set iNum = 3 where cCode = 'a1'");
    umask(mask);
    struct stat main {};
    ASSERT_EQ(stat((server_.Folder() + "/" + SqliteHandle::kMainFile).c_str(), &main), 0);
    EXPECT_EQ(main.st_mode & 0777, mode);
  }
}

constexpr uid_t kNobody = 65534;

// Gives a server folder and its databases these modes.
void SetModes(const std::string& folder, mode_t folderMode, mode_t databaseMode) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".db") chmod(entry.path().c_str(), databaseMode);
  }
  chmod(folder.c_str(), folderMode);
}

// What `work` says, run in a child process as the user nobody (the description of an error it
// raises); "" when the child cannot become nobody.
std::string SaidAsNobody(const std::function<std::string()>& work) {
  int ends[2];
  if (pipe(ends) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::string said;
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
      try {
        said = work();
      } catch (const Error& error) {
        said = error.description();
      }
    }
    (void)!write(ends[1], said.data(), said.size());
    _exit(0);
  }
  close(ends[1]);
  std::string said;
  char buffer[1024];
  for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return said;
}

// The main file holds nothing and nothing writes it, so its mode and owner decide nothing: a
// user who may write the folder and its databases writes them whatever main file another user
// left there (0644, as an earlier version made it, or a mode that lets that user not even read
// it), and a transaction over three databases still commits through a super-journal named
// after it (three journals and the super-journal are deleted). The main file stays as it was.
TEST_P(ConnectionTest, AnotherUsersMainFileOfAnyModeLocksNoOneOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const std::string folder = server_.Folder();
  const std::string main = folder + "/" + SqliteHandle::kMainFile;
  SetModes(folder, 0777, 0666);
  std::ofstream(main).close();
  int value = 100;
  for (const mode_t mode : {mode_t{0644}, mode_t{0444}, mode_t{0}}) {
    SCOPED_TRACE(testing::Message() << "main file mode " << std::oct << mode);
    ASSERT_EQ(chmod(main.c_str(), mode), 0);
    const std::string written = std::to_string(++value);
    const CommitWork work = CountedInAChild([&] {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) throw std::runtime_error("not nobody");
      auto connection = server_.Connect("acct");
      connection->BeginTrans();
      connection->Execute("update t set iNum = " + written + " where cCode = 'a1'");
      connection->Execute("update budget..t set iNum = " + written);
      connection->Execute("update sys..users set cUser_Name = '" + written + "'");
      deletesCounted = 0;
      connection->CommitTrans();
    });
    EXPECT_EQ(work.deletes, 4) << "three journals and the super-journal";
    EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'") + " " +
                  server_.Scalar("budget", "select iNum from t") + " " +
                  server_.Scalar("sys", "select cUser_Name from users"),
              written + " " + written + " " + written);
    struct stat status {};
    ASSERT_EQ(stat(main.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 0777, mode);
  }
}

// A user for whom the folder's databases are read-only reads them, and a write is refused
// naming the database; once the databases may be written again, that is all it takes: the
// main file that user made meanwhile kept its write bit.
TEST_P(ConnectionTest, ReadOnlyDatabasesRefuseWritesUntilTheirModeIsRestored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const std::string folder = server_.Folder();
  SetModes(folder, 0777, 0444);
  const std::string said = SaidAsNobody([&] {
    auto connection = server_.Connect("acct");
    const Variant read = connection->Execute("select count(*) as n from budget..t")->Value("n");
    return read.ToString() + " " + test::ErrorTextOf([&] {
             connection->Execute("update t set iNum = 5 where cCode = 'a1'");
           });
  });
  EXPECT_EQ(said.rfind("1 ", 0), 0u) << said;
  EXPECT_NE(said.find("cannot write: " + folder + "/acct.db is read-only"), std::string::npos)
      << said;
  struct stat main {};
  ASSERT_EQ(stat((folder + "/" + SqliteHandle::kMainFile).c_str(), &main), 0);
  EXPECT_EQ(main.st_uid, kNobody);
  EXPECT_NE(main.st_mode & S_IWUSR, 0u);

  SetModes(folder, 0777, 0666);
  EXPECT_EQ(SaidAsNobody([&] { return std::to_string(WriteOverThreeDatabases(server_)); }), "1");
  EXPECT_EQ(StoredValues(*server_.Connect("acct")), "100 100 2");
}

TEST_P(ConnectionTest, AMainFileThatHoldsNoDatabaseIsNamed) {
  {
    std::ofstream junk(server_.Folder() + "/" + SqliteHandle::kMainFile);
    junk << "this is not a database file, but it is long enough to have a header to read";
  }
  const std::string text = test::ErrorTextOf([&] { server_.Connect("acct"); });
  EXPECT_NE(text.find(server_.Folder() + "/" + SqliteHandle::kMainFile), std::string::npos) << text;
  EXPECT_NE(text.find("holds no database"), std::string::npos) << text;
}

// A commit that failed after making its super-journal (a full disk) rolls its journals back
// and leaves the super-journal: it goes once no journal names it, and not before.
TEST_P(ConnectionTest, ASuperJournalNoJournalNamesIsRemoved) {
  const std::string folder = server_.Folder();
  const std::string orphan = std::string(SqliteHandle::kMainFile) + "-mj0A1B2C9D4";
  const std::string named = std::string(SqliteHandle::kMainFile) + "-mj0A1B2C9D5";
  for (const std::string& name : {orphan, named})
    std::ofstream(folder + "/" + name) << "acct.db-journal";
  std::ofstream(folder + "/gone.db-journal")
      << "journal of a database moved away: " << folder << "/" << named;
  server_.Connect("acct")->Execute("update t set iNum = 4 where cCode = 'a1'");
  EXPECT_FALSE(fs::exists(folder + "/" + orphan));
  EXPECT_TRUE(fs::exists(folder + "/" + named));
}

// Another program writing a database (the sqlite3 shell after BEGIN IMMEDIATE) is waited out
// by a transaction that says it may write the database, also where it reads the database
// before it writes it (the engine would give up at once on that write, or hold its read lock
// while the other program waits for it to commit): the transaction reads what the other
// program committed.
TEST_P(ConnectionTest, AnotherProgramsWriteLockIsWaitedOut) {
  auto connection = server_.Connect("acct");
  {
    const test::AnotherProgramsLock lock(server_.Folder() + "/budget.db",
                                         std::chrono::milliseconds(300), "update t set iNum = 20");
    connection->BeginTrans();
    connection->WillWrite("budget");
    const std::string read =
        connection->Execute("select iNum from budget..t")->Value("iNum").ToString();
    connection->Execute("update budget..t set iNum = " + read + " + 1");
    connection->Execute("update t set iNum = 11 where cCode = 'a1'");
    connection->CommitTrans();
  }
  EXPECT_EQ(server_.Scalar("budget", "select iNum from t"), "21");
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "11");
}

// A lock another program keeps longer than the busy timeout fails the statement that meets it,
// with the file named; the failure is noted as the thread's write failure, and the transaction
// rolled back leaves everything as it was. So it goes for a database the transaction says it
// may write and then reads, and for one it writes first.
TEST_P(ConnectionTest, AnotherProgramsLockThatOutlastsTheBusyTimeoutFailsNamingTheFile) {
  const test::BusyTimeoutSetting busyTimeout(200);
  auto connection = server_.Connect("acct");
  const std::string expected =
      "the database is locked by another program (" + server_.Folder() + "/budget.db)";
  for (const std::string statement :
       {"select iNum from budget..t", "update budget..t set iNum = 12"}) {
    SCOPED_TRACE(statement);
    const test::AnotherProgramsLock lock(server_.Folder() + "/budget.db",
                                         test::AnotherProgramsLock::kUntilGone);
    connection->BeginTrans();
    connection->WillWrite("budget");
    connection->Execute("update t set iNum = 12 where cCode = 'a1'");
    WriteFailure::Forget();
    const std::string text = test::ErrorTextOf([&] { connection->Execute(statement); });
    connection->RollbackTrans();
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_EQ(WriteFailure::Last(), expected);
  }
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "1");
  EXPECT_EQ(server_.Scalar("budget", "select iNum from t"), "10");
}

// A database a transaction only reads takes no write lock: another program's write lock on it
// keeps the transaction waiting for nothing.
TEST_P(ConnectionTest, ADatabaseATransactionOnlyReadsIsNotLockedForWriting) {
  const test::BusyTimeoutSetting busyTimeout(200);
  auto connection = server_.Connect("acct");
  const test::AnotherProgramsLock lock(server_.Folder() + "/sys.db",
                                       test::AnotherProgramsLock::kUntilGone);
  WriteFailure::Forget();
  connection->BeginTrans();
  connection->WillWrite();
  EXPECT_EQ(connection->Execute("select count(*) as n from sys..users")->Value("n"), Variant(1));
  connection->Execute("update t set iNum = 13 where cCode = 'a1'");
  connection->CommitTrans();
  EXPECT_EQ(WriteFailure::Last(), "");
  EXPECT_EQ(server_.Scalar("acct", "select iNum from t where cCode = 'a1'"), "13");
}

// A database a transaction says it may write takes its write lock with its first read: where a
// killed writer left its journal, the journal is still rolled back before anything is read.
TEST_P(ConnectionTest, ADatabaseATransactionMayWriteIsReadAsAKilledWriterLeftIt) {
  auto connection = server_.Connect("acct");
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open((server_.Folder() + "/budget.db").c_str(), &db);
    // A small cache writes the changed pages to the file before the commit.
    sqlite3_exec(db,
                 "PRAGMA cache_size = 1; BEGIN; update t set iNum = 99;"
                 "insert into names select cLocalID || x, cName from names,"
                 " (with recursive n(x) as (select 1 union all select x + 1 from n where x < 5000)"
                 " select x from n);",
                 nullptr, nullptr, nullptr);
    _exit(0);  // killed before the commit: the journal stays
  }
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  ASSERT_TRUE(fs::exists(server_.Folder() + "/budget.db-journal"));
  connection->BeginTrans();
  connection->WillWrite("budget");
  EXPECT_EQ(connection->Execute("select iNum from budget..t")->Value("iNum").ToString(), "10");
  EXPECT_EQ(connection->Execute("select count(*) as n from budget..names")->Value("n").ToString(),
            "2");
  connection->CommitTrans();
  EXPECT_FALSE(fs::exists(server_.Folder() + "/budget.db-journal"));
}

// A write refused on a database the engine opened read-only names that database, not another
// read-only one of the connection: as a user who may write none of the folder's databases, a
// transaction that reads the account database and writes the budget database.
TEST_P(ConnectionTest, ARefusedWriteNamesTheDatabaseWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a child as another user";
  fs::permissions(server_.Folder(), fs::perms::all);
  const int answer = AsAnotherUser([&] {
    auto connection = server_.Connect("acct");
    connection->BeginTrans();
    connection->Execute("select count(*) from t");
    const std::string text =
        test::ErrorTextOf([&] { connection->Execute("update budget..t set iNum = 14"); });
    connection->RollbackTrans();
    if (text.find("no permission to write " + server_.Folder() + "/budget.db") != 0) return 1;
    return WriteFailure::Last() == "no permission to write " + server_.Folder() + "/budget.db" ? 0
                                                                                               : 3;
  });
  fs::permissions(server_.Folder(), fs::perms::owner_all);
  if (answer == kNoOtherUser) GTEST_SKIP() << "this process cannot run a child as nobody";
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(server_.Scalar("budget", "select iNum from t"), "10");
}

}  // namespace
}  // namespace corvane::ado
