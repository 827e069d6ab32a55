#include "platform/ado/OdbcSqliteSession.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SqliteHandle.h"
#include "platform/ado/StatementBatch.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.description();
  }
  return "";
}

// The test server mapped under the name LOCAL to the SQLite ODBC driver, with
// a short busy timeout so that a wait on a lock ends soon.
class OdbcSqliteSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string mapping = "LOCAL=\"odbc:DRIVER=" + std::string(test::kSqliteOdbcDriver) +
                                ";Database=" + server_.Folder() + ";Timeout=200\"";
    setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
    server_.Exec(server_.BudgetDatabase(), "create table t (c text)");
  }
  void TearDown() override { unsetenv("CORVANE_DATA_SOURCES"); }

  std::string ConnectionString(const std::string& database, const std::string& dataSource) {
    return "Provider=SQLOLEDB.1;Initial Catalog=" + database + ";Data Source=" + dataSource + ";";
  }
  std::string BudgetRows() {
    return server_.Scalar(server_.BudgetDatabase(), "select group_concat(c) from t").ToString();
  }

  test::TestServer server_;
};

// A host that names the folder by its path and a link that names it by its
// mapping share one transaction, instead of each waiting for the other's lock.
TEST_F(OdbcSqliteSessionTest, TheFolderByPathAndByMappedNameWriteInOneTransaction) {
  Connection account;
  account.Open(ConnectionString(server_.AccountDatabase(), server_.Folder()));
  Connection budget;
  budget.Open(ConnectionString(server_.BudgetDatabase(), "LOCAL"));
  account.BeginTrans();
  account.Execute("insert into " + server_.BudgetDatabase() + "..t values ('account')");
  budget.Execute("insert into t values ('budget')");
  account.CommitTrans();
  EXPECT_EQ(BudgetRows(), "account,budget");
}

// The driver's string cannot hold a path with ";" as it stands: a folder whose path holds one
// still opens its own main file (named as a URI), not one cut off at the ";".
TEST_F(OdbcSqliteSessionTest, AFolderWhosePathHoldsASemicolonOpensItsOwnMainFile) {
  const std::string folder = server_.Folder() + "/a;b";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(server_.DatabasePath(server_.BudgetDatabase()), folder + "/budget.db");
  OdbcSession::Options options;
  options.connectionString = "DRIVER=" + std::string(test::kSqliteOdbcDriver) + ";";
  options.folder = folder;
  options.database = "budget";
  OdbcSqliteSession session(options);
  session.BeginTrans();
  session.Execute("insert into t values ('written')");
  session.CommitTrans();
  EXPECT_EQ(session.Execute("select c from t").values.at(0), Variant("written"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/" + SqliteHandle::kMainFile));
  EXPECT_FALSE(std::filesystem::exists(server_.Folder() + "/a"));
}

// A budget file locked by another process while the account connection opens
// is reported as the lock on that file, not as a missing table, and is
// attached once the lock is gone.
TEST_F(OdbcSqliteSessionTest, AFileThatCouldNotBeAttachedGivesItsOwnFailure) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(server_.DatabasePath(server_.BudgetDatabase()).c_str(), &holder),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  Connection account;
  account.Open(ConnectionString(server_.AccountDatabase(), "LOCAL"));
  const std::string statement =
      ErrorOf([&] { account.Execute("select count(*) from zkdata_900_2026..t"); });
  const std::string use = ErrorOf([&] { account.Execute("use zkdata_900_2026"); });
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);

  for (const std::string& text : {statement, use}) {
    EXPECT_NE(text.find("locked"), std::string::npos) << text;
    EXPECT_NE(text.find("while attaching database \"zkdata_900_2026\""), std::string::npos) << text;
    EXPECT_EQ(text.find("no such table"), std::string::npos) << text;
  }
  account.Execute("insert into zkdata_900_2026..t values ('after')");
  EXPECT_EQ(BudgetRows(), "after");
}

// The columns and rows of a read: "name,name|value,value|...".
std::string Rows(Connection& connection, const std::string& sql) {
  const RowSet rows = connection.ExecuteRows(sql);
  std::string text;
  for (const RowSet::Column& column : *rows.columns) {
    text += (text.empty() ? "" : ",") + column.name;
  }
  const size_t width = rows.columns->size();
  for (size_t i = 0; i < rows.values.size(); ++i) {
    text += (i % width == 0 ? "|" : ",") + rows.values[i].ToString();
  }
  return text;
}

