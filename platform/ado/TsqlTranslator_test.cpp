#include "platform/ado/TsqlTranslator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

constexpr const char* kAccount = "zkdata_001_2024";

std::string Describe(const Variant& value) {
  if (value.IsNull()) return "Null";
  return std::string(TypeName(value.type())) + ":" + value.ToString();
}

// One line per step: a statement as SQLite text, "use db", "exec db|proc(args)"
// or "if no rows {step; step}".
std::string Describe(const std::vector<SqlStep>& steps, const char* separator = "\n") {
  std::string out;
  for (const SqlStep& step : steps) {
    if (!out.empty()) out += separator;
    switch (step.kind) {
      case SqlStep::Kind::Statement:
        out += step.sql;
        break;
      case SqlStep::Kind::Use:
        out += "use " + step.database;
        break;
      case SqlStep::Kind::Exec: {
        out += "exec " + step.database + "|" + step.procedure + "(";
        for (size_t i = 0; i < step.arguments.size(); ++i) {
          out += (i > 0 ? ", " : "") + Describe(step.arguments[i]);
        }
        out += ")";
        break;
      }
      case SqlStep::Kind::IfNoRows:
        out += "if no rows {" + Describe(step.body, "; ") + "}";
        break;
    }
  }
  return out;
}

struct Golden {
  const char* tsql;
  const char* sqlite;
};

void ExpectGolden(const std::vector<Golden>& cases, const std::string& database = kAccount) {
  TsqlTranslator translator;
  for (const Golden& c : cases) {
    try {
      EXPECT_EQ(Describe(translator.Translate(c.tsql, database)), c.sqlite) << c.tsql;
    } catch (const Error& e) {
      ADD_FAILURE() << c.tsql << "\n raised: " << e.description();
    }
  }
}

