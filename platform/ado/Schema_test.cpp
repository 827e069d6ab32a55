// The suite's databases as schema/ lays them out: the objects and columns the component's
// statements name, the budget database's procedures and views, and the test server that
// every database test starts from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SqlText.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Parameter.h"
#include "platform/ado/Recordset.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

enum class Db { Account, Budget, System };

std::string NameOf(const TestServer& server, Db db) {
  switch (db) {
    case Db::Account:
      return server.AccountDatabase();
    case Db::Budget:
      return server.BudgetDatabase();
    case Db::System:
      return server.SystemDatabase();
  }
  return "";
}

// The @names of a procedure's "@name type, @name type" declaration, in order.
std::vector<std::string> ParameterNames(const std::string& declaration) {
  std::vector<std::string> names;
  size_t at = declaration.find('@');
  while (at != std::string::npos) {
    const size_t end = declaration.find(' ', at);
    names.push_back(declaration.substr(at, end - at));
    at = declaration.find('@', end);
  }
  return names;
}

TEST(SchemaTest, EveryObjectCarriesTheColumnsTheComponentNames) {
  struct Case {
    Db db;
    const char* object;
    const char* columns;
  };
  const std::vector<Case> cases = {
      {Db::Account, "corvane_procedures", "cName, cParameters, bHasReturnValue, cBody"},
      {Db::Account, "BG_BudgetAccount", "cConnString, cCtrlAccountID, cDataSource"},
      {Db::Account, "AccInformation", "cSysID, cID, cName, cValue"},
      {Db::Account, "Bg_CtrlRule", "cItemCode, bStarted"},
      {Db::Account, "BG_V_CtrlItem", "cItemCode, cItemName"},
      {Db::Account, "fitem", "citem_class, cItem_name, ctable"},
      {Db::Account, "Customer", "cCusCode, cCusName, cCCCode"},
      {Db::Account, "Vendor", "cVenCode, cVenName, cVCCode"},
      {Db::Account, "Department", "cDepCode, cDepName"},
      {Db::Account, "Company", "cComCode, cComName"},
      {Db::Account, "Person", "cPersonCode, cPersonName, cDepCode"},
      {Db::Account, "Inventory", "cInvCode, cInvName, cInvCCode"},
      {Db::Account, "CustomerClass", "cCCCode, cCCName"},
      {Db::Account, "VendorClass", "cVCCode, cVCName"},
      {Db::Account, "DistrictClass", "cDCCode, cDCName"},
      {Db::Account, "InventoryClass", "cInvCCode, cInvCName"},
      {Db::Account, "PurchaseType", "cPTCode, cPTName"},
      {Db::Account, "Rd_Style", "cRdCode, cRdName"},
      {Db::Account, "SaleType", "cSTCode, cSTName"},
      {Db::Account, "Warehouse", "cWhCode, cWhName"},
      {Db::Account, "ExpenseItem", "cExpCode, cExpName"},
      {Db::System, "corvane_procedures", "cName, cParameters, bHasReturnValue, cBody"},
      {Db::System, "KA_User", "cUser_Id, cUser_Name, cUserHand, cUserEmail"},
      {Db::System, "KA_Group", "cGroup_Id"},
      {Db::System, "KA_Role", "cGroup_Id, cUser_Id"},
      {Db::System, "KA_HoldAuth", "cUser_Id, cAuth_Id, cAcc_Id, iYear"},
      {Db::System, "KA_period", "iId, dbegin, dend, cAcc_Id, iYear"},
      {Db::Budget, "corvane_procedures", "cName, cParameters, bHasReturnValue, cBody"},
      {Db::Budget, "BG_CtrlAccount", "cAccountID, cConnString, cDataSource"},
      {Db::Budget, "AccInformation", "cSysID, cID, cValue"},
      {Db::Budget, "BG_CtrlVersion", "cVersionCode"},
      {Db::Budget, "bg_item", "cItemCode, cItemName, cForeignCurrency"},
      {Db::Budget, "BG_MoneyAuth", "cItemCode, fMoney, cUserCode, bIsGroup"},
      {Db::Budget, "BG_CtrlObject", "cSysId, iStyle, bIsStart"},
      {Db::Budget, "BG_CtrlObject_Res", "cSysId, cName, cLocalID"},
      {Db::Budget, "BG_CtrlRuleObjectsDetail", "cSysId, cAccountID, cCtrlRuleID"},
      {Db::Budget, "BG_CtrlContradistinguish_Master",
       "cID, cAccountID, cCtrlArchiveKey, cBudgetArchiveKey"},
      {Db::Budget, "BG_CtrlContradistinguish_Detail", "cID, cCtrlArchiveCode, cBudgetArchiveCode"},
      {Db::Budget, "BG_CtrlRulesMaster",
       "cId, cItemCode, cCtrlRuleName, cTargetGroup, iAverageFunction, cCaliberKey1, "
       "cCaliberKey2, cCaliberKey3, bStartCtrl, tStamp"},
      {Db::Budget, "BG_CtrlRulesDetail",
       "cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, cCtrlSign, fCtrlPoint, iCtrlMode, "
       "cCaliberGroupCode, cOverMessage, iCtrlBase, cOverColor, cNote"},
      {Db::Budget, "BG_Target_res", "cTargetCode, cTargetName"},
      {Db::Budget, "BG_TargetGroup", "cGroupCode, iType"},
      {Db::Budget, "BG_TargetGroup_Res", "cGroupCode, cGroupName, cLangID"},
      {Db::Budget, "BG_SubjectContradistinguish_Master",
       "cItemCode, cAccountID, cTargetGroup, cSubjectCode, iCtrlDirection, cCalcOperator, "
       "iCtrlDataType, cCaliberType1, cCaliberType2, cCaliberType3, cCaliberCode1, "
       "cCaliberCode2, cCaliberCode3, fBeginMoney, fBeginNumber"},
      {Db::Budget, "BG_SubjectContradistinguish_Detail",
       "cAccountID, cTargetGroup, cSubjectCode, cCaliberType1, cCaliberCode1, cCaliberType2, "
       "cCaliberCode2, cCaliberType3, cCaliberCode3, iDirection, fBeginValue"},
      {Db::Budget, "bg_ctrlfactdatas",
       "cItemCode, cTargetCode, cCaliberKey1, cCaliberKey2, cCaliberKey3, cCaliberCode1, "
       "cCaliberCode2, cCaliberCode3, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, "
       "fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12"},
      {Db::Budget, "BG_FormItemTargetGroup", "cItemCode, cTargetGroup, iPeriodType, bInput"},
      {Db::Budget, "BG_CtrlAuditInfo", "cAccountID, cSysId, cPKID, cAuditInfoXml"},
      {Db::Budget, "BG_CtrlInfoPass",
       "cItemCode, cTargetCode, cOrganCode, bGroup, cUserID, bEmail, bNote, bPortal, "
       "cWaitAuditInfo, cAuditInfo"},
      {Db::Budget, "BG_V_CaliberDatas", "cKey, cItemCode, cItemName"},
      {Db::Budget, "BG_Archive", "cKey, cName, cSortKey"},
      {Db::Budget, "BG_ArchiveData", "cKey, cItemCode, cItemName, cSortCode"},
      {Db::Budget, "BG_Organ", "cOrganCode, cOrganName"},
      {Db::Budget, "bg_Form", "cFormCode, iFormType, cCaliberKey1, cCaliberKey2, cCaliberKey3"},
      {Db::Budget, "BG_FormItemTarget", "cFormCode, cItemCode"},
      {Db::Budget, "BG_FormOrgan", "cFormCode, cOrganCode"},
      {Db::Budget, "BG_FormOrganItem", "cItemCode, cOrganCode, bShow"},
      {Db::Budget, "ForeignCurrency", "cexch_name, iotherused"},
  };
  TestServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_NO_THROW(server.Exec(NameOf(server, c.db), std::string("SELECT ") + c.columns +
                                                          " FROM " + c.object + " WHERE 0"));
  }
}

