#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/ado/SqlServerLiterals.h"
#include "tests/odbcstub/CheckScript.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane {
namespace {

// Checks the claim of 80 on the account of the stand-in server reached through `odbc`; it
// passes.
void ExpectClaimPassesThrough(const std::string& odbc) {
  const std::string mapping = "STUB=\"odbc:" + odbc + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  auto control = std::make_shared<clsControl>();
  const bool initialized = control->Init(Variant(std::string(test::kStubAccount)));
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml(test::ClaimXml("80"));
  if (initialized) control->CheckOverBudget(voucher);
  unsetenv("CORVANE_DATA_SOURCES");
  ASSERT_TRUE(initialized) << control->ShareString();
  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();
}

// What a check sends to SQL Server, over the stand-in driver: no SQLite
// syntax, every literal with its N (Chinese codes among them) and dates as
// yyyymmdd, nothing through a narrow call or bound as narrow text, the reads
// and postings inside one transaction that commits, each posting assigning
// every column of its layout.
TEST(CheckOverSqlServerTest, StatementsAndParametersReachTheDriverAsUnicodeTSql) {
  test::OdbcStub stub(test::CheckScript());
  ExpectClaimPassesThrough(stub.OdbcString());

  EXPECT_EQ(stub.Lines("exec "), std::vector<std::string>{}) << "no narrow call";
  const std::vector<std::string> statements = stub.Lines("execW ");
  bool postedChineseCode = false;
  for (const std::string& sql : statements) {
    EXPECT_EQ(ado::SqlServerLiterals::Written(sql), sql) << "a literal without N, or a date";
    for (const char* sqlite : {" limit ", "ifnull(", "group_concat", "PRAGMA", "ATTACH",
                               "SAVEPOINT", "sqlite_", "corvane_procedures"}) {
      EXPECT_EQ(sql.find(sqlite), std::string::npos) << sqlite << " in " << sql;
    }
    postedChineseCode =
        postedChineseCode || (sql.find("update") != std::string::npos &&
                              sql.find("cCaliberCode1=N'华东01'") != std::string::npos);
    if (sql.find("bg_ctrlfactdatas set") != std::string::npos) {
      EXPECT_NE(sql.find(" fPeriod1=case when NULL is not null then NULL when "), std::string::npos)
          << "a server is sent every column of the layout: " << sql;
    }
  }
  EXPECT_TRUE(postedChineseCode) << "the posting names its code as Unicode";
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "select iId from zksystem.dbo.ka_period where dbegin<=N'20260210' and dend "
                      ">=N'20260210' and cAcc_Id = N'001' AND iYear = 2026"),
            statements.end());
  ASSERT_FALSE(statements.empty());
  EXPECT_EQ(statements.back(), "COMMIT TRANSACTION");
  for (const std::string& parameter : stub.Lines("param ")) {
    EXPECT_EQ(parameter.find(" CHAR "), std::string::npos) << parameter;
  }
}

// A server whose logins run with NOCOUNT on (server-wide user options): the
// check's postings are counted all the same, and commit.
TEST(CheckOverSqlServerTest, ACheckPostsOnAServerWhoseLoginsRunWithNoCountOn) {
  test::OdbcStub stub(test::CheckScript());
  ExpectClaimPassesThrough(stub.OdbcString() + "NoCount=On;");

  const std::vector<std::string> statements = stub.Lines("execW ");
  const auto posting = std::find_if(
      statements.begin(), statements.end(),
      [](const std::string& sql) { return sql.find("bg_ctrlfactdatas set") != std::string::npos; });
  ASSERT_NE(posting, statements.end());
  EXPECT_EQ(posting->rfind("SET NOCOUNT OFF\r\n", 0), 0u) << *posting;
  EXPECT_EQ(statements.back(), "COMMIT TRANSACTION");
}

}  // namespace
}  // namespace corvane