// Statements as the component builds them, with the budget database named
// "ZKBudget" or left empty, on the account connection.
TEST(TsqlTranslatorTest, TranslatesTheComponentsStatements) {
  ExpectGolden({
      {"select cConnString,cCtrlAccountID from BG_BudgetAccount",
       "select cConnString,cCtrlAccountID from zkdata_001_2024.BG_BudgetAccount"},
      {" select cAccountID,cConnString from ZKBudget.dbo.BG_CtrlAccount",
       "select cAccountID,cConnString from zkbudget.BG_CtrlAccount"},
      {"select cUser_name from zksystem.dbo.ka_user where cuser_id='o''brien'",
       "select cUser_name from zksystem.ka_user where cuser_id='o''brien'"},
      {"select iId from zksystem.dbo.ka_period where dbegin<='2024-3-5' and dend >='2024-3-5' "
       "and cAcc_Id = '001' AND iYear = 2024",
       "select iId from zksystem.ka_period where dbegin<='2024-03-05' and dend >='2024-03-05' "
       "and cAcc_Id = '001' AND iYear = 2024"},
      {"SELECT distinct ZKBudget..BG_CtrlObject.cSysId, ZKBudget..BG_CtrlObject_Res.cName "
       "cSysName, "
       "ZKBudget..BG_CtrlObject.iStyle , ZKBudget..BG_CtrlRuleObjectsDetail.cCtrlRuleID as "
       "bIsStart "
       " FROM ZKBudget..BG_CtrlObject INNER JOIN ZKBudget..BG_CtrlObject_Res ON  "
       "ZKBudget..BG_CtrlObject.cSysId = ZKBudget..BG_CtrlObject_Res.cSysId LEFT OUTER JOIN  "
       "ZKBudget..BG_CtrlRuleObjectsDetail ON ZKBudget..BG_CtrlObject.cSysId = "
       "ZKBudget..BG_CtrlRuleObjectsDetail.cSysId  WHERE (ZKBudget..BG_CtrlObject_Res.cLocalID = "
       "dbo.UDF_GetLocaleID()) and (ZKBudget..BG_CtrlRuleObjectsDetail.cAccountID = '001') "
       "ORDER BY ZKBudget..BG_CtrlObject.cSysId",
       "SELECT distinct zkbudget.BG_CtrlObject.cSysId, zkbudget.BG_CtrlObject_Res.cName cSysName, "
       "zkbudget.BG_CtrlObject.iStyle , zkbudget.BG_CtrlRuleObjectsDetail.cCtrlRuleID as bIsStart "
       " FROM zkbudget.BG_CtrlObject INNER JOIN zkbudget.BG_CtrlObject_Res ON  "
       "zkbudget.BG_CtrlObject.cSysId = zkbudget.BG_CtrlObject_Res.cSysId LEFT OUTER JOIN  "
       "zkbudget.BG_CtrlRuleObjectsDetail ON zkbudget.BG_CtrlObject.cSysId = "
       "zkbudget.BG_CtrlRuleObjectsDetail.cSysId  WHERE (zkbudget.BG_CtrlObject_Res.cLocalID = "
       "UDF_GetLocaleID()) and (zkbudget.BG_CtrlRuleObjectsDetail.cAccountID = '001') "
       "ORDER BY zkbudget.BG_CtrlObject.cSysId"},
      // An empty budget database name leaves "..": the current database.
      {"SELECT distinct ..BG_CtrlObject.cSysId FROM ..BG_CtrlObject INNER JOIN ..BG_CtrlObject_Res "
       "ON  ..BG_CtrlObject.cSysId = ..BG_CtrlObject_Res.cSysId",
       "SELECT distinct zkdata_001_2024.BG_CtrlObject.cSysId FROM zkdata_001_2024.BG_CtrlObject "
       "INNER JOIN zkdata_001_2024.BG_CtrlObject_Res ON  zkdata_001_2024.BG_CtrlObject.cSysId = "
       "zkdata_001_2024.BG_CtrlObject_Res.cSysId"},
      {"update ZKBudget..bg_CtrlObject set bIsStart=1 where cSysId='GL'",
       "update zkbudget.bg_CtrlObject set bIsStart=1 where cSysId='GL'"},
      {"select * from ..BG_CtrlVersion", "select * from zkdata_001_2024.BG_CtrlVersion"},
      {"update ..AccInformation set cValue='2' where cSysID='bm' and cID='03'",
       "update zkdata_001_2024.AccInformation set cValue='2' where cSysID='bm' and cID='03'"},
      {"SELECT cItemCode, fMoney FROM ZKBudget..BG_MoneyAuth WHERE (cUserCode ='u1' OR   cUserCode "
       "IN       (SELECT ZKSystem.dbo.KA_Group.cGroup_Id       FROM ZKSystem.dbo.KA_Group INNER "
       "JOIN           ZKSystem.dbo.KA_Role ON            ZKSystem.dbo.KA_Group.cGroup_Id = "
       "ZKSystem.dbo.KA_Role.cGroup_Id INNER               JOIN           ZKSystem.dbo.KA_User ON "
       "           ZKSystem.dbo.KA_Role.cUser_Id = ZKSystem.dbo.KA_User.cUser_Id       WHERE "
       "(ZKSystem.dbo.KA_User.cUser_Id = 'u1')))  order by bIsGroup",
       "SELECT cItemCode, fMoney FROM zkbudget.BG_MoneyAuth WHERE (cUserCode ='u1' OR   cUserCode "
       "IN       (SELECT zksystem.KA_Group.cGroup_Id       FROM zksystem.KA_Group INNER "
       "JOIN           zksystem.KA_Role ON            zksystem.KA_Group.cGroup_Id = "
       "zksystem.KA_Role.cGroup_Id INNER               JOIN           zksystem.KA_User ON "
       "           zksystem.KA_Role.cUser_Id = zksystem.KA_User.cUser_Id       WHERE "
       "(zksystem.KA_User.cUser_Id = 'u1')))  order by bIsGroup"},
      {"select * from .dbo.BG_CtrlContradistinguish_Detail where cID= (select cID from "
       ".dbo.BG_CtrlContradistinguish_Master where cAccountID='001' and "
       "cCtrlArchiveKey='Customer')",
       "select * from zkdata_001_2024.BG_CtrlContradistinguish_Detail where cID= (select cID from "
       "zkdata_001_2024.BG_CtrlContradistinguish_Master where cAccountID='001' and "
       "cCtrlArchiveKey='Customer')"},
      {"select cCusCode,cCusName,cCCCode from Customer where cCusCode='C001' and cCCCode='01'",
       "select cCusCode,cCusName,cCCCode from zkdata_001_2024.Customer where cCusCode='C001' and "
       "cCCCode='01'"},
      {"SELECT ZKBudget.dbo.BG_CtrlRulesMaster.cCtrlRuleName, ZKBudget.dbo.BG_Item.cItemName "
       "FROM ZKBudget.dbo.BG_CtrlRulesMaster INNER JOIN ZKBudget.dbo.BG_Item ON "
       "ZKBudget.dbo.BG_CtrlRulesMaster.cItemCode = ZKBudget.dbo.BG_Item.cItemCode and '0101' like "
       "ZKBudget.dbo.BG_CtrlRulesMaster.cItemCode + '%'INNER JOIN "
       "ZKBudget.dbo.BG_CtrlRuleObjectsDetail ON "
       "ZKBudget.dbo.BG_CtrlRulesMaster.cId=ZKBudget.dbo.BG_CtrlRuleObjectsDetail.cCtrlRuleID and "
       "ZKBudget.dbo.BG_CtrlRuleObjectsDetail.cSysID='GL' where "
       "ZKBudget.dbo.BG_CtrlRulesMaster.bStartCtrl=1 Order by "
       "ZKBudget.dbo.BG_CtrlRulesMaster.cItemCode ",
       "SELECT zkbudget.BG_CtrlRulesMaster.cCtrlRuleName, zkbudget.BG_Item.cItemName "
       "FROM zkbudget.BG_CtrlRulesMaster INNER JOIN zkbudget.BG_Item ON "
       "zkbudget.BG_CtrlRulesMaster.cItemCode = zkbudget.BG_Item.cItemCode and '0101' like "
       "zkbudget.BG_CtrlRulesMaster.cItemCode || '%'INNER JOIN "
       "zkbudget.BG_CtrlRuleObjectsDetail ON "
       "zkbudget.BG_CtrlRulesMaster.cId=zkbudget.BG_CtrlRuleObjectsDetail.cCtrlRuleID and "
       "zkbudget.BG_CtrlRuleObjectsDetail.cSysID='GL' where "
       "zkbudget.BG_CtrlRulesMaster.bStartCtrl=1 Order by "
       "zkbudget.BG_CtrlRulesMaster.cItemCode"},
      {"select cItemCode from ZKBudget..BG_SubjectContradistinguish_Master a where  "
       "citemcode=(select Top 1 cItemCode from  ZKBudget..BG_SubjectContradistinguish_Master b "
       "where a.cTargetGroup = b.cTargetGroup and '660201' like cSubjectCode+'%' order by "
       "citemCode desc)",
       "select cItemCode from zkbudget.BG_SubjectContradistinguish_Master a where  "
       "citemcode=(select cItemCode from  zkbudget.BG_SubjectContradistinguish_Master b "
       "where a.cTargetGroup = b.cTargetGroup and '660201' like cSubjectCode||'%' order by "
       "citemCode desc LIMIT 1)"},
      {"select ZKBudget..BG_CtrlRulesDetail.*, ZKBudget..BG_Target_res.cTargetName from "
       "ZKBudget..BG_CtrlRulesDetail inner join ZKBudget..BG_Target_res on "
       "ZKBudget..BG_Target_res.cTargetCode=ZKBudget..BG_CtrlRulesDetail.cTargetCode where "
       "cID=(select cID from ZKBudget..BG_CtrlRulesMaster where cItemCode='01' and cTargetGroup = "
       "'001') ORDER BY cSequenceNum",
       "select BG_CtrlRulesDetail.*, zkbudget.BG_Target_res.cTargetName from "
       "zkbudget.BG_CtrlRulesDetail inner join zkbudget.BG_Target_res on "
       "zkbudget.BG_Target_res.cTargetCode=zkbudget.BG_CtrlRulesDetail.cTargetCode where "
       "cID=(select cID from zkbudget.BG_CtrlRulesMaster where cItemCode='01' and cTargetGroup = "
       "'001') ORDER BY cSequenceNum"},
      {"select '01' as cItemCode, max(iPeriodType) as iPeriodType,'001' as cTargetGroup from "
       "ZKBudget..BG_FormItemTargetGroup where bInput=1 and cItemCode like '01%' and cTargetGroup "
       "= '001'",
       "select '01' as cItemCode, max(iPeriodType) as iPeriodType,'001' as cTargetGroup from "
       "zkbudget.BG_FormItemTargetGroup where bInput=1 and cItemCode like '01%' and cTargetGroup "
       "= '001'"},
      {"SELECT distinct cGroupName FROM ZKBudget.dbo.BG_TargetGroup_Res where cGroupCode ='001' "
       "and "
       "cLangID = ZKBudget.dbo.UDF_GetLocaleID()",
       "SELECT distinct cGroupName FROM zkbudget.BG_TargetGroup_Res where cGroupCode ='001' and "
       "cLangID = UDF_GetLocaleID()"},
      {"SELECT ZKBudget.dbo.BG_TargetGroup.iType FROM ZKBudget.dbo.BG_TargetGroup where cGroupCode "
       "='001'",
       "SELECT zkbudget.BG_TargetGroup.iType FROM zkbudget.BG_TargetGroup where cGroupCode ='001'"},
      {"select cValue from AccInformation where cSysID='AA' and cName='bCustClass'",
       "select cValue from zkdata_001_2024.AccInformation where cSysID='AA' and "
       "cName='bCustClass'"},
      {"select cDataSource from  ZKBudget..BG_CtrlAccount where cAccountID = '001'",
       "select cDataSource from  zkbudget.BG_CtrlAccount where cAccountID = '001'"},
      {"select distinct cUser_Id from ZKSystem..KA_Role where cGroup_Id = 'g1'",
       "select distinct cUser_Id from zksystem.KA_Role where cGroup_Id = 'g1'"},
      {"select * from  ZKBudget..BG_CtrlInfoPass where cItemCode = '01' and cAuditInfo <> ''",
       "select * from  zkbudget.BG_CtrlInfoPass where cItemCode = '01' and cAuditInfo <> ''"},
      {"select cName from ZKBudget.dbo.BG_Archive where cKey='Organ'",
       "select cName from zkbudget.BG_Archive where cKey='Organ'"},
      {"update Bg_CtrlRule set bStarted=0 where citemcode='01'",
       "update zkdata_001_2024.Bg_CtrlRule set bStarted=0 where citemcode='01'"},
      {"select cexch_name from ZKBudget..ForeignCurrency where iotherused=-1",
       "select cexch_name from zkbudget.ForeignCurrency where iotherused=-1"},
      {"select count(cUser_Id) as iCount from ( select distinct zksystem.dbo.KA_User.cUser_Id "
       "from zksystem.dbo.KA_User inner join zksystem.dbo.KA_HoldAuth on "
       "zksystem.dbo.KA_User.cUser_Id = zksystem.dbo.KA_HoldAuth.cUser_Id where "
       "zksystem.dbo.KA_HoldAuth.cAuth_Id = 'admin' Union select distinct "
       "zksystem.dbo.KA_User.cUser_Id from zksystem.dbo.KA_Role inner join zksystem.dbo.KA_User on "
       "zksystem.dbo.KA_Role.cUser_Id = zksystem.dbo.KA_User.cUser_Id ) as tt",
       "select count(cUser_Id) as iCount from ( select distinct zksystem.KA_User.cUser_Id "
       "from zksystem.KA_User inner join zksystem.KA_HoldAuth on "
       "zksystem.KA_User.cUser_Id = zksystem.KA_HoldAuth.cUser_Id where "
       "zksystem.KA_HoldAuth.cAuth_Id = 'admin' Union select distinct "
       "zksystem.KA_User.cUser_Id from zksystem.KA_Role inner join zksystem.KA_User on "
       "zksystem.KA_Role.cUser_Id = zksystem.KA_User.cUser_Id ) as tt"},
  });
}

