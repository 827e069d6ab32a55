#pragma once

#include <string>
#include <vector>

namespace corvane::test {

// The set-based fact read's rows: the four targets of the rule's group for
// department 华东01, actuals of periods 1 and 2 and the budgets beside them.
inline std::string FactRows() {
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

// The account and budget databases of a claim's check as the stand-in SQL
// Server driver (tests/odbcstub) answers them, reached through the data
// source STUB: one control object, one rule over department codes, the item and
// the fact and budget rows of its target group. Any other read finds nothing.
inline std::vector<std::string> CheckScript() {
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

// The account connection string that reaches the stub as the data source STUB.
constexpr const char kStubAccount[] =
    "Provider=SQLOLEDB.1;User ID=sa;Password=;Initial Catalog=ZKDATA_001_2026;Data Source=STUB";

// The Chinese claim CheckScript answers for: one line of `amount` on item 5101,
// department 华东01.
inline std::string ClaimXml(const std::string& amount) {
  return "<Voucher><PKID>报销-1</PKID><VoucherCode>报001</VoucherCode><ControlObject>NE</"
         "ControlObject><VoucherDate>2026-02-10</VoucherDate><Summary>出差北京</Summary>"
         "<VoucherChilds><VoucherChild><RowID>1</RowID><ItemCode>5101</ItemCode>"
         "<CaliberKey1>Department</CaliberKey1><CaliberCode1>华东01</CaliberCode1><cdefine/>"
         "<FactValue>" +
         amount + "</FactValue></VoucherChild></VoucherChilds></Voucher>";
}

}  // namespace corvane::test
