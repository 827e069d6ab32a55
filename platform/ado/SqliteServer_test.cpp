// The database layer end to end on the suite's schema: a provider-form
// connection string routed by the settings file, statements across the
// account, budget and system databases, and one transaction over two of them;
// over each database driver.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/IniFile.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// Each test runs once for every driver in test::kDrivers on a fresh test server folder. SetUp
// routes the data source name BUDGETSRV to that folder through a settings file and seeds one user
// row and one budget item row for the queries to read.
class SqliteServerTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  void SetUp() override {
    configFolder_ = server_.Folder() + "/config";
    std::filesystem::create_directory(configFolder_);
    // Points CORVANE_CONFIG_DIR at the folder that will hold the settings file written below,
    // replacing any earlier value. TearDown unsets it so it does not outlive the test.
    setenv("CORVANE_CONFIG_DIR", configFolder_.c_str(), 1);
    // The embedded driver takes "sqlite:" and the folder; the other driver takes an ODBC string
    // naming its driver, with the folder as Database.
    const std::string target = GetParam() == test::Driver::Embedded
                                   ? "sqlite:" + server_.Folder()
                                   : "odbc:DRIVER=" + std::string(test::kSqliteOdbcDriver) +
                                         ";Database=" + server_.Folder();
    ASSERT_TRUE(IniFile::WriteString(configFolder_ + "/Corvane_Config.INI", "DataSources",
                                     "BUDGETSRV", target));
    // The Chinese names check that non-ASCII text comes back unchanged through a join across
    // databases.
    server_.Exec(server_.SystemDatabase(),
                 "INSERT INTO KA_User (cUser_Id, cUser_Name) VALUES ('demo', '演示')");
    server_.Exec(server_.BudgetDatabase(),
                 "INSERT INTO BG_Item (cItemCode, cItemName) VALUES ('01', '差旅费')");
  }
  void TearDown() override { unsetenv("CORVANE_CONFIG_DIR"); }

  // Only Initial Catalog varies between calls; Data Source is always BUDGETSRV, the name the
  // settings entry routes.
  std::string ProviderString(const std::string& database) const {
    return "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=S3cret;"
           "Initial Catalog=" +
           database + ";Data Source=BUDGETSRV;";
  }

  test::TestServer server_;
  // Declared after server_, so it is constructed after server_ and can read server_.Folder().
  test::DriverRoute route_{GetParam(), server_.Folder()};
  std::string configFolder_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, SqliteServerTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

TEST_P(SqliteServerTest, ReadsAcrossThreeDatabasesAndCommitsOneTransactionOverTwo) {
  auto account = std::make_shared<Connection>();
  account->CursorLocation(adUseClient);
  account->CommandTimeout(360);
  account->Open(ProviderString(server_.AccountDatabase()));
  const std::string budget = server_.BudgetDatabase();

  Recordset recordset;
  // Names the budget table in the "db..table" form and in lower case, and the system table as
  // "ZKSystem.dbo.KA_User". RecordCount 1 holds only while each joined table yields exactly one
  // row under the filter.
  recordset.Open("select a.cCtrlAccountID, i.cItemName, u.cUser_Name from BG_BudgetAccount a, " +
                     budget + "..bg_item i, ZKSystem.dbo.KA_User u where u.cUser_Id = 'demo'",
                 account);
  ASSERT_EQ(recordset.RecordCount(), 1);
  EXPECT_EQ(recordset.Value("cCtrlAccountID"), Variant(server_.CtrlAccountId()));
  EXPECT_EQ(recordset.Value("cItemName"), Variant("差旅费"));
  EXPECT_EQ(recordset.Value("cUser_Name"), Variant("演示"));
  recordset.Close();

  // One transaction covers an account table and, through a three-part name, a budget table. Both
  // writes are then read back through server_.Scalar.
  account->BeginTrans();
  account->Execute("update Bg_CtrlRule set bStarted=0 where cItemCode='01'");
  account->Execute(
      "insert into AccInformation (cSysID, cID, cName, cValue) values ('bm', '03', "
      "'version', 'v2')");
  account->Execute("insert into " + budget + ".dbo.BG_CtrlVersion (cVersionCode) values ('v2')");
  account->CommitTrans();

  EXPECT_EQ(server_.Scalar(server_.AccountDatabase(),
                           "select cValue from AccInformation where cName = 'version'"),
            Variant("v2"));
  EXPECT_EQ(server_.Scalar(budget, "select cVersionCode from BG_CtrlVersion"), Variant("v2"));
}

// Only account opens the transaction, yet its rollback must also undo the budget connection's
// statement. Both sessions run on the folder's open transaction handle (see
// SqliteSession::Handle).
TEST_P(SqliteServerTest, TheBudgetConnectionOfTheSameServerSharesTheCallersTransaction) {
  auto account = std::make_shared<Connection>();
  account->Open(ProviderString(server_.AccountDatabase()));
  auto budget = std::make_shared<Connection>();
  budget->Open(server_.BudgetConnectionString());  // the same server by its folder

  account->BeginTrans();
  // Two T-SQL statements with no separator, run as one batch.
  budget->Execute(
      "delete from BG_CtrlAuditInfo where cPKID='1' insert into BG_CtrlAuditInfo "
      "(cAccountID, cSysId, cPKID, cAuditInfoXml) values ('001', 'GL', '1', '<x/>')");
  account->Execute("insert into AccInformation (cSysID, cName) values ('AA', 'x')");
  account->RollbackTrans();

  // Zero rows in both databases shows the rollback undid the budget delete and insert as well as
  // the account insert.
  EXPECT_EQ(server_.Scalar(server_.BudgetDatabase(), "select count(*) from BG_CtrlAuditInfo"),
            Variant(0));
  EXPECT_EQ(server_.Scalar(server_.AccountDatabase(),
                           "select count(*) from AccInformation where cName = 'x'"),
            Variant(0));
}

}  // namespace
}  // namespace corvane::ado