// The reference texts: Chinese aliases, derived tables, unions, comma joins,
// `top 1` subqueries and functions inside arithmetic.
TEST(TsqlTranslatorTest, TranslatesTheReferenceTexts) {
  ExpectGolden({
      {"select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
       "BG_V_CtrlItem inner join ZKBudget..BG_CtrlRulesMaster BG_CtrlRulesMaster  on "
       "BG_CtrlRulesMaster.cItemCode = BG_V_CtrlItem.cItemCode and BG_CtrlRulesMaster.bStartCtrl=1 "
       "and BG_CtrlRulesMaster.cId Not In (select distinct cID from ZKBudget..BG_CtrlRulesMaster "
       "BGCtrlRulesMaster inner join ZKBudget..BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail  "
       "on BG_CtrlRulesMaster.cId = BG_CtrlRuleObjectsDetail.cCtrlRuleId and "
       "BG_CtrlRuleObjectsDetail.cSysId='GL')  where ( BG_V_CtrlItem.cItemCode like '%a''b%' or "
       "BG_V_CtrlItem.cItemName like '%a''b%' ) Order by BG_V_CtrlItem.cItemCode",
       "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
       "zkdata_001_2024.BG_V_CtrlItem inner join zkbudget.BG_CtrlRulesMaster BG_CtrlRulesMaster  "
       "on BG_CtrlRulesMaster.cItemCode = BG_V_CtrlItem.cItemCode and "
       "BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not In (select distinct cID "
       "from "
       "zkbudget.BG_CtrlRulesMaster BGCtrlRulesMaster inner join zkbudget.BG_CtrlRuleObjectsDetail "
       "BG_CtrlRuleObjectsDetail  on BG_CtrlRulesMaster.cId = BG_CtrlRuleObjectsDetail.cCtrlRuleId "
       "and BG_CtrlRuleObjectsDetail.cSysId='GL')  where ( BG_V_CtrlItem.cItemCode like '%a''b%' "
       "or BG_V_CtrlItem.cItemName like '%a''b%' ) Order by BG_V_CtrlItem.cItemCode"},
      {"select distinct a.cItemCode 编码, a.cItemName 名称 \r\nFrom\r\n(\r\nselect distinct "
       "item.cItemCode, item.cItemName, bShow\r\nFrom\r\n    (select distinct BG_Item.cItemCode, "
       "BG_Item.cItemName \r\n    from ZKBudget..BG_CtrlRulesMaster BG_CtrlRulesMaster inner join "
       "ZKBudget..BG_Item BG_Item on\r\n        BG_CtrlRulesMaster.cItemCode = BG_Item.cItemCode  "
       "inner join\r\n        (\r\n        select distinct a.cFormCode,a.cOrganCode,c.cItemCode\r\n"
       "        from ZKBudget..BG_FormOrgan a ,\r\n                (select distinct "
       "b.cFormCode,d.cItemCode\r\n                 from ZKBudget..bg_Form b, "
       "ZKBudget..BG_FormItemTarget d\r\n                 where (b.iFormType = 0 or b.iFormType = "
       "4) and b.cFormCode = d.cFormCode\r\n                ) c\r\n        where a.cFormCode = "
       "c.cFormCode and cOrganCode =  (select top 1 b.cBudgetArchiveCode from "
       "ZKBudget..BG_CtrlContradistinguish_Detail b inner join "
       "ZKBudget..BG_CtrlContradistinguish_Master a on a.cID = b.cID and a.cAccountID = '001' "
       "where (a.cCtrlArchiveKey = 'EntityUnit' or a.cCtrlArchiveKey = 'Department') and "
       "cBudgetArchiveKey = 'Organ' and b.cCtrlArchiveCode = '0101') \r\n        ) tmp on "
       "tmp.cItemCode like BG_CtrlRulesMaster.cItemCode + '%'\r\n    ) item left join "
       "ZKBudget..BG_FormOrganItem BG_FormOrganItem on BG_FormOrganItem.cItemCode like "
       "item.cItemCode + '%'\r\n) a Where (bShow = 1 Or bShow Is Null)  Order by a.cItemCode",
       "select distinct a.cItemCode 编码, a.cItemName 名称 \r\nFrom\r\n(\r\nselect distinct "
       "item.cItemCode, item.cItemName, bShow\r\nFrom\r\n    (select distinct BG_Item.cItemCode, "
       "BG_Item.cItemName \r\n    from zkbudget.BG_CtrlRulesMaster BG_CtrlRulesMaster inner join "
       "zkbudget.BG_Item BG_Item on\r\n        BG_CtrlRulesMaster.cItemCode = BG_Item.cItemCode  "
       "inner join\r\n        (\r\n        select distinct a.cFormCode,a.cOrganCode,c.cItemCode\r\n"
       "        from zkbudget.BG_FormOrgan a ,\r\n                (select distinct "
       "b.cFormCode,d.cItemCode\r\n                 from zkbudget.bg_Form b, "
       "zkbudget.BG_FormItemTarget d\r\n                 where (b.iFormType = 0 or b.iFormType = "
       "4) and b.cFormCode = d.cFormCode\r\n                ) c\r\n        where a.cFormCode = "
       "c.cFormCode and cOrganCode =  (select b.cBudgetArchiveCode from "
       "zkbudget.BG_CtrlContradistinguish_Detail b inner join "
       "zkbudget.BG_CtrlContradistinguish_Master a on a.cID = b.cID and a.cAccountID = '001' "
       "where (a.cCtrlArchiveKey = 'EntityUnit' or a.cCtrlArchiveKey = 'Department') and "
       "cBudgetArchiveKey = 'Organ' and b.cCtrlArchiveCode = '0101' LIMIT 1) \r\n        ) tmp on "
       "tmp.cItemCode like BG_CtrlRulesMaster.cItemCode || '%'\r\n    ) item left join "
       "zkbudget.BG_FormOrganItem BG_FormOrganItem on BG_FormOrganItem.cItemCode like "
       "item.cItemCode || '%'\r\n) a Where (bShow = 1 Or bShow Is Null)  Order by a.cItemCode"},
      {"select * from (SELECT DISTINCT item.cItemCode 编码, item.cItemName 名称  FROM "
       "dbo.BG_V_CtrlItem INNER JOIN  ZKBudget.dbo.BG_Item item ON dbo.BG_V_CtrlItem.cItemCode  "
       "LIKE item.cItemCode + '%' and dbo.BG_V_CtrlItem.cItemCode<>item.cItemCode ) Itemtree "
       "order by 编码",
       "select * from (SELECT DISTINCT item.cItemCode 编码, item.cItemName 名称  FROM "
       "zkdata_001_2024.BG_V_CtrlItem INNER JOIN  zkbudget.BG_Item item ON "
       "zkdata_001_2024.BG_V_CtrlItem.cItemCode  LIKE item.cItemCode || '%' and "
       "zkdata_001_2024.BG_V_CtrlItem.cItemCode<>item.cItemCode ) Itemtree order by 编码"},
      {"select r1.cOrganCode as 编码,r1.cOrganName as 名称 from (select distinct "
       "a.cOrganCode,a.cOrganName from ZKBudget.dbo.BG_Organ a,ZKBudget.dbo.BG_CtrlFactDatas b "
       "where b.cItemCode = '01' and ((b.cCaliberKey1 = 'Organ' and a.cOrganCode = "
       "b.cCaliberCode1) or (b.cCaliberKey2 = 'Organ' and a.cOrganCode = b.cCaliberCode2))) r1   "
       "Order by cOrganCode",
       "select r1.cOrganCode as 编码,r1.cOrganName as 名称 from (select distinct "
       "a.cOrganCode,a.cOrganName from zkbudget.BG_Organ a,zkbudget.BG_CtrlFactDatas b "
       "where b.cItemCode = '01' and ((b.cCaliberKey1 = 'Organ' and a.cOrganCode = "
       "b.cCaliberCode1) or (b.cCaliberKey2 = 'Organ' and a.cOrganCode = b.cCaliberCode2))) r1   "
       "Order by cOrganCode"},
      {"select distinct r1.cCode as 编码,r1.cItemName as 名称 from  (select b.cCode,c.cItemName "
       "from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as 'cCode' from "
       "ZKBudget..BG_CtrlFactDatas a where cItemCode = '01' and cCaliberKey1 ='Dept' union select "
       "a.cCaliberKey2 as 'cKey',a.cCaliberCode2 as 'cCode' from ZKBudget..BG_CtrlFactDatas a "
       "where cItemCode = '01' and cCaliberKey2 ='Dept' ) b,ZKBudget..BG_ArchiveData c where "
       "(b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = '') or (c.cKey in (select "
       "cSortKey from ZKBudget..bg_archive where cKey = b.cKey) and b.cCode = c.cItemCode) Union "
       "select b.cCode,c.cItemName from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as "
       "'cCode' from ZKBudget..BG_CtrlFactDatas a where (cItemCode = '01' and cCaliberKey1 "
       "='Dept') and (charindex('''',cCaliberCode1,1) > 0) ) b,ZKBudget..BG_ArchiveData c where "
       "b.cKey = c.cKey and (substring(b.cCode,(charindex('''',b.cCode,1)+1),"
       "(charindex('''',b.cCode,(charindex('''',b.cCode,1)+1)) - "
       "(charindex('''',b.cCode,1)+1)))) = c.cItemCode) r1  Order by cCode",
       "select distinct r1.cCode as 编码,r1.cItemName as 名称 from  (select b.cCode,c.cItemName "
       "from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as 'cCode' from "
       "zkbudget.BG_CtrlFactDatas a where cItemCode = '01' and cCaliberKey1 ='Dept' union select "
       "a.cCaliberKey2 as 'cKey',a.cCaliberCode2 as 'cCode' from zkbudget.BG_CtrlFactDatas a "
       "where cItemCode = '01' and cCaliberKey2 ='Dept' ) b,zkbudget.BG_ArchiveData c where "
       "(b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = '') or (c.cKey in (select "
       "cSortKey from zkbudget.bg_archive where cKey = b.cKey) and b.cCode = c.cItemCode) Union "
       "select b.cCode,c.cItemName from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as "
       "'cCode' from zkbudget.BG_CtrlFactDatas a where (cItemCode = '01' and cCaliberKey1 "
       "='Dept') and (charindex('''',cCaliberCode1,1) > 0) ) b,zkbudget.BG_ArchiveData c where "
       "b.cKey = c.cKey and (substring(b.cCode,(charindex('''',b.cCode,1)+1),"
       "(charindex('''',b.cCode,(charindex('''',b.cCode,1)+1)) - "
       "(charindex('''',b.cCode,1)+1)))) = c.cItemCode) r1  Order by cCode"},
  });
}

