#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/ado/SqlServerLiterals.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane {
namespace {

// The set-based fact read's rows: the four targets of the rule's group for
// department 华东01, actuals of periods 1 and 2 and the budgets beside them.
std::string FactRows() {
  std::string reply =
      "WITH Candidates AS\trows cItemCode,cTargetCode,cCaliberKey1,cCaliberKey2,cCaliberKey3,"
      "cCaliberCode1,cCaliberCode2,cCaliberCode3,cPeriod";
  for (int i = 1; i <= 12; ++i) reply += ",fPeriod" + std::to_string(i) + ":int";
  reply += ",designPeriod";
  for (int i = 1; i <= 12; ++i) reply += ",Expr" + std::to_string(i) + ":int";
  const char* rows[][3] = {{"12110001", "0,120", "0,200"},
                           {"12210001", "120,50", "200,200"},
                           {"12310001", "120,170", "200,400"},
                           {"12410001", "120,170", "200,400"}};
  for (const auto& row : rows) {
    reply += std::string("|5101,") + row[0] + ",Department,,,华东01,,,0," + row[1] +
             ",0,0,0,0,0,0,0,0,0,0,0," + row[2] + ",0,0,0,0,0,0,0,0,0,0";
  }
  return reply;
}

// The account and budget databases, as the check reads them, in the stub's
// script: one control object, one rule over department codes, the item and
// the fact and budget rows of its target group. Any other read finds nothing.
std::vector<std::string> CheckScript() {
  return {
      FactRows(),
      "from BG_BudgetAccount\trows cConnString,cCtrlAccountID|Provider=SQLOLEDB.1;Initial "
      "Catalog=ZKBUDGET_001_2026;Data Source=STUB,001",
      "BG_CtrlObject.cSysId, \trows cSysId,cSysName,iStyle:int,bIsStart|NE,报销单,0,T1",
      "from zksystem.dbo.ka_period\trows iId:int|2",
      "BG_CtrlRulesMaster.cCtrlRuleName, \trows cCtrlRuleName,cItemCode,cItemName,cTargetGroup,"
      "iAverageFunction:int,cCaliberKey1,cCaliberKey2,cCaliberKey3,bStartCtrl:int,tStamp,cId|"
      "差旅费控制,5101,差旅费,001,0,Department,,,1,1,T1",
      "BG_TargetGroup.iType FROM\trows iType:int|1",
      "as iRules from\trows iRules:int|1",
      "BG_CtrlRulesDetail.*, \trows cID,cSequenceNum,cTargetCode,iPeriod:int,iCtrlType:int,"
      "cCtrlSign,fCtrlPoint:int,iCtrlMode:int,cCaliberGroupCode,cOverMessage,iCtrlBase:int,"
      "cOverColor,cNote,cTargetName|T1,1,12210001,0,1,>,1,0,DEPT,差旅费超支,0,,差旅备注,期间发生额",
      "from zkbudget_001_2026..BG_V_CaliberDatas where\trows cItemName|华东销售部",
      "from zkbudget_001_2026.dbo.BG_Archive where\trows cName|部门",
      "from BG_CtrlCaliberGroup where\trows cKey,cCode|Department,",
      "SELECT distinct cGroupName\trows cGroupName|金额",
      "select cItemCode,cItemName,cForeignCurrency\trows cItemCode,cItemName,cForeignCurrency|"
      "5101,差旅费,",
      "select \trows nothing",
  };
}

// What a check sends to SQL Server, over the stand-in driver: no SQLite
// syntax, every literal with its N (Chinese codes among them) and dates as
// yyyymmdd, nothing through a narrow call or bound as narrow text, the reads
// and postings inside one transaction that commits.
TEST(CheckOverSqlServerTest, StatementsAndParametersReachTheDriverAsUnicodeTSql) {
  test::OdbcStub stub(CheckScript());
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  auto control = std::make_shared<clsControl>();
  ASSERT_TRUE(
      control->Init(Variant(std::string("Provider=SQLOLEDB.1;User ID=sa;Password=;Initial "
                                        "Catalog=ZKDATA_001_2026;Data Source=STUB"))))
      << control->ShareString();
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml(
      "<Voucher><PKID>报销-1</PKID><VoucherCode>报001</VoucherCode><ControlObject>NE</"
      "ControlObject>"
      "<VoucherDate>2026-02-10</VoucherDate><Summary>出差北京</"
      "Summary><VoucherChilds><VoucherChild>"
      "<RowID>1</RowID><ItemCode>5101</ItemCode><CaliberKey1>Department</CaliberKey1>"
      "<CaliberCode1>华东01</CaliberCode1><cdefine/><FactValue>80</FactValue></VoucherChild>"
      "</VoucherChilds></Voucher>");
  control->CheckOverBudget(voucher);
  unsetenv("CORVANE_DATA_SOURCES");
  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();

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

}  // namespace
}  // namespace corvane