// Statements of the component that name columns without their table must find each column
// in exactly one table. Written here as the driver runs them: budget tables through the
// attached budget database "budget", system tables through "sys".
TEST(SchemaTest, StatementsWithUnqualifiedColumnsResolveOnTheSchema) {
  struct Case {
    const char* name;
    Db db;
    const char* sql;
  };
  const std::vector<Case> cases = {
      {"controlled items, exact filter", Db::Account,
       "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
       "BG_V_CtrlItem inner join budget.BG_CtrlRulesMaster BG_CtrlRulesMaster  on "
       "BG_CtrlRulesMaster.cItemCode = BG_V_CtrlItem.cItemCode and "
       "BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not In (select distinct cID "
       "from budget.BG_CtrlRulesMaster BGCtrlRulesMaster inner join "
       "budget.BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail  on BG_CtrlRulesMaster.cId = "
       "BG_CtrlRuleObjectsDetail.cCtrlRuleId and BG_CtrlRuleObjectsDetail.cSysId='GL')  where "
       "( BG_V_CtrlItem.cItemCode='01' or BG_V_CtrlItem.cItemName='01' ) Order by "
       "BG_V_CtrlItem.cItemCode"},
      {"controlled items of a department's organ", Db::Account,
       "select distinct a.cItemCode 编码, a.cItemName 名称 From ( select distinct item.cItemCode, "
       "item.cItemName, bShow From (select distinct BG_Item.cItemCode, BG_Item.cItemName from "
       "budget.BG_CtrlRulesMaster BG_CtrlRulesMaster inner join budget.BG_Item BG_Item on "
       "BG_CtrlRulesMaster.cItemCode = BG_Item.cItemCode inner join ( select distinct "
       "a.cFormCode,a.cOrganCode,c.cItemCode from budget.BG_FormOrgan a , (select distinct "
       "b.cFormCode,d.cItemCode from budget.bg_Form b, budget.BG_FormItemTarget d where "
       "(b.iFormType = 0 or b.iFormType = 4) and b.cFormCode = d.cFormCode and (b.cCaliberKey1 "
       "= 'Organ' or b.cCaliberKey2 = 'Organ' or b.cCaliberKey3 = 'Organ') ) c where "
       "a.cFormCode = c.cFormCode and cOrganCode = (select b.cBudgetArchiveCode from "
       "budget.BG_CtrlContradistinguish_Detail b inner join "
       "budget.BG_CtrlContradistinguish_Master a on a.cID = b.cID and a.cAccountID = 'A' where "
       "(a.cCtrlArchiveKey = 'EntityUnit' or a.cCtrlArchiveKey = 'Department') and "
       "cBudgetArchiveKey = 'Organ' and b.cCtrlArchiveCode = '01' limit 1) ) tmp on "
       "tmp.cItemCode like BG_CtrlRulesMaster.cItemCode || '%' and (cCaliberKey1 = 'Organ' or "
       "cCaliberKey2 = 'Organ' or cCaliberKey3 = 'Organ') ) item left join "
       "budget.BG_FormOrganItem BG_FormOrganItem on BG_FormOrganItem.cItemCode like "
       "item.cItemCode || '%' and cOrganCode = '01' ) a inner join budget.BG_CtrlRulesMaster "
       "BG_CtrlRulesMaster on BG_CtrlRulesMaster.cItemCode = a.cItemCode and "
       "BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not In (select distinct cID "
       "from budget.BG_CtrlRulesMaster BG_CtrlRulesMaster inner join "
       "budget.BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail on BG_CtrlRulesMaster.cId = "
       "BG_CtrlRuleObjectsDetail.cCtrlRuleId and BG_CtrlRuleObjectsDetail.cSysId='GL') Where "
       "(bShow = 1 Or bShow Is Null) Order by a.cItemCode"},
      {"control parameters of a rule", Db::Budget,
       "select BG_CtrlRulesDetail.*, BG_Target_res.cTargetName from BG_CtrlRulesDetail inner "
       "join BG_Target_res on BG_Target_res.cTargetCode=BG_CtrlRulesDetail.cTargetCode where "
       "cID=(select cID from BG_CtrlRulesMaster where cItemCode='01' and cTargetGroup = '001') "
       "ORDER BY cSequenceNum"},
      {"caliber codes with archive names", Db::Budget,
       "select distinct r1.cCode as 编码,r1.cItemName as 名称 from  (select b.cCode,c.cItemName "
       "from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as 'cCode' from "
       "BG_CtrlFactDatas a where cItemCode = '01' and cCaliberKey1 ='Customer' ) "
       "b,BG_ArchiveData c where (b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = "
       "'') or (c.cKey in (select cSortKey from bg_archive where cKey = b.cKey) and b.cCode = "
       "c.cItemCode)) r1 Order by cCode"},
      {"subject code to item", Db::Budget,
       "select cItemCode from BG_SubjectContradistinguish_Master a where  citemcode=(select "
       "cItemCode from  BG_SubjectContradistinguish_Master b where a.cTargetGroup = "
       "b.cTargetGroup and '6601' like cSubjectCode||'%' order by citemCode desc limit 1)"},
      {"money authority of a user and the user's roles", Db::Account,
       "SELECT cItemCode, fMoney FROM budget.BG_MoneyAuth WHERE (cUserCode ='u1' OR cUserCode "
       "IN (SELECT sys.KA_Group.cGroup_Id FROM sys.KA_Group INNER JOIN sys.KA_Role ON "
       "sys.KA_Group.cGroup_Id = sys.KA_Role.cGroup_Id INNER JOIN sys.KA_User ON "
       "sys.KA_Role.cUser_Id = sys.KA_User.cUser_Id WHERE (sys.KA_User.cUser_Id = 'u1')))  "
       "order by bIsGroup"},
  };
  TestServer server;
  const std::string attach = "ATTACH DATABASE '" + server.DatabasePath(server.BudgetDatabase()) +
                             "' AS budget; ATTACH DATABASE '" +
                             server.DatabasePath(server.SystemDatabase()) + "' AS sys; ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sql = c.sql;
    if (c.db == Db::Account) sql = attach + sql;
    EXPECT_NO_THROW(server.Exec(NameOf(server, c.db), sql));
  }
}