// One statement "insert into t values (@c)" with the value `c`.
StatementBatch Insert(const std::string& c) {
  StatementBatch batch;
  batch.Add("insert into t values (@c)", {{"@c", Variant(c)}});
  return batch;
}

// A statement the route has run before, run again as its text says now: with other values,
// after it failed, after the schema changed under it, from another current database, and
// inside and after a transaction rolled back. Each case ends with a read whose text ran before,
// and runs outside and inside a transaction of the route; the schema changes come from another
// connection to the file, between the route's transactions.
TEST_F(OdbcSqliteSessionTest, AStatementRunAgainSeesItsValuesItsDatabaseAndTheSchemaAsTheyAreNow) {
  const std::string account = server_.AccountDatabase();
  server_.Exec(account, "create table t (c text)");
  server_.Exec(account, "insert into t values ('account')");
  const auto budgetSchema = [this](const std::string& sql) {
    server_.Exec(server_.BudgetDatabase(), sql);
  };
  struct Case {
    const char* name;
    std::function<std::string(Connection&)> run;
    std::string expected;
    // Another connection changes the schema, which it cannot inside the route's transaction.
    bool changesSchema = false;
  };
  const std::vector<Case> cases = {
      {"other values",
       [](Connection& budget) {
         budget.ExecuteBatch(Insert("a"));
         budget.ExecuteBatch(Insert("b"));
         return Rows(budget, "select c from t order by c");
       },
       "c|a|b"},
      {"after a write failed",
       [](Connection& budget) {
         budget.ExecuteBatch(Insert("a"));
         const std::string refused = ErrorOf([&] { budget.ExecuteBatch(Insert("a")); });
         budget.ExecuteBatch(Insert("b"));
         const bool named =
             refused.find("(statement: \"insert into zkdata_900_2026.t values (?)\")") !=
             std::string::npos;
         return std::string(refused.find("UNIQUE") != std::string::npos ? "refused " : "taken ") +
                (named ? "as written " : "as run ") + Rows(budget, "select c from t order by c");
       },
       "refused as written c|a|b"},
      {"after a read failed halfway",
       [](Connection& budget) {
         const std::string overflow = ErrorOf([&] { Rows(budget, "select abs(v) from n"); });
         budget.Execute("delete from n where v < 0");
         return (overflow.empty() ? "read " : "refused ") + Rows(budget, "select abs(v) from n");
       },
       "refused abs(v)|1"},
      {"after the table was made again",
       [&](Connection& budget) {
         budget.ExecuteBatch(Insert("a"));
         budget.BeginTrans();
         const std::string before = Rows(budget, "select c from t");
         budget.CommitTrans();
         budgetSchema("drop table t");
         budgetSchema("create table t (e integer, c text)");
         budgetSchema("insert into t values (7, 'b')");
         budget.BeginTrans();
         const std::string after = Rows(budget, "select c from t");
         budget.CommitTrans();
         return before + " " + after;
       },
       "c|a c|b", true},
      {"in a read cache scope after the table was made again",
       [&](Connection& budget) {
         budget.ExecuteBatch(Insert("a"));
         budget.BeginReadCache();
         const std::string before = Rows(budget, "select c from t where c <> 'z'");
         budget.EndReadCache();
         budgetSchema("drop table t");
         budgetSchema("create table t (e integer, c text)");
         budgetSchema("insert into t values (7, 'b')");
         budget.BeginReadCache();
         const std::string after = Rows(budget, "select c from t where c <> 'z'");
         budget.EndReadCache();
         return before + " " + after;
       },
       "c|a c|b", true},
      {"after use of another database",
       [account](Connection& budget) {
         budget.ExecuteBatch(Insert("budget"));
         const std::string before = Rows(budget, "select c from t");
         budget.Execute("use " + account);
         return before + " " + Rows(budget, "select c from t");
       },
       "c|budget c|account"},
      {"inside and after a rolled back transaction",
       [](Connection& budget) {
         budget.ExecuteBatch(Insert("a"));
         budget.BeginTrans();
         budget.ExecuteBatch(Insert("b"));
         const std::string inside = Rows(budget, "select c from t order by c");
         budget.RollbackTrans();
         return inside + " " + Rows(budget, "select c from t order by c");
       },
       "c|a|b c|a"},
  };
  for (const bool inTransaction : {false, true}) {
    for (const Case& c : cases) {
      if (inTransaction && c.changesSchema) continue;
      SCOPED_TRACE(std::string(c.name) + (inTransaction ? " inside a transaction" : ""));
      budgetSchema("drop table if exists t");
      budgetSchema("create table t (c text)");
      budgetSchema("create unique index t_c on t (c)");
      budgetSchema("drop table if exists n");
      budgetSchema("create table n (v integer)");
      budgetSchema("insert into n values (1), (-9223372036854775807 - 1)");
      Connection budget;
      budget.Open(ConnectionString(server_.BudgetDatabase(), "LOCAL"));
      if (inTransaction) budget.BeginTrans();
      EXPECT_EQ(c.run(budget), c.expected);
      if (inTransaction) budget.CommitTrans();
    }
  }
}