// Batches: statements joined by nothing, by line breaks or by semicolons; use,
// exec and IF @@RowCount=0 Begin ... End.
TEST(TsqlTranslatorTest, SplitsBatchesIntoSteps) {
  ExpectGolden({
      // The fact write-back: one update per line, each after a line break.
      {"\r\nupdate ZKBudget..bg_ctrlfactdatas set  fPeriod1=1.5, fPeriod2=0 where cItemCode='01' "
       "and cTargetCode='01200001'\r\nupdate ZKBudget..bg_ctrlfactdatas set  fPeriod1=1E+20 where "
       "cItemCode='02'",
       "update zkbudget.bg_ctrlfactdatas set  fPeriod1=1.5, fPeriod2=0 where cItemCode='01' "
       "and cTargetCode='01200001'\n"
       "update zkbudget.bg_ctrlfactdatas set  fPeriod1=1E+20 where cItemCode='02'"},
      // The opening-value batch: the direction digit runs into IF, End follows ")".
      {"update ZKBudget..BG_SubjectContradistinguish_Detail  set fBeginValue=12.5 where "
       "cSubjectCode='6602' and cAccountID='001' and iDirection=1IF @@RowCount=0 Begin Insert "
       "Into ZKBudget..BG_SubjectContradistinguish_Detail([cAccountID], [cTargetGroup], "
       "[iDirection],[fBeginValue]) Values('001','001',1,10)End ",
       "update zkbudget.BG_SubjectContradistinguish_Detail  set fBeginValue=12.5 where "
       "cSubjectCode='6602' and cAccountID='001' and iDirection=1\n"
       "if no rows {Insert Into zkbudget.BG_SubjectContradistinguish_Detail(\"cAccountID\", "
       "\"cTargetGroup\", \"iDirection\",\"fBeginValue\") Values('001','001',1,10)}"},
      {"update t set a=1 if @@ROWCOUNT = 0 BEGIN insert into t (a) values (case when 1=1 then 2 "
       "else 3 end) select 1 END select 2",
       "update zkdata_001_2024.t set a=1\n"
       "if no rows {insert into zkdata_001_2024.t (a) values (case when 1=1 then 2 else 3 end); "
       "select 1}\n"
       "select 2"},
      {"DELETE FROM BG_CtrlAuditInfo WHERE cPKID='p1'; INSERT INTO "
       "BG_CtrlAuditInfo(cAccountID,cAuditInfoXml)  Values('001','<a b=''1''/> ')",
       "DELETE FROM zkdata_001_2024.BG_CtrlAuditInfo WHERE cPKID='p1'\n"
       "INSERT INTO zkdata_001_2024.BG_CtrlAuditInfo(cAccountID,cAuditInfoXml)  "
       "Values('001','<a b=''1''/> ')"},
      {"delete from t where a=1 insert into t (a) select a from u where b in (select b from v) "
       "select * from t union all select * from u",
       "delete from zkdata_001_2024.t where a=1\n"
       "insert into zkdata_001_2024.t (a) select a from zkdata_001_2024.u where b in (select b "
       "from zkdata_001_2024.v)\n"
       "select * from zkdata_001_2024.t union all select * from zkdata_001_2024.u"},
      {"insert into t values (1) select * from t",
       "insert into zkdata_001_2024.t values (1)\n"
       "select * from zkdata_001_2024.t"},
      // use switches the database of the statements after it.
      {"select * from t use ZKBudget select * from t use [ZKDATA_001_2024]; select * from t",
       "select * from zkdata_001_2024.t\nuse zkbudget\nselect * from zkbudget.t\n"
       "use zkdata_001_2024\nselect * from zkdata_001_2024.t"},
      {"exec ZKBudget..BG_GetYSKZSJS2 '01','001','Organ','0''1','','','',''",
       "exec zkbudget|BG_GetYSKZSJS2(String:01, String:001, String:Organ, String:0'1, String:, "
       "String:, String:, String:)"},
      {"EXECUTE ..BG_GetCtrlFactDatas 'a'", "exec |BG_GetCtrlFactDatas(String:a)"},
      {"exec zkbudget.dbo.p 2, -3, 2.5, 3000000000, NULL, N'2024/1/2'",
       "exec zkbudget|p(Long:2, Long:-3, Double:2.5, Double:3000000000, Null, String:2024-01-02)"},
      {"exec dbo.p select 1", "exec |p()\nselect 1"},
      {"exec p 'a'; exec p2", "exec |p(String:a)\nexec |p2()"},
      {"use zkbudget exec p", "use zkbudget\nexec |p()"},
      // A with and the select after its tables are one statement; a table hint's with is no
      // statement of its own.
      {"with a (x) as (select 1 union all select x + 1 from a where x < 3), b as (select x "
       "from a) select * from b, t where t.y = b.x select 1; with c as (select 2) select * from c",
       "with a (x) as (select 1 union all select x + 1 from a where x < 3), b as (select x "
       "from a) select * from b, zkdata_001_2024.t where t.y = b.x\nselect 1\n"
       "with c as (select 2) select * from c"},
      {"select * from t with (nolock) select 1",
       "select * from zkdata_001_2024.t\nselect 1"},
      {";;", ""},
  });
}

