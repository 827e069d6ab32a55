#include "query/ReferenceSql.h"

#include <utility>
#include <vector>

#include "platform/SqlText.h"
#include "platform/Text.h"

namespace corvane {

namespace {

// The code of a class-qualified caliber code: the text after its first
// apostrophe up to the next one or the end ("01'C2'" and "01'C2" give "C2").
// The apostrophe appended before the second search keeps the length from
// going negative, which the server refuses, for a code with one apostrophe.
constexpr const char* kQualifiedCode =
    "(substring(b.cCode,(charindex('''',b.cCode,1)+1),(charindex('''',b.cCode+'''',(charindex("
    "'''',b.cCode,1)+1)) - (charindex('''',b.cCode,1)+1))))";

// "column like '%q%'": the search text matches literally, whatever "%", "_"
// or "[" it holds (a doubled apostrophe typed in the box is one apostrophe).
std::string Contains(const std::string& column, const std::string& sQuery) {
  return column + " like '%" + SqlText::EscapeLike(text::Replace(sQuery, "''", "'")) + "%'" +
         SqlText::kLikeEscape;
}

// "code ='q' or name = 'q'" or the like form, as the archive lists write it.
std::string CodeOrName(const std::string& code, const std::string& name,
                       ReferenceSql::Filter filter, const std::string& sQuery) {
  if (filter == ReferenceSql::Filter::Exact) {
    const std::string q = ReferenceSql::NormalizeQuery(sQuery);
    return code + " ='" + q + "' or " + name + " = '" + q + "'";
  }
  return Contains(code, sQuery) + " or " + Contains(name, sQuery);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

ReferenceSql::ReferenceSql(std::string budgetDataBaseName, std::string ctrlAccountID)
    : db_(std::move(budgetDataBaseName)), ctrlAccountID_(std::move(ctrlAccountID)) {}

ReferenceSql::Filter ReferenceSql::FilterOf(bool isExact, const std::string& sQuery) {
  if (sQuery.empty()) return Filter::None;
  return isExact ? Filter::Exact : Filter::Fuzzy;
}

std::string ReferenceSql::NormalizeQuery(const std::string& sQuery) {
  return SqlText::Escape(text::Replace(sQuery, "''", "'"));
}

std::string ReferenceSql::StartedRuleJoin(const std::string& ruleAlias) const {
  return db_ + "..BG_CtrlRulesMaster BG_CtrlRulesMaster " +
         " on BG_CtrlRulesMaster.cItemCode = BG_V_CtrlItem.cItemCode and "
         "BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not In " +
         "(select distinct cID from " + db_ + "..BG_CtrlRulesMaster " + ruleAlias + " inner join " +
         db_ + "..BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail " +
         " on BG_CtrlRulesMaster.cId = BG_CtrlRuleObjectsDetail.cCtrlRuleId and "
         "BG_CtrlRuleObjectsDetail.cSysId='GL') ";
}

std::string ReferenceSql::ItemRef(bool isExact, const std::string& sQuery) const {
  const Filter filter = FilterOf(isExact, sQuery);
  const std::string q = NormalizeQuery(sQuery);
  const std::string head =
      "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
      "BG_V_CtrlItem ";
  switch (filter) {
    case Filter::None:
      return head + "inner join " + StartedRuleJoin("BG_CtrlRulesMaster") +
             " where 1=1 Order by BG_V_CtrlItem.cItemCode";
    case Filter::Exact:
      // The subquery's own alias lets its join condition see the outer rule row.
      return head + "inner join " + StartedRuleJoin("BGCtrlRulesMaster") +
             " where ( BG_V_CtrlItem.cItemCode='" + q + "' or BG_V_CtrlItem.cItemName='" + q +
             "' ) Order by BG_V_CtrlItem.cItemCode";
    case Filter::Fuzzy:
      return head + " inner join " + StartedRuleJoin("BG_CtrlRulesMaster") + " where ( " +
             Contains("BG_V_CtrlItem.cItemCode", sQuery) + " or " +
             Contains("BG_V_CtrlItem.cItemName", sQuery) + " ) Order by BG_V_CtrlItem.cItemCode";
  }
  return "";
}

std::string ReferenceSql::OrganLookup(const std::string& sDepCode) const {
  return " (select top 1 b.cBudgetArchiveCode from " + db_ +
         "..BG_CtrlContradistinguish_Detail b inner join " + db_ +
         "..BG_CtrlContradistinguish_Master a on" + " a.cID = b.cID and a.cAccountID = '" +
         SqlText::Escape(ctrlAccountID_) + "'" +
         " where (a.cCtrlArchiveKey = 'EntityUnit' or a.cCtrlArchiveKey = 'Department') and "
         "cBudgetArchiveKey = 'Organ' and b.cCtrlArchiveCode = '" +
         SqlText::Escape(sDepCode) + "') ";
}

std::string ReferenceSql::DepartmentItemBase(const std::string& sDepCode) const {
  const std::string organ = OrganLookup(sDepCode);
  return JoinLines({
      "select distinct a.cItemCode 编码, a.cItemName 名称 ",
      "From",
      "(",
      "select distinct item.cItemCode, item.cItemName, bShow",
      "From",
      "    (select distinct BG_Item.cItemCode, BG_Item.cItemName ",
      "    from " + db_ + "..BG_CtrlRulesMaster BG_CtrlRulesMaster inner join " + db_ +
          "..BG_Item BG_Item on",
      "        BG_CtrlRulesMaster.cItemCode = BG_Item.cItemCode  inner join",
      "        (",
      "        select distinct a.cFormCode,a.cOrganCode,c.cItemCode",
      "        from " + db_ + "..BG_FormOrgan a ,",
      "                (select distinct b.cFormCode,d.cItemCode",
      "                 from " + db_ + "..bg_Form b, " + db_ + "..BG_FormItemTarget d",
      "                 where (b.iFormType = 0 or b.iFormType = 4) and b.cFormCode = d.cFormCode "
      "and",
      "                    (b.cCaliberKey1 = 'Organ' or b.cCaliberKey2 = 'Organ' or "
      "b.cCaliberKey3 = 'Organ')",
      "                ) c",
      "        where a.cFormCode = c.cFormCode and cOrganCode = " + organ,
      "        ) tmp on tmp.cItemCode like BG_CtrlRulesMaster.cItemCode + '%' and (cCaliberKey1 = "
      "'Organ' or cCaliberKey2 = 'Organ' or cCaliberKey3 = 'Organ')",
      "    ) item left join " + db_ +
          "..BG_FormOrganItem BG_FormOrganItem on BG_FormOrganItem.cItemCode like item.cItemCode "
          "+ '%'",
      "        and cOrganCode = " + organ,
      ") a inner join " + db_ + "..BG_CtrlRulesMaster BG_CtrlRulesMaster " +
          "        on BG_CtrlRulesMaster.cItemCode = a.cItemCode and "
          "BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not In " +
          "            (select distinct cID from " + db_ +
          "..BG_CtrlRulesMaster BG_CtrlRulesMaster inner join " + db_ +
          "..BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail " +
          "            on BG_CtrlRulesMaster.cId = BG_CtrlRuleObjectsDetail.cCtrlRuleId and "
          "BG_CtrlRuleObjectsDetail.cSysId='GL') " +
          " Where (bShow = 1 Or bShow Is Null) ",
  });
}

std::string ReferenceSql::PlainItemBase() const {
  return "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
         "BG_V_CtrlItem inner join " +
         StartedRuleJoin("BG_CtrlRulesMaster") + " where (1 = 1) ";
}

std::string ReferenceSql::ItemTail(const std::string& table, bool isExact,
                                   const std::string& sQuery) {
  const std::string q = NormalizeQuery(sQuery);
  const std::string code = table + ".cItemCode";
  const std::string name = table + ".cItemName";
  switch (FilterOf(isExact, sQuery)) {
    case Filter::None:
      return " Order by " + code;
    case Filter::Exact:
      return " and ( " + code + "='" + q + "' or " + name + "='" + q + "' ) Order by " + code;
    case Filter::Fuzzy:
      return " and ( " + Contains(code, sQuery) + " or " + Contains(name, sQuery) + " ) Order by " +
             code;
  }
  return "";
}

std::string ReferenceSql::ItemTree() const {
  return std::string("select * from (SELECT DISTINCT item.cItemCode 编码, item.cItemName 名称 ") +
         " FROM dbo.BG_V_CtrlItem INNER JOIN " + " " + db_ +
         ".dbo.BG_Item item ON dbo.BG_V_CtrlItem.cItemCode " +
         " LIKE item.cItemCode + '%' and dbo.BG_V_CtrlItem.cItemCode<>item.cItemCode " +
         " inner join " + StartedRuleJoin("BG_CtrlRulesMaster") + ") Itemtree order by 编码";
}

std::string ReferenceSql::OrganRef(const std::string& itemCode, bool isExact,
                                   const std::string& sQuery) const {
  const Filter filter = FilterOf(isExact, sQuery);
  std::string sql =
      "select r1.cOrganCode as 编码,r1.cOrganName as 名称 from "
      "(select distinct a.cOrganCode,a.cOrganName from " +
      db_ + ".dbo.BG_Organ a," + db_ + ".dbo.BG_CtrlFactDatas b where ";
  if (filter != Filter::None) {
    sql += "( (" + CodeOrName("a.cOrganCode", "a.cOrganName", filter, sQuery) + ") ) and  ";
  }
  sql += "b.cItemCode = '" + SqlText::Escape(itemCode) + "' " +
         "and ((b.cCaliberKey1 = 'Organ' and a.cOrganCode = b.cCaliberCode1) " +
         "or (b.cCaliberKey2 = 'Organ' and a.cOrganCode = b.cCaliberCode2) " +
         "or (b.cCaliberKey3 = 'Organ' and a.cOrganCode = b.cCaliberCode3))) r1 ";
  sql += filter == Filter::None ? "  Order by cOrganCode" : " Order by cOrganCode";
  return sql;
}

std::string ReferenceSql::CaliberSlots(const std::string& itemCode, const std::string& archiveKey,
                                       bool qualifiedOnly) const {
  const std::string item = SqlText::Escape(itemCode);
  const std::string key = SqlText::Escape(archiveKey);
  std::string sql;
  for (char slot : {'1', '2', '3'}) {
    const std::string n(1, slot);
    sql += slot == '1' ? " select " : " union select ";
    sql += "a.cCaliberKey" + n + " as 'cKey',a.cCaliberCode" + n + " as 'cCode' from " + db_ +
           "..BG_CtrlFactDatas a where ";
    if (qualifiedOnly) {
      sql += "(cItemCode = '" + item + "' and cCaliberKey" + n + " ='" + key +
             "') and (charindex('''',cCaliberCode" + n + ",1) > 0)";
    } else {
      sql += "cItemCode = '" + item + "' and cCaliberKey" + n + " ='" + key + "'";
    }
  }
  return sql;
}

std::string ReferenceSql::ArchiveCodeRef(const std::string& itemCode, const std::string& archiveKey,
                                         bool isExact, const std::string& sQuery) const {
  const Filter filter = FilterOf(isExact, sQuery);
  // Plain codes are named by the key's own values (unclassified) or by the
  // values of the key's class archive.
  const std::string plainName =
      "(b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = '') or (c.cKey in (select "
      "cSortKey from " +
      db_ + "..bg_archive where cKey = b.cKey) and b.cCode = c.cItemCode)";
  const std::string qualifiedName =
      std::string("b.cKey = c.cKey and ") + kQualifiedCode + " = c.cItemCode";

  std::string sql = filter == Filter::None
                        ? "select distinct r1.cCode as 编码,r1.cItemName as 名称 from "
                        : "select r1.cCode as 编码,r1.cItemName as 名称 from ";
  sql += " (select b.cCode,c.cItemName from (";
  sql += CaliberSlots(itemCode, archiveKey, false) + " ) b," + db_ + "..BG_ArchiveData c where ";
  if (filter == Filter::None) {
    sql += plainName;
  } else {
    sql += "(" + CodeOrName("b.cCode", "c.cItemName", filter, sQuery) + ") and (" + plainName + ")";
  }
  sql += " Union select b.cCode,c.cItemName from (";
  sql += CaliberSlots(itemCode, archiveKey, true) + " ) b," + db_ + "..BG_ArchiveData c where ";
  switch (filter) {
    case Filter::None:
      sql += qualifiedName + ") r1 ";
      break;
    case Filter::Exact:
      sql += " (" + CodeOrName("b.cCode", "c.cItemName", filter, sQuery) + ") and (" +
             qualifiedName + ")) r1 ";
      break;
    case Filter::Fuzzy:
      sql += " (" + CodeOrName("b.cCode", "c.cItemName", filter, sQuery) + ") and ((" +
             qualifiedName + "))) r1 ";
      break;
  }
  sql += " Order by cCode";
  return sql;
}

}  // namespace corvane