// One write text run again and again keeps its markers bound between runs: each run stores
// its own values, whichever type each marker had at the run before.
TEST_F(OdbcSqliteSessionTest, AWriteRunAgainStoresTheValuesOfEachRunWhateverTheirTypesWere) {
  server_.Exec(server_.BudgetDatabase(), "create table v (i integer primary key, a, b)");
  const std::string longText(300, 'x');
  struct Case {
    Variant a;
    Variant b;
    std::string stored;  // typeof(a),a,typeof(b),b
  };
  const std::vector<Case> cases = {
      {Variant(1.5), Variant::Null(), "real,1.5,null,"},
      {Variant(2.25), Variant::Null(), "real,2.25,null,"},
      {Variant(int32_t{7}), Variant("t"), "integer,7,text,t"},
      {Variant(int32_t{8}), Variant(longText), "integer,8,text," + longText},
      {Variant(int32_t{10}), Variant("abcdefghijklmno"), "integer,10,text,abcdefghijklmno"},
      {Variant(int32_t{11}), Variant("pq"), "integer,11,text,pq"},
      {Variant(int32_t{12}), Variant(std::string(40, 'r')),
       "integer,12,text," + std::string(40, 'r')},
      {Variant(int32_t{13}), Variant(std::string(20, 's')),
       "integer,13,text," + std::string(20, 's')},
      {Variant(int32_t{14}), Variant(""), "integer,14,text,"},
      {Variant(int32_t{15}), Variant(std::string(41, 't')),
       "integer,15,text," + std::string(41, 't')},
      {Variant(2.5), Variant(1.25), "real,2.5,real,1.25"},
      {Variant::Null(), Variant::Null(), "null,,null,"},
      {Variant(3.5), Variant(int32_t{4}), "real,3.5,integer,4"},
      {Variant::Null(), Variant(5.5), "null,,real,5.5"},
      {Variant(int32_t{16}), Variant::Null(), "integer,16,null,"},
      {Variant::Null(), Variant(int32_t{17}), "null,,integer,17"},
      {Variant(int32_t{18}), Variant(6.5), "integer,18,real,6.5"},
      {Variant::Null(), Variant("u"), "null,,text,u"},
      {Variant(true), Variant(3.5), "integer,1,real,3.5"},
      {Variant(false), Variant(-4.0), "integer,0,real,-4.0"},
      {Variant::FromInt64(int64_t{1} << 40), Variant::Null(), "real,1099511627776,null,"},
      {Variant(-0.5), Variant(int32_t{9}), "real,-0.5,integer,9"},
  };
  Connection budget;
  budget.Open(ConnectionString(server_.BudgetDatabase(), "LOCAL"));
  // All in one batch, then each in one of its own.
  for (const bool oneBatch : {true, false}) {
    SCOPED_TRACE(oneBatch ? "one batch" : "a batch each");
    budget.Execute("delete from v");
    StatementBatch all;
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::map<std::string, Variant> values = {
          {"@i", Variant(static_cast<int32_t>(i))}, {"@a", cases[i].a}, {"@b", cases[i].b}};
      if (oneBatch) {
        all.Add("insert into v values (@i, @a, @b)", values);
      } else {
        StatementBatch each;
        each.Add("insert into v values (@i, @a, @b)", values);
        budget.ExecuteBatch(each);
      }
    }
    if (oneBatch) budget.ExecuteBatch(all);
    const RowSet rows = budget.ExecuteRows("select typeof(a), a, typeof(b), b from v order by i");
    ASSERT_EQ(rows.values.size(), cases.size() * 4);
    for (size_t i = 0; i < cases.size(); ++i) {
      std::string stored;
      for (size_t column = 0; column < 4; ++column) {
        const Variant& value = rows.values[i * 4 + column];
        stored += (column == 0 ? "" : ",") + (value.IsNull() ? "" : value.ToString());
      }
      EXPECT_EQ(stored, cases[i].stored) << "run " << i;
    }
  }
}