// Names, Top, concatenation, functions, literals and comments.
TEST(TsqlTranslatorTest, TranslatesTheGeneralForms) {
  ExpectGolden({
      // Names in every table position; aliases and columns stay as written.
      {"select x.a, y.b from t x, u y left join v on v.c = x.a, w",
       "select x.a, y.b from zkdata_001_2024.t x, zkdata_001_2024.u y left join "
       "zkdata_001_2024.v on v.c = x.a, zkdata_001_2024.w"},
      {"select a, b from t where c in (1, 2) group by a, b order by a, b",
       "select a, b from zkdata_001_2024.t where c in (1, 2) group by a, b order by a, b"},
      {"select * from (select a from t) as d, u",
       "select * from (select a from "
       "zkdata_001_2024.t) as d, zkdata_001_2024.u"},
      {"select [my col], [t].[a]]b] from [my table]",
       "select \"my col\", \"t\".\"a]b\" from zkdata_001_2024.\"my table\""},
      {"select * from [ZK Budget]..t", "select * from \"zk budget\".t"},
      {"select * from dbo.t where exists (select 1 from zksystem..u where u.a = t.a)",
       "select * from zkdata_001_2024.t where exists (select 1 from zksystem.u where u.a = t.a)"},
      {"delete t where a = 1", "delete zkdata_001_2024.t where a = 1"},
      {"insert t (a) values (1)", "insert zkdata_001_2024.t (a) values (1)"},
      // Top in the statement, in subqueries, with distinct and parentheses.
      {"select top 5 * from t order by a", "select * from zkdata_001_2024.t order by a LIMIT 5"},
      {"select distinct TOP (2) a from t", "select distinct a from zkdata_001_2024.t LIMIT 2"},
      {"select a from t where b = (select top 1 b from u where c = (select top 3 c from v))",
       "select a from zkdata_001_2024.t where b = (select b from zkdata_001_2024.u where c = "
       "(select c from zkdata_001_2024.v LIMIT 3) LIMIT 1)"},
      {"select (select top 1 a from t) union select b from u",
       "select (select a from zkdata_001_2024.t LIMIT 1) union select b from zkdata_001_2024.u"},
      // + becomes || where an operand of its chain is text, and only there.
      {"select 'a' + b, b + 'a', a + b + 'c' + d, a + b, a + 1, (a + 1) + b",
       "select 'a' || b, b || 'a', a || b || 'c' || d, a + b, a + 1, (a + 1) + b"},
      {"select (a + 'x') + b, f(a + 'x', b + 1) + 2, N'x' + a",
       "select (a || 'x') || b, f(a || 'x', b + 1) + 2, 'x' || a"},
      {"select case when a = 1 then 'x' + b else c end + 'y' from t",
       "select case when a = 1 then 'x' || b else c end || 'y' from zkdata_001_2024.t"},
      {"select a from t where b like c + '%' and d = -1 + e",
       "select a from zkdata_001_2024.t where b like c || '%' and d = -1 + e"},
      // Functions: SQLite spellings; functions are global.
      {"select isnull(a, ''), len(b), getdate(), ISNULL(c,0), charindex('x', d)",
       "select ifnull(a, ''), length(b), datetime('now','localtime'), ifnull(c,0), "
       "charindex('x', d)"},
      {"select dbo.f(1), zkbudget.dbo.UDF_GetLocaleID(), ..g()",
       "select f(1), UDF_GetLocaleID(), g()"},
      // Date texts are zero-padded; other texts stay as they are.
      {"select * from t where d >= '2026/3/5 8:05' and d < '2026-12-31 00:00:00' and e = "
       "'2026-3-5 23:59:59'",
       "select * from zkdata_001_2024.t where d >= '2026-03-05 08:05:00' and d < '2026-12-31' "
       "and e = '2026-03-05 23:59:59'"},
      {"select '2026-13-1', '2026-2-30', '20260305', ' 2026-3-5', '2026-3-5 ', 'x2026-3-5', "
       "'2026-3-5x', '26-3-5', '2026.3.5'",
       "select '2026-13-1', '2026-2-30', '20260305', ' 2026-3-5', '2026-3-5 ', 'x2026-3-5', "
       "'2026-3-5x', '26-3-5', '2026.3.5'"},
      // The server's locking hints go; any other with stays.
      {"select a from t with (updlock, holdlock) left join u x WITH (NOLOCK) on x.a = t.a",
       "select a from zkdata_001_2024.t left join zkdata_001_2024.u x on x.a = t.a"},
      {"with c as (select a from t with (updlock)) select a from c",
       "with c as (select a from zkdata_001_2024.t) select a from c"},
      {"select a from t with (index(i))", "select a from zkdata_001_2024.t with (index(i))"},
      // Comments go; a comment's text is never read as SQL.
      {"select a -- b from u\nfrom t /* where x */", "select a  \nfrom zkdata_001_2024.t"},
  });
}

