#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Text.h"
#include "platform/ado/SqlServerLiterals.h"
#include "tests/odbcstub/CheckScript.h"
#include "tests/odbcstub/OdbcStub.h"

namespace corvane {
namespace {

// The claim as the subsystem keeps it waiting: checked over the stub, over
// its budget, kept waiting for approval.
std::string WaitingClaimXml() {
  test::OdbcStub stub(test::CheckScript());
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  auto control = std::make_shared<clsControl>();
  control->Init(Variant(std::string(test::kStubAccount)));
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml(test::ClaimXml("300"));
  control->CheckOverBudget(voucher);
  unsetenv("CORVANE_DATA_SOURCES");
  EXPECT_EQ(voucher->ControlResult(), 0) << voucher->ControlResultInfo();
  voucher->OverFlag(1);
  // The document XML writes the audited flag as "1" but reads only "True" back.
  return text::Replace(voucher->GetXml(), "<VoucherAudited>1<", "<VoucherAudited>True<");
}

std::vector<std::string> ApprovalScript(const std::string& waiting) {
  std::vector<std::string> script = {
      "from zksystem.dbo.ka_user where\trows cUser_name|张经理",
      // The parameters of the procedure that says whether the budget is approved.
      "procedure columns .BG_CheckApproveForBGCtrl\trows PROCEDURE_CAT,PROCEDURE_SCHEM,"
      "PROCEDURE_NAME,COLUMN_NAME,COLUMN_TYPE:int,DATA_TYPE:int|ZKBUDGET_001_2026,dbo,BG_"
      "CheckApproveForBGCtrl,@RETURN_VALUE,5,4|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@"
      "cItemCode,1,-9|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@cTargetCode,1,-9|ZKBUDGET_"
      "001_2026,dbo,BG_CheckApproveForBGCtrl,@cCaliberKey1,1,-9|ZKBUDGET_001_2026,dbo,BG_"
      "CheckApproveForBGCtrl,@cCaliberCode1,1,-9|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@"
      "cCaliberKey2,1,-9|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@cCaliberCode2,1,-9|"
      "ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@cCaliberKey3,1,-9|ZKBUDGET_001_2026,dbo,BG_"
      "CheckApproveForBGCtrl,@cCaliberCode3,1,-9|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@"
      "iPeriodType,1,5|ZKBUDGET_001_2026,dbo,BG_CheckApproveForBGCtrl,@iPeriod,1,5",
      "call BG_CheckApproveForBGCtrl\trows iNotApproved:int|0",
      "SELECT cItemCode, fMoney FROM\trows cItemCode,fMoney:int|5101,1000",
      "select cPKID, cVoucherXml, iOverFlag from W7_OverVoucher\trows "
      "cPKID,cVoucherXml,iOverFlag:int|报销-1," +
          waiting + ",1",
  };
  const std::vector<std::string> check = test::CheckScript();
  script.insert(script.end(), check.begin(), check.end());
  return script;
}

// What an approval sends to SQL Server, over the stand-in driver (see
// tests/odbcstub): the approver's name and the remark reach the server as
// Unicode literals, the procedure's arguments are bound as wide text, and the
// decision and its postings commit in one transaction.
TEST(ApprovalOverSqlServerTest, StatementsAndParametersReachTheDriverAsUnicodeTSql) {
  const std::string waiting = WaitingClaimXml();
  test::OdbcStub stub(ApprovalScript(waiting));
  const std::string mapping = "STUB=\"odbc:" + stub.OdbcString() + "\"";
  setenv("CORVANE_DATA_SOURCES", mapping.c_str(), 1);
  auto control = std::make_shared<clsControl>();
  ASSERT_TRUE(control->Init(Variant(std::string(test::kStubAccount)))) << control->ShareString();
  control->InitOverBudget("张经理", "2026-02-28");
  const bool decided = control->DoOverAudit("报销-1",
                                            "<Opinions><Line><RowID>1</RowID><AuditOpinion>1</"
                                            "AuditOpinion><AuditRemark>同意，超支部分下月冲回"
                                            "</AuditRemark></Line></Opinions>",
                                            "NE");
  unsetenv("CORVANE_DATA_SOURCES");
  EXPECT_TRUE(decided) << control->ShareString();

  EXPECT_EQ(stub.Lines("exec "), std::vector<std::string>{}) << "no narrow call";
  const std::vector<std::string> statements = stub.Lines("execW ");
  bool storedRemark = false;
  for (const std::string& sql : statements) {
    EXPECT_EQ(ado::SqlServerLiterals::Written(sql), sql) << "a literal without N, or a date";
    storedRemark =
        storedRemark || (sql.rfind("update W7_OverVoucher set cVoucherXml = N'", 0) == 0 &&
                         sql.find("同意，超支部分下月冲回") != std::string::npos);
  }
  EXPECT_TRUE(storedRemark) << "the decided document goes back with the remark as Unicode";
  EXPECT_NE(std::find(statements.begin(), statements.end(), "COMMIT TRANSACTION"),
            statements.end());
  const std::vector<std::string> parameters = stub.Lines("param ");
  EXPECT_NE(std::find(parameters.begin(), parameters.end(), "5 WCHAR WVARCHAR 华东01"),
            parameters.end())
      << "the procedure gets the Chinese code as wide text";
  for (const std::string& parameter : parameters) {
    EXPECT_EQ(parameter.find(" CHAR "), std::string::npos) << parameter;
  }
}

}  // namespace
}  // namespace corvane
