#include "platform/ado/OdbcSqliteSession.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <functional>
#include <string>

#include "platform/Error.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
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

}  // namespace
}  // namespace corvane::ado