TEST(TsqlTranslatorTest, QualifiesWithTheCurrentDatabaseGiven) {
  ExpectGolden({{"select * from t", "select * from zkbudget.t"},
                {"select ..t.a from ..t", "select zkbudget.t.a from zkbudget.t"}},
               "ZKBudget");
  // Without a current database names stay unqualified.
  ExpectGolden({{"select ..t.a from ..t, u", "select t.a from t, u"}}, "");
}

TEST(TsqlTranslatorTest, RefusesWhatItCannotTranslate) {
  struct Case {
    const char* tsql;
    const char* message;  // part of the error text
  };
  const Case cases[] = {
      {"select 'abc", "Unterminated string (statement: \"'abc\")"},
      {"select [abc", "Unterminated quoted name"},
      {"select (1", "unbalanced parentheses (statement: \"select ( 1\")"},
      {"select 1)", "unbalanced parentheses"},
      {"declare @x int", "unsupported statement (statement: \"declare @x int\")"},
      {"set nocount on", "unsupported statement"},
      {"update t set a=1 declare @x int", "unsupported statement (statement: \"declare @x int\")"},
      {"update t set a=1 IF @@RowCount>0 Begin select 1 End", "only IF @@RowCount=0"},
      {"IF @@RowCount=0 select 1", "only IF @@RowCount=0"},
      {"IF @@RowCount=0 Begin select 1", "Begin without End"},
      {"exec p @x", "exec arguments must be literals"},
      {"exec p a", "exec arguments must be literals"},
      {"exec p 'a' 'b'", "exec arguments must be literals"},
      {"exec 'p'", "exec needs a procedure name"},
      {"exec a.b.c.d", "unexpected procedure name"},
      {"use", "use needs a database name"},
      {"use a.b", "use needs a database name"},
      {"use a b", "unexpected text after use"},
      {"select top 1 a from t union select b from u", "Top in a union"},
      {"select a from t union select top 1 b from u", "Top in a union"},
      {"select top x a from t", "Top needs a whole number"},
      {"select top 10 percent a from t", "Top with percent or ties"},
      {"select 'a' + b * 2", "text concatenation mixed with arithmetic"},
      {"select * from s.t", "table name with an unknown schema"},
      {"select * from srv.db.dbo.t", "table name with an unknown schema"},
      {"select db.dbo.t.c.d from t", "unexpected column name"},
      {"with a select 1", "with needs name as (query)"},
      {"with a as select 1", "with needs name as (query)"},
      {"with a as (select 1), select * from a", "with needs name as (query)"},
  };
  TsqlTranslator translator;
  for (const Case& c : cases) {
    try {
      translator.Translate(c.tsql, kAccount);
      ADD_FAILURE() << c.tsql << " was translated";
    } catch (const Error& e) {
      EXPECT_NE(e.description().find(c.message), std::string::npos)
          << c.tsql << "\n raised: " << e.description();
    }
  }
}