TEST(SchemaTest, BudgetProceduresTakeTheirArgumentsInCallOrder) {
  struct Case {
    const char* procedure;
    const char* parameterNames;
    int hasReturnValue;
  };
  const char* kFactArguments =
      "@cItemCode @cTargetGroup @cCaliberKey1 @cCaliberCode1 @cCaliberKey2 @cCaliberCode2 "
      "@cCaliberKey3 @cCaliberCode3";
  const std::vector<Case> cases = {
      {"BG_GetCtrlFactDatas", kFactArguments, 0},
      {"BG_GetYSKZSJS2", kFactArguments, 0},
      {"BG_CheckApproveForBGCtrl",
       "@cItemCode @cTargetCode @cCaliberKey1 @cCaliberCode1 @cCaliberKey2 @cCaliberCode2 "
       "@cCaliberKey3 @cCaliberCode3 @iPeriodType @iPeriod",
       1},
  };
  TestServer server;
  const std::string budget = server.BudgetDatabase();
  EXPECT_EQ(server.Scalar(budget, "SELECT count(*) FROM corvane_procedures"),
            Variant(static_cast<int32_t>(cases.size())));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    const std::string where =
        " FROM corvane_procedures WHERE cName = " + SqlText::Quote(c.procedure);
    std::string names;
    for (const std::string& name :
         ParameterNames(server.Scalar(budget, "SELECT cParameters" + where).ToString())) {
      names += (names.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(names, c.parameterNames);
    EXPECT_EQ(server.Scalar(budget, "SELECT bHasReturnValue" + where), Variant(c.hasReturnValue));
  }
}

// The budget database's procedures as the component calls them through the account
// connection: the fact-data lookups as "exec <budget>..<procedure> '<argument>',...", the
// approval test as a stored-procedure command after a "use" of the budget database; over
// each database driver.
class BudgetProcedureTest : public ::testing::TestWithParam<Driver> {
 protected:
  using Row = std::map<std::string, Variant>;

  BudgetProcedureTest() : account_(std::make_shared<ado::Connection>()) {
    account_->Open(server_.AccountConnectionString());
  }

  void Exec(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  std::vector<Row> ExecFactProcedure(const std::string& procedure,
                                     const std::vector<std::string>& arguments) {
    std::string sql = "exec " + server_.BudgetDatabase() + ".." + procedure + " ";
    for (size_t i = 0; i < arguments.size(); ++i)
      sql += (i ? "," : "") + SqlText::Quote(arguments[i]);
    ado::Recordset recordset;
    recordset.Open(sql, account_);
    std::vector<Row> rows;
    for (; !recordset.Eof(); recordset.MoveNext()) {
      Row row;
      for (int32_t i = 0; i < recordset.Fields().Count(); ++i) {
        row[recordset.Fields().Item(i).Name()] = recordset.Fields().Item(i).Value();
      }
      rows.push_back(row);
    }
    return rows;
  }

  Variant CheckApprove(const std::vector<Variant>& arguments) {
    account_->Execute("use " + server_.BudgetDatabase());
    ado::Command command;
    command.ActiveConnection(account_);
    command.CommandType(ado::adCmdStoredProc);
    command.CommandText("BG_CheckApproveForBGCtrl");
    for (size_t i = 0; i < arguments.size(); ++i) {
      command.Parameters().Item(static_cast<int32_t>(i) + 1).Value(arguments[i]);
    }
    command.Execute();
    account_->Execute("use " + server_.AccountDatabase());
    return command.Parameters().Item(0).Value();
  }

  // Each fact row as its target code followed by its non-empty caliber pairs, "key:code".
  static std::vector<std::string> FactLabels(const std::vector<Row>& rows) {
    std::vector<std::string> labels;
    for (const Row& row : rows) {
      std::string label = row.at("cTargetCode").ToString();
      for (const char* n : {"1", "2", "3"}) {
        const Variant& key = row.at(std::string("cCaliberKey") + n);
        const Variant& code = row.at(std::string("cCaliberCode") + n);
        if (key.IsNull()) {
          label += " NULL";
        } else if (!key.ToString().empty()) {
          label += " " + key.ToString() + ":" + (code.IsNull() ? "NULL" : code.ToString());
        }
      }
      labels.push_back(label);
    }
    return labels;
  }

  TestServer server_;
  DriverRoute route_{GetParam(), server_.Folder()};
  std::shared_ptr<ado::Connection> account_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, BudgetProcedureTest, ::testing::ValuesIn(kDrivers), DriverName);

TEST_P(BudgetProcedureTest, CtrlFactDatasAreTheRecordsWhoseCalibersCoverTheCall) {
  Exec(
      "INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
      "cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3) VALUES "
      "('0101', '12211001', '', '', '', '', '', ''),"
      "('0101', '12211001', 'Department', '01', '', '', '', ''),"
      "('0101', '12211001', 'Department', '0101', '', '', '', ''),"
      "('0101', '12111001', 'Department', '0101', '', '', '', ''),"
      "('0101', '12211001', 'Department', '010101', '', '', '', ''),"
      "('0101', '12211001', 'Department', '02', '', '', '', ''),"
      "('0101', '12211001', 'Department', '0101', 'Customer', '', '', ''),"
      "('0101', '12211001', 'Customer', 'C01', '', '', '', ''),"
      "('0101', '12211001', 'Department', '0101', '', '', NULL, NULL),"
      "('0101', '12211002', 'Department', '0101', '', '', '', ''),"
      "('01', '12211001', 'Department', '0101', '', '', '', ''),"
      "('0101', '12311001', NULL, NULL, '', '', '', ''),"
      "('0101', '12411001', 'department', NULL, '', '', '', ''),"
      "('0101', '12511001', '', 'X', '', '', '', ''),"
      "('0101', '12611001', 'Department', 'd01', '', '', '', ''),"
      "('0101', '12711001', 'Department', '0', 'Customer', 'C02', '', '')");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"one caliber: the record, its ancestors and the records without calibers",
       {"0101", "001", "Department", "0101", "", "", "", ""},
       {"12211001", "12211001 Department:01", "12211001 Department:0101",
        "12111001 Department:0101", "12211001 Department:0101 NULL", "12311001 NULL",
        "12411001 department:NULL", "12511001"}},
      {"keys and codes compare without letter case",
       {"0101", "001", "DEPARTMENT", "D0101", "", "", "", ""},
       {"12211001", "12311001 NULL", "12411001 department:NULL", "12511001",
        "12611001 Department:d01"}},
      {"two calibers: also records keyed by either, an empty code accepting any",
       {"0101", "001", "Department", "0101", "Customer", "C01", "", ""},
       {"12211001", "12211001 Department:01", "12211001 Department:0101",
        "12111001 Department:0101", "12211001 Department:0101 NULL",
        "12211001 Department:0101 Customer:", "12211001 Customer:C01", "12311001 NULL",
        "12411001 department:NULL", "12511001"}},
      {"pairs in another order cover the same records",
       {"0101", "001", "Customer", "C01", "Department", "0101", "", ""},
       {"12211001", "12211001 Department:01", "12211001 Department:0101",
        "12111001 Department:0101", "12211001 Department:0101 NULL",
        "12211001 Department:0101 Customer:", "12211001 Customer:C01", "12311001 NULL",
        "12411001 department:NULL", "12511001"}},
      {"a code above a record's code is not covered by it",
       {"0101", "001", "Department", "01", "", "", "", ""},
       {"12211001", "12211001 Department:01", "12311001 NULL", "12411001 department:NULL",
        "12511001"}},
      {"no calibers: only records without calibers",
       {"0101", "001", "", "", "", "", "", ""},
       {"12211001", "12311001 NULL", "12511001"}},
      {"the item is compared whole",
       {"01", "001", "Department", "0101", "", "", "", ""},
       {"12211001 Department:0101"}},
      {"the target group is the last three characters of the target code",
       {"0101", "002", "Department", "0101", "", "", "", ""},
       {"12211002 Department:0101"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(FactLabels(ExecFactProcedure("BG_GetCtrlFactDatas", c.arguments)),
                UnorderedElementsAreArray(c.expected));
  }
}

TEST_P(BudgetProcedureTest, YskzsjsRowsCarryTheBudgetOfTheirBudgetTarget) {
  Exec(
      "INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
      "cPeriod, fPeriod1, fPeriod4) VALUES "
      "('0101', '12111001', 'Department', '0101', '1', 100, 0),"
      "('0101', '12211001', 'Department', '0101', '1', 13, 17),"
      "('0101', '12311001', 'Department', '0101', '1', 0, 0),"
      "('0101', '12411001', 'Department', '0101', '1', 0, 0),"
      "('0101', '12211001', 'Department', '01', '1', 5, 5);"
      "INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
      "iPeriodType, fPeriod1, fPeriod4, fPeriod7, fPeriod10, bApproved) VALUES "
      "('0101', '11211001', 'Department', '0101', 1, 30, 60, 90, 120, 0),"
      "('0101', '11111001', 'Department', '0101', 0, 500, 0, 0, 0, 1),"
      "('0101', '12311001', 'Department', '0101', 2, 7, 0, 0, 0, 1),"
      "('0101', '11211001', 'Department', '01', 2, 999, 0, 0, 0, 1)");

  const std::vector<Row> rows =
      ExecFactProcedure("BG_GetYSKZSJS2", {"0101", "001", "Department", "0101", "", "", "", ""});

  ASSERT_THAT(FactLabels(rows),
              ElementsAre("12111001 Department:0101", "12211001 Department:0101",
                          "12311001 Department:0101", "12411001 Department:0101"));
  EXPECT_EQ(rows[1].at("cPeriod"), Variant("1"));
  EXPECT_EQ(rows[1].at("fPeriod1"), Variant(13.0));
  EXPECT_EQ(rows[1].at("fPeriod4"), Variant(17.0));
  EXPECT_EQ(rows[1].at("designPeriod"), Variant("1"));
  EXPECT_EQ(rows[1].at("Expr1"), Variant(30.0));
  EXPECT_EQ(rows[1].at("Expr2"), Variant(0.0));
  EXPECT_EQ(rows[1].at("Expr4"), Variant(60.0));
  EXPECT_EQ(rows[1].at("Expr10"), Variant(120.0));
  EXPECT_EQ(rows[0].at("designPeriod"), Variant("0"));
  EXPECT_EQ(rows[0].at("Expr1"), Variant(500.0));
  // A budget row under an actual target code is no budget; a target without budget gives
  // Null for the design layout and the periods.
  EXPECT_TRUE(rows[2].at("designPeriod").IsNull());
  EXPECT_TRUE(rows[2].at("Expr1").IsNull());
  EXPECT_TRUE(rows[3].at("Expr12").IsNull());

  EXPECT_TRUE(
      ExecFactProcedure("BG_GetYSKZSJS2", {"0101", "001", "Department", "0102", "", "", "", ""})
          .empty());
}

TEST_P(BudgetProcedureTest, CheckApproveCountsUnapprovedBudgetCoveringTheCalibers) {
  Exec(
      "INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
      "bApproved) VALUES "
      "('0101', '11211001', 'Department', '01', 0),"
      "('0101', '11211001', 'Department', '0101', 1),"
      "('0101', '11211001', 'Department', '03', 1),"
      "('0101', '11211001', 'Customer', 'C01', 0),"
      "('0101', '11211002', 'Department', '0101', 0),"
      "('01', '11211001', '', '', 0)");
  struct Case {
    const char* name;
    std::vector<Variant> arguments;
    int32_t expected;
  };
  const int16_t kMonthly = 0;
  const int16_t kMarch = 3;
  const std::vector<Case> cases = {
      {"an unapproved budget above the department",
       {"0101", "11211001", "Department", "0101", "", "", "", "", kMonthly, kMarch},
       1},
      {"approved budget only",
       {"0101", "11211001", "Department", "03", "", "", "", "", kMonthly, kMarch},
       0},
      {"every unapproved record covering one of the calibers",
       {"0101", "11211001", "Department", "0101", "Customer", "C01", "", "", kMonthly, kMarch},
       2},
      {"another target",
       {"0101", "11211002", "Department", "0101", "", "", "", "", kMonthly, kMarch},
       1},
      {"a record without calibers covers every call",
       {"01", "11211001", "Department", "0101", "", "", "", "", kMonthly, kMarch},
       1},
      {"no budget at all", {"0102", "11211001", "", "", "", "", "", "", kMonthly, kMarch}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckApprove(c.arguments), Variant(c.expected));
  }
}

TEST(SchemaTest, CaliberDatasNameEveryCaliberValue) {
  TestServer server;
  const std::string budget = server.BudgetDatabase();
  server.Exec(budget,
              "INSERT INTO BG_Archive (cKey, cName, cSortKey) VALUES "
              "('Customer', '客户', 'CustomerSort'), ('CustomerSort', '客户分类', ''),"
              "('Department', '部门', '');"
              "INSERT INTO BG_ArchiveData (cKey, cItemCode, cItemName, cSortCode) VALUES "
              "('Department', '01', '总部', ''), ('CustomerSort', '01', '批发', ''),"
              "('Customer', 'C01', '甲公司', '01');"
              "INSERT INTO BG_Organ (cOrganCode, cOrganName) VALUES ('0001', '总公司')");
  struct Case {
    const char* key;
    const char* code;
    Variant name;
  };
  const std::vector<Case> cases = {
      {"Department", "01", "总部"},    {"department", "01", "总部"},
      {"Customer", "C01", "甲公司"},   {"Customer", "01'C01", "甲公司"},
      {"Customer", "01", "批发"},      {"CustomerSort", "01", "批发"},
      {"Organ", "0001", "总公司"},     {"organ", "0001", "总公司"},
      {"Department", "02", Variant()}, {"Organ", "01", Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(server.Scalar(budget, "SELECT cItemName FROM BG_V_CaliberDatas WHERE cKey = " +
                                        SqlText::Quote(c.key) +
                                        " AND cItemCode = " + SqlText::Quote(c.code)),
              c.name);
  }
}

TEST(SchemaTest, CtrlItemsAreTheStartedItemsOfTheAccount) {
  TestServer server;
  const std::string account = server.AccountDatabase();
  server.Exec(account,
              "INSERT INTO Bg_CtrlRule (cItemCode, cItemName, bStarted) VALUES "
              "('01', '办公费', 1), ('02', '差旅费', 0), ('03', '会议费', 1)");

  EXPECT_EQ(server.Scalar(account,
                          "SELECT group_concat(cItemCode || '=' || cItemName, ',') FROM "
                          "(SELECT * FROM BG_V_CtrlItem ORDER BY cItemCode)"),
            Variant("01=办公费,03=会议费"));
}

TEST(TestServerTest, LaysOutTheThreeDatabasesAndTheBudgetLink) {
  TestServer server;
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::is_regular_file(fs::path(server.Folder()) / "zkdata_001_2026.db"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(server.Folder()) / "zkdata_900_2026.db"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(server.Folder()) / "zksystem.db"));

  const std::string account = server.AccountDatabase();
  EXPECT_EQ(server.Scalar(account, "SELECT count(*) FROM BG_BudgetAccount"), Variant(1));
  const std::string link =
      server.Scalar(account, "SELECT cConnString FROM BG_BudgetAccount").ToString();
  EXPECT_THAT(link, HasSubstr("server=" + server.Folder() + ";"));
  EXPECT_THAT(link, HasSubstr("database=ZKDATA_900_2026;"));
  EXPECT_THAT(link, HasSubstr("password="));
  EXPECT_EQ(server.Scalar(account, "SELECT cCtrlAccountID FROM BG_BudgetAccount"),
            Variant(server.CtrlAccountId()));

  const std::string budget = server.BudgetDatabase();
  EXPECT_THAT(server
                  .Scalar(budget, "SELECT cConnString FROM BG_CtrlAccount WHERE cAccountID = '" +
                                      server.CtrlAccountId() + "'")
                  .ToString(),
              HasSubstr("database=ZKDATA_001_2026;"));
  EXPECT_EQ(server.AccountConnectionString(),
            "Provider=SQLOLEDB.1;Persist Security Info=True;"
            "Initial Catalog=ZKDATA_001_2026;Data Source=" +
                server.Folder() + ";");
}

TEST(TestServerTest, AddAccountLinksAnotherAccountDatabase) {
  TestServer server;
  server.AddAccount("ZKDATA_002_2026", "{C0A1B2C3-0002-0000-0000-000000000002}");

  EXPECT_EQ(server.Scalar("ZKDATA_002_2026", "SELECT cCtrlAccountID FROM BG_BudgetAccount"),
            Variant("{C0A1B2C3-0002-0000-0000-000000000002}"));
  EXPECT_EQ(server.Scalar(server.BudgetDatabase(), "SELECT count(*) FROM BG_CtrlAccount"),
            Variant(2));
  EXPECT_THROW(server.AddAccount("ZKDATA_002_2026", "{other}"), std::exception);
}

TEST(TestServerTest, ServersAreSeparateAndRemovedWithTheirObject) {
  std::string folder;
  {
    TestServer first;
    TestServer second;
    folder = first.Folder();
    EXPECT_NE(first.Folder(), second.Folder());
    first.Exec(first.BudgetDatabase(), "INSERT INTO BG_Item (cItemCode) VALUES ('01')");
    EXPECT_EQ(second.Scalar(second.BudgetDatabase(), "SELECT count(*) FROM BG_Item"), Variant(0));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(TestServerTest, ExecAndScalarReportSqliteErrorsAndUnknownDatabases) {
  TestServer server;
  try {
    server.Exec(server.BudgetDatabase(), "SELECT * FROM Nowhere");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("no such table: Nowhere"));
  }
  EXPECT_THROW(server.Scalar(server.BudgetDatabase(), "SELEC 1"), std::runtime_error);
  EXPECT_THROW(server.Exec("ZKDATA_404_2026", "SELECT 1"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(server.DatabasePath("ZKDATA_404_2026")));
}

TEST(TestServerTest, ScalarGivesTheFirstValueTyped) {
  TestServer server;
  struct Case {
    const char* sql;
    Variant expected;
  };
  const std::vector<Case> cases = {
      {"SELECT 'a', 'b'", "a"},        {"SELECT 42", Variant(42)},
      {"SELECT 2.5", Variant(2.5)},    {"SELECT NULL", Variant::Null()},
      {"SELECT 1 WHERE 0", Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(server.Scalar(server.SystemDatabase(), c.sql), c.expected);
  }
}

}  // namespace
}  // namespace corvane::test