// Each marker takes the value of its own name, however the text orders, repeats or spells the
// names; a name without a value is reported as the first of them in the text.
TEST_F(OdbcSqliteSessionTest, EachMarkerTakesTheValueOfItsNameAndAMissingOneIsNamed) {
  server_.Exec(server_.BudgetDatabase(), "create table w (a, b, c)");
  struct Case {
    std::string tsql;
    std::map<std::string, Variant> values;
    std::string outcome;  // the row stored, or the failure's text
  };
  const std::vector<Case> cases = {
      {"insert into w values (@b, @a, @c)",
       {{"@a", Variant("1")}, {"@b", Variant("2")}, {"@c", Variant("3")}},
       "2,1,3"},
      {"insert into w values (@Zeta, @alpha || @ZETA, @Mid)",
       {{"@zeta", Variant("z")}, {"@alpha", Variant("a")}, {"@mid", Variant("m")}},
       "z,az,m"},
      {"insert into w values (@z, @y, @x)",
       {{"@y", Variant("y")}},
       "Must declare the scalar variable \"@z\"."},
      {"insert into w values (@a, @b, @c)",
       {{"@a", Variant("a")}, {"@c", Variant("c")}},
       "Must declare the scalar variable \"@b\"."},
  };
  Connection budget;
  budget.Open(ConnectionString(server_.BudgetDatabase(), "LOCAL"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsql);
    budget.Execute("delete from w");
    StatementBatch batch;
    batch.Add(c.tsql, c.values);
    std::string outcome = ErrorOf([&] { budget.ExecuteBatch(batch); });
    if (outcome.empty()) {
      outcome =
          budget.ExecuteRows("select a || ',' || b || ',' || c from w").values.at(0).ToString();
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

// A SELECT however it is written gives its rows, and a failing one is reported with the text
// the caller ran.
TEST_F(OdbcSqliteSessionTest, EachFormOfSelectGivesItsRowsAndAFailureNamesItsText) {
  struct Case {
    std::string sql;
    std::string outcome;  // the first value, or the failure's statement as shown
  };
  const std::string t = text::LCase(server_.BudgetDatabase()) + ".t";
  const std::vector<Case> cases = {
      {"select 1 as a", "1"},
      {"  SELECT\n2 as a", "2"},
      {"Select(3) as a", "3"},
      {"with x as (select 4 as a) select a from x", "4"},
      {"select count(*) from t", "0"},
      {"select nosuch from t", "(statement: \"select nosuch from " + t + "\")"},
      {"selectnosuch from t", "(statement: \"selectnosuch from t\")"},
  };
  Connection budget;
  budget.Open(ConnectionString(server_.BudgetDatabase(), "LOCAL"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string outcome;
    const std::string failure = ErrorOf([&] {
      for (int run = 0; run < 2; ++run) outcome = budget.ExecuteRows(c.sql).values.at(0).ToString();
    });
    if (!failure.empty()) {
      EXPECT_EQ(failure.find("corvane_none"), std::string::npos) << failure;
      const size_t statement = failure.find("(statement:");
      outcome = statement == std::string::npos ? failure : failure.substr(statement);
    }
    EXPECT_EQ(outcome, c.outcome);
  }
}

}  // namespace
}  // namespace corvane::ado