// Runs batches through a connection to a server laid out from schema/: the
// account database ZKDATA_001_2026, the budget database ZKDATA_900_2026 and
// ZKSystem; over each database driver.
class TranslatedBatchTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  void SetUp() override {
    server_.Exec(server_.BudgetDatabase(), R"(
      INSERT INTO BG_Item (cItemCode, cItemName) VALUES ('01','费用'),('0101','差旅费'),
        ('010101','国内差旅');
      INSERT INTO BG_CtrlRulesMaster (cId, cItemCode, cTargetGroup, bStartCtrl) VALUES
        ('R1','01','001',1),('R2','0101','001',1),('R3','010101','001',1),('R4','0101','002',0);
      INSERT INTO BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId) VALUES ('R1','GL'),('R2','NE');
      INSERT INTO BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode) VALUES ('R1','1','01200001');
      INSERT INTO BG_Target_res (cTargetCode, cTargetName) VALUES ('01200001','金额');
      INSERT INTO BG_SubjectContradistinguish_Master (cItemCode, cSubjectCode, cTargetGroup)
        VALUES ('01','6602','001'),('0101','660201','001'),('02','6603','001');
      INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1) VALUES
        ('01','01200001','Dept','01'),('02','01200001','Dept','X''0102''');
      INSERT INTO BG_ArchiveData (cKey, cItemCode, cItemName, cSortCode) VALUES
        ('Dept','01','总部',''),('Dept','0102','财务部','S');
      INSERT INTO BG_MoneyAuth (cItemCode, fMoney, cUserCode, bIsGroup) VALUES
        ('01',100,'u1',0),('02',200,'g1',1),('03',300,'g2',1);
    )");
    server_.Exec(server_.SystemDatabase(), R"(
      INSERT INTO KA_User (cUser_Id, cUser_Name) VALUES ('u1','Ann'),('u2','Bob');
      INSERT INTO KA_Group (cGroup_Id) VALUES ('g1'),('g2');
      INSERT INTO KA_Role (cGroup_Id, cUser_Id) VALUES ('g1','u1'),('g1','u2');
      INSERT INTO KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) VALUES ('g1','admin','001',2026);
      INSERT INTO KA_period (cAcc_Id, iYear, iId, dbegin, dend) VALUES
        ('001',2026,3,'2026-03-01','2026-03-31'),('001',2026,4,'2026-04-01','2026-04-30');
    )");
    server_.Exec(server_.AccountDatabase(), R"(
      INSERT INTO Bg_CtrlRule (cItemCode, cItemName, bStarted) VALUES ('0101','差旅费',1),
        ('010101','国内差旅',1);
    )");
    connection_->Open(server_.AccountConnectionString());
  }

  // The rows of the batch's result: columns joined by "|", rows by ";".
  std::string Run(const std::string& tsql) {
    std::shared_ptr<Recordset> result = connection_->Execute(tsql);
    std::string rows;
    if (result->State() != adStateOpen) return rows;
    for (; !result->Eof(); result->MoveNext()) {
      if (!rows.empty()) rows += ";";
      for (int32_t i = 0; i < result->Fields().Count(); ++i) {
        if (i > 0) rows += "|";
        rows += result->Fields().Item(i).Value().ToString();
      }
    }
    return rows;
  }

  test::TestServer server_;
  test::DriverRoute route_{GetParam(), server_.Folder()};
  std::shared_ptr<Connection> connection_ = std::make_shared<Connection>();
};

INSTANTIATE_TEST_SUITE_P(Drivers, TranslatedBatchTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

TEST_P(TranslatedBatchTest, QueriesReturnWhatTheServerWould) {
  struct Case {
    const char* tsql;
    const char* rows;
  };
  const Case cases[] = {
      // Rules of the item and of every leading code, not of longer codes.
      {"SELECT ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cId, ZKDATA_900_2026.dbo.BG_Item.cItemName "
       "FROM "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster INNER JOIN ZKDATA_900_2026.dbo.BG_Item ON "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cItemCode = ZKDATA_900_2026.dbo.BG_Item.cItemCode "
       "and '0101' like "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cItemCode + '%' where "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.bStartCtrl=1  Order by "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cItemCode ",
       "R1|费用;R2|差旅费"},
      {"SELECT ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cId FROM "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster INNER JOIN "
       "ZKDATA_900_2026.dbo.BG_CtrlRuleObjectsDetail ON "
       "ZKDATA_900_2026.dbo.BG_CtrlRulesMaster.cId=ZKDATA_900_2026.dbo.BG_CtrlRuleObjectsDetail."
       "cCtrlRuleID and "
       "ZKDATA_900_2026.dbo.BG_CtrlRuleObjectsDetail.cSysID='NE'",
       "R2"},
      // The greatest item among the subject mappings that lead the code.
      {"select cItemCode from ZKDATA_900_2026..BG_SubjectContradistinguish_Master a where  "
       "citemcode=(select Top 1 cItemCode from  "
       "ZKDATA_900_2026..BG_SubjectContradistinguish_Master b "
       "where a.cTargetGroup = b.cTargetGroup and '66020101' like cSubjectCode+'%' order by "
       "citemCode desc)",
       "0101"},
      // `t.*` of a table in another database.
      {"select ZKDATA_900_2026..BG_Target_res.*, ZKDATA_900_2026..BG_CtrlRulesDetail.cSequenceNum "
       "from ZKDATA_900_2026..BG_CtrlRulesDetail inner join ZKDATA_900_2026..BG_Target_res on "
       "ZKDATA_900_2026..BG_Target_res.cTargetCode=ZKDATA_900_2026..BG_CtrlRulesDetail.cTargetCode "
       "where cID=(select cID from ZKDATA_900_2026..BG_CtrlRulesMaster where cItemCode='01' and "
       "cTargetGroup = '001') ORDER BY cSequenceNum",
       "01200001|金额|1"},
      {"SELECT cItemCode, fMoney FROM ZKDATA_900_2026..BG_MoneyAuth WHERE (cUserCode ='u1' OR "
       "cUserCode IN (SELECT ZKSystem.dbo.KA_Group.cGroup_Id FROM ZKSystem.dbo.KA_Group INNER JOIN "
       "ZKSystem.dbo.KA_Role ON ZKSystem.dbo.KA_Group.cGroup_Id = ZKSystem.dbo.KA_Role.cGroup_Id "
       "INNER JOIN ZKSystem.dbo.KA_User ON ZKSystem.dbo.KA_Role.cUser_Id = "
       "ZKSystem.dbo.KA_User.cUser_Id WHERE (ZKSystem.dbo.KA_User.cUser_Id = 'u1'))) order by "
       "bIsGroup",
       "01|100;02|200"},
      // Date texts as the caller writes them find the stored periods.
      {"select iId from zksystem.dbo.ka_period where dbegin<='2026-3-31' and dend >='2026-3-31' "
       "and cAcc_Id = '001' AND iYear = 2026",
       "3"},
      {"select count(cUser_Id) as iCount from ( select distinct zksystem.dbo.KA_User.cUser_Id "
       "from zksystem.dbo.KA_User inner join zksystem.dbo.KA_HoldAuth on "
       "zksystem.dbo.KA_User.cUser_Id = zksystem.dbo.KA_HoldAuth.cUser_Id where "
       "zksystem.dbo.KA_HoldAuth.cAuth_Id = 'admin' and zksystem.dbo.KA_User.cUser_Id = 'u2' "
       "Union select distinct zksystem.dbo.KA_User.cUser_Id from zksystem.dbo.KA_Role inner join "
       "zksystem.dbo.KA_User on zksystem.dbo.KA_Role.cUser_Id = zksystem.dbo.KA_User.cUser_Id "
       "inner join zksystem.dbo.KA_Group on zksystem.dbo.KA_Role.cGroup_Id = "
       "zksystem.dbo.KA_Group.cGroup_Id inner join zksystem.dbo.KA_HoldAuth on "
       "zksystem.dbo.KA_Group.cGroup_Id = zksystem.dbo.KA_HoldAuth.cUser_Id where "
       "zksystem.dbo.KA_HoldAuth.cAuth_Id = 'admin' and zksystem.dbo.KA_User.cUser_Id = 'u2' ) "
       "as tt",
       "1"},
      {"select * from (SELECT DISTINCT item.cItemCode 编码, item.cItemName 名称  FROM "
       "dbo.BG_V_CtrlItem INNER JOIN  ZKDATA_900_2026.dbo.BG_Item item ON "
       "dbo.BG_V_CtrlItem.cItemCode  "
       "LIKE item.cItemCode + '%' and dbo.BG_V_CtrlItem.cItemCode<>item.cItemCode ) Itemtree "
       "order by 编码",
       "01|费用;0101|差旅费"},
      // Codes as stored, and class-qualified codes named by the text between
      // their apostrophes.
      {"select distinct r1.cCode as 编码,r1.cItemName as 名称 from  (select b.cCode,c.cItemName "
       "from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 as 'cCode' from "
       "ZKDATA_900_2026..BG_CtrlFactDatas a where cCaliberKey1 ='Dept' ) "
       "b,ZKDATA_900_2026..BG_ArchiveData c "
       "where (b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = '') or (c.cKey in "
       "(select cSortKey from ZKDATA_900_2026..bg_archive where cKey = b.cKey) and b.cCode = "
       "c.cItemCode) "
       "Union select b.cCode,c.cItemName from ( select a.cCaliberKey1 as 'cKey',a.cCaliberCode1 "
       "as 'cCode' from ZKDATA_900_2026..BG_CtrlFactDatas a where (cCaliberKey1 ='Dept') and "
       "(charindex('''',cCaliberCode1,1) > 0) ) b,ZKDATA_900_2026..BG_ArchiveData c where b.cKey = "
       "c.cKey and (substring(b.cCode,(charindex('''',b.cCode,1)+1),"
       "(charindex('''',b.cCode,(charindex('''',b.cCode,1)+1)) - "
       "(charindex('''',b.cCode,1)+1)))) = c.cItemCode) r1  Order by cCode",
       "01|总部;X'0102'|财务部"},
      // After use, unqualified names are the budget database's.
      {"use ZKDATA_900_2026 select cItemName from BG_Item where cItemCode='01' use "
       "ZKDATA_001_2026",
       "费用"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.tsql), c.rows) << c.tsql;
  }
}

// A class-qualified code is cut after its first apostrophe up to the next one;
// an apostrophe put at its end first makes the cut work for a code that has
// no closing one, where the server refuses the negative length otherwise.
TEST_P(TranslatedBatchTest, ClassQualifiedCodesAreCutAtTheirApostrophes) {
  server_.Exec(server_.BudgetDatabase(),
               "INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1) "
               "VALUES ('03','01200001','Dept','Y''0102')");
  auto cut = [](const std::string& secondSearchIn) {
    return "select b.cCode, c.cItemName from (select cCaliberCode1 as 'cCode' from "
           "ZKDATA_900_2026..BG_CtrlFactDatas where charindex('''',cCaliberCode1,1) > 0) b, "
           "ZKDATA_900_2026..BG_ArchiveData c where c.cKey = 'Dept' and "
           "(substring(b.cCode,(charindex('''',b.cCode,1)+1),(charindex(''''," +
           secondSearchIn +
           ",(charindex('''',b.cCode,1)+1)) - (charindex('''',b.cCode,1)+1)))) = c.cItemCode "
           "order by b.cCode";
  };
  EXPECT_EQ(Run(cut("b.cCode+''''")), "X'0102'|财务部;Y'0102|财务部");
  EXPECT_THROW(Run(cut("b.cCode")), Error);
}

// The opening-value batch inserts the row the first time (with the old
// value) and updates it afterwards.
TEST_P(TranslatedBatchTest, UpdateOrInsertBatchWritesOneRow) {
  const std::string batch =
      "update ZKDATA_900_2026..BG_SubjectContradistinguish_Detail  set fBeginValue=12.5 where "
      "cSubjectCode='6602' and cAccountID='A' and cTargetGroup='001' and iDirection=1IF "
      "@@RowCount=0 Begin Insert Into "
      "ZKDATA_900_2026..BG_SubjectContradistinguish_Detail([cAccountID], "
      "[cTargetGroup], [cSubjectCode], [iDirection],[fBeginValue]) "
      "Values('A','001','6602',1,10)End ";
  const std::string read =
      "select cSubjectCode, iDirection, fBeginValue from "
      "ZKDATA_900_2026..BG_SubjectContradistinguish_Detail";
  Run(batch);
  EXPECT_EQ(Run(read), "6602|1|10");
  Run(batch);
  EXPECT_EQ(Run(read), "6602|1|12.5");
}

TEST_P(TranslatedBatchTest, WriteBackBatchRunsEveryStatement) {
  Run("\r\nupdate ZKDATA_900_2026..bg_ctrlfactdatas set  fPeriod1=1.5, fPeriod2=2 where "
      "cItemCode='01' "
      "and cTargetCode='01200001'\r\nupdate ZKDATA_900_2026..bg_ctrlfactdatas set  fPeriod1=1E+20 "
      "where "
      "cItemCode='02' and cTargetCode='01200001'");
  EXPECT_EQ(
      Run("select cItemCode, fPeriod1, fPeriod2 from ZKDATA_900_2026..bg_ctrlfactdatas order by "
          "cItemCode"),
      "01|1.5|2;02|1E+20|0");
}

}  // namespace
}  // namespace corvane::ado
