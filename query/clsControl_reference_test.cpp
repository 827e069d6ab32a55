/*
 * Golden tests for the reference SQL builders of clsControl. Each built statement must equal a
 * text assembled here from WithBudget, Join, OrganLookup and kQualifiedCut, and must select the
 * expected 编码/名称 rows on the account connection. The fixture seeds items, control rules,
 * department-to-organ mappings, forms and fact records. Their calibers hold organs, departments
 * and customer codes in plain, class and class-qualified form, so every filter mode has rows to
 * keep and rows to drop. ExpectGolden checks both the text and the run of each case, and turns a
 * raised Error into a failure, so one bad statement does not stop the others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clsControl.h"
#include "platform/Text.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The budget database name that prefixes table names in the expected texts; WithBudget puts it
// where {B} stands.
constexpr const char* kBudget = "zkdata_900_2026";

// `text` with every "{B}" replaced by the fixture's budget database name.
std::string WithBudget(const std::string& text) { return text::Replace(text, "{B}", kBudget); }

// The started-rule join with the rule alias of its subquery.
std::string Join(const std::string& alias) {
  // The alias parameter is used only inside the Not In subquery: the exact item text names it
  // BGCtrlRulesMaster, the others BG_CtrlRulesMaster. Rules that also have a GL object row are
  // excluded, which drops 0102, and bStartCtrl=1 drops 03.
  return WithBudget(
      "{B}..BG_CtrlRulesMaster BG_CtrlRulesMaster  on BG_CtrlRulesMaster.cItemCode = "
      "BG_V_CtrlItem.cItemCode and BG_CtrlRulesMaster.bStartCtrl=1 and BG_CtrlRulesMaster.cId Not "
      "In (select distinct cID from {B}..BG_CtrlRulesMaster " +
      alias +
      " inner join {B}..BG_CtrlRuleObjectsDetail BG_CtrlRuleObjectsDetail  on "
      "BG_CtrlRulesMaster.cId = BG_CtrlRuleObjectsDetail.cCtrlRuleId and "
      "BG_CtrlRuleObjectsDetail.cSysId='GL') ");
}

std::string OrganLookup(const std::string& depCode) {
  // Maps a department code to one organ of one account, from mappings whose control key is
  // EntityUnit or Department; the caller passes the code already quoted, e.g. D''3 for D'3.
  return WithBudget(
             " (select top 1 b.cBudgetArchiveCode from {B}..BG_CtrlContradistinguish_Detail b "
             "inner join {B}..BG_CtrlContradistinguish_Master a on a.cID = b.cID and a.cAccountID "
             "= '{C0A1B2C3-0001-0000-0000-000000000001}' where (a.cCtrlArchiveKey = 'EntityUnit' "
             "or a.cCtrlArchiveKey = 'Department') and cBudgetArchiveKey = 'Organ' and "
             "b.cCtrlArchiveCode = '") +
         depCode + "') ";
}

// SQL that cuts the text between the first apostrophe and the next one, or the end, out of
// b.cCode. For 01'C2', the first apostrophe is at 3 and the cut starts at 4. The next apostrophe
// is at 6, so the length is 6-4=2, giving C2. For 01'C1, the apostrophe appended at position 6
// closes the cut, again giving C2's length of 2 and the text C1.
const char* const kQualifiedCut =
    "(substring(b.cCode,(charindex('''',b.cCode,1)+1),(charindex('''',b.cCode+'''',(charindex('''"
    "',b.cCode,1)+1)) - (charindex('''',b.cCode,1)+1))))";

// Rows are compared in order, so each expected list follows the Order by of its text.
struct GoldenCase {
  std::string name;
  std::string sql;
  std::string expected;
  Rows rows;
};

// A budget database with controlled items, department and organ mappings, budget forms and
// fact records holding organ, department and customer calibers (plain, class and
// class-qualified codes).
class ReferenceTest : public ::testing::Test {
 protected:
  // Of the rules, only 0101 and 0201 are started and not tied to GL, so the plain item lists hold
  // exactly these two; 0102 has a GL object row and 03 is not started.
  ReferenceTest() {
    for (const auto& [code, name] :
         std::vector<std::pair<const char*, const char*>>{{"01", "管理费用"},
                                                          {"0101", "差旅费"},
                                                          {"0102", "招待费"},
                                                          {"02", "销售费用"},
                                                          {"0201", "广告费"},
                                                          {"03", "其他"}}) {
      f_.AddItem(code, name);
    }
    f_.AddRule({.itemCode = "0101", .key1 = "Organ"});
    f_.AddRule({.itemCode = "0102", .sysIds = {"GL"}});  // enabled for GL: not listed
    f_.AddRule({.itemCode = "0201", .key1 = "Organ"});
    f_.AddRule({.itemCode = "03", .started = false});
    f_.Account(
        "insert into Bg_CtrlRule (cItemCode, cItemName, bStarted) values ('0101', '差旅费', 1), "
        "('0102', '招待费', 1), ('0201', '广告费', 1), ('03', '其他', 1), ('0202', '展会', 0)");

    f_.Budget(
        "insert into BG_Organ (cOrganCode, cOrganName) values ('O1', '总部'), ('O2', '分部'), "
        "('O3', '工厂')");
    // D'3 carries an apostrophe to test quoting of department codes; the X1 mapping below belongs
    // to another account, so D09 must find no organ.
    f_.AddCaliberMapping("Department", "Organ", {{"D01", "O1"}, {"D02", "O2"}, {"D'3", "O1"}});
    f_.Budget(
        "insert into BG_CtrlContradistinguish_Master (cID, cAccountID, cCtrlArchiveKey, "
        "cBudgetArchiveKey) values ('X1', 'other account', 'Department', 'Organ')");
    f_.Budget(
        "insert into BG_CtrlContradistinguish_Detail (cID, cCtrlArchiveCode, cBudgetArchiveCode) "
        "values ('X1', 'D09', 'O1')");
    // F3 has form type 1, which the department text skips; F1 targets 010101, which matches
    // controlled item 0101 through the prefix LIKE.
    f_.Budget(
        "insert into bg_Form (cFormCode, iFormType, cCaliberKey1, cCaliberKey2) values "
        "('F1', 0, 'Organ', ''), ('F2', 4, '', 'Organ'), ('F3', 1, 'Organ', '')");
    f_.Budget(
        "insert into BG_FormItemTarget (cFormCode, cItemCode) values ('F1', '010101'), "
        "('F2', '0201'), ('F3', '0102')");
    f_.Budget(
        "insert into BG_FormOrgan (cFormCode, cOrganCode) values ('F1', 'O1'), ('F2', 'O1'), "
        "('F2', 'O2'), ('F3', 'O2')");
    // bShow 0 hides 0201 under organ O2; with F3 skipped this leaves department D02 with no items.
    f_.Budget(
        "insert into BG_FormOrganItem (cOrganCode, cItemCode, bShow) values ('O2', '0201', 0)");

    // Cust sorts by CustClass, so a bare class code 01 in a fact finds its name Retail through the
    // sort key; C2 itself belongs to class 01.
    f_.Budget(
        "insert into BG_Archive (cKey, cName, cSortKey) values ('Cust', '客户', 'CustClass'), "
        "('CustClass', '客户分类', ''), ('Dept', '部门', '')");
    f_.Budget(
        "insert into BG_ArchiveData (cKey, cItemCode, cItemName, cSortCode) values "
        "('Cust', 'C1', 'Acme', ''), ('Cust', 'C2', 'Beta', '01'), ('CustClass', '01', "
        "'Retail', ''), ('Dept', 'D1', 'Sales', ''), ('Dept', 'D''2', 'R&D', '')");
    // Facts for 0101 name organs O1 and O2, and customer codes C1, the class 01, and the qualified
    // 01'C2' and 01'C1; 0201's only organ is O3 and its customer is C2.
    AddFact("0101", {"Organ", "O1"});
    AddFact("0101", {"Dept", "D1", "Organ", "O2", "Cust", "C1"});
    AddFact("0101", {"Cust", "01", "Dept", "D'2"});
    AddFact("0101", {"Dept", "D1", "Organ", "O1", "Cust", "01'C2'"});
    AddFact("0101", {"Cust", "01'C1"});
    AddFact("0201", {"Organ", "O3", "Cust", "C2"});
    control_ = f_.NewControl();
  }

  void AddFact(const std::string& item, const test::CaliberPairs& c) {
    f_.AddFactFamily({.itemCode = item, .calibers = c, .actual = {1}});
  }

  // The 编码 and 名称 of every row the text selects on the account connection.
  Rows Run(const std::string& sql) {
    // Run expects exactly two columns and reads them by the aliases 编码 and 名称, so a text with
    // other aliases fails here.
    ado::Recordset rst;
    rst.Open(sql, f_.AccountConnection());
    EXPECT_EQ(rst.Fields().Count(), 2) << sql;
    Rows rows;
    while (!rst.Eof()) {
      rows.emplace_back(rst.Value("编码").ToString(), rst.Value("名称").ToString());
      rst.MoveNext();
    }
    rst.Close();
    return rows;
  }

  // Each text equals its golden text and selects the expected rows.
  void ExpectGolden(const std::vector<GoldenCase>& cases) {
    // Both checks run for every case; an Error from the run becomes a failure naming the case.
    for (const GoldenCase& c : cases) {
      EXPECT_EQ(c.sql, c.expected) << c.name;
      try {
        EXPECT_EQ(Run(c.sql), c.rows) << c.name;
      } catch (const Error& e) {
        ADD_FAILURE() << c.name << " raised " << e.description();
      }
    }
  }

  test::CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

// The fuzzy texts escape _, %, [ and the backslash with a backslash and declare escape '\\'; the
// fuzzy text also has two spaces before inner join where the others have one.
TEST_F(ReferenceTest, ItemListPerFilterMode) {
  const std::string head =
      "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
      "BG_V_CtrlItem";
  ExpectGolden({
      {"none",
       control_->GetItemRefSql(true, ""),
       head + " inner join " + Join("BG_CtrlRulesMaster") +
           " where 1=1 Order by BG_V_CtrlItem.cItemCode",
       {{"0101", "差旅费"}, {"0201", "广告费"}}},
      {"exact",
       control_->GetItemRefSql(true, "广告费"),
       head + " inner join " + Join("BGCtrlRulesMaster") +
           " where ( BG_V_CtrlItem.cItemCode='广告费' or BG_V_CtrlItem.cItemName='广告费' ) "
           "Order by BG_V_CtrlItem.cItemCode",
       {{"0201", "广告费"}}},
      {"fuzzy",
       control_->GetItemRefSql(false, "01"),
       head + "  inner join " + Join("BG_CtrlRulesMaster") +
           " where ( BG_V_CtrlItem.cItemCode like '%01%' escape '\\' or BG_V_CtrlItem.cItemName "
           "like "
           "'%01%' escape '\\' ) Order by BG_V_CtrlItem.cItemCode",
       {{"0101", "差旅费"}, {"0201", "广告费"}}},
      // Wildcards typed in the box match themselves: "_" is no longer any character.
      {"fuzzy with wildcards",
       control_->GetItemRefSql(false, "0_0[1]%"),
       head + "  inner join " + Join("BG_CtrlRulesMaster") +
           " where ( BG_V_CtrlItem.cItemCode like '%0\\_0\\[1]\\%%' escape '\\' or "
           "BG_V_CtrlItem.cItemName like '%0\\_0\\[1]\\%%' escape '\\' ) Order by "
           "BG_V_CtrlItem.cItemCode",
       {}},
  });
  // Fuzzy on part of a name: 差 finds only 差旅费.
  EXPECT_EQ(Run(control_->GetItemRefSql(false, "差")), (Rows{{"0101", "差旅费"}}));
  // Exact on 0102 finds nothing, because its GL rule keeps it out of the list.
  EXPECT_EQ(Run(control_->GetItemRefSql(true, "0102")), Rows{});
}

TEST_F(ReferenceTest, DepartmentItemListPerFilterMode) {
  // The department base joins forms of type 0 or 4 that carry Organ in one of three caliber slots,
  // limited to the department's organ; @ORGAN@ marks the two places where OrganLookup goes.
  const std::string base = WithBudget(
      "select distinct a.cItemCode 编码, a.cItemName 名称 \r\n"
      "From\r\n"
      "(\r\n"
      "select distinct item.cItemCode, item.cItemName, bShow\r\n"
      "From\r\n"
      "    (select distinct BG_Item.cItemCode, BG_Item.cItemName \r\n"
      "    from {B}..BG_CtrlRulesMaster BG_CtrlRulesMaster inner join {B}..BG_Item BG_Item on\r\n"
      "        BG_CtrlRulesMaster.cItemCode = BG_Item.cItemCode  inner join\r\n"
      "        (\r\n"
      "        select distinct a.cFormCode,a.cOrganCode,c.cItemCode\r\n"
      "        from {B}..BG_FormOrgan a ,\r\n"
      "                (select distinct b.cFormCode,d.cItemCode\r\n"
      "                 from {B}..bg_Form b, {B}..BG_FormItemTarget d\r\n"
      "                 where (b.iFormType = 0 or b.iFormType = 4) and b.cFormCode = d.cFormCode "
      "and\r\n"
      "                    (b.cCaliberKey1 = 'Organ' or b.cCaliberKey2 = 'Organ' or "
      "b.cCaliberKey3 = 'Organ')\r\n"
      "                ) c\r\n"
      "        where a.cFormCode = c.cFormCode and cOrganCode = @ORGAN@\r\n"
      "        ) tmp on tmp.cItemCode like BG_CtrlRulesMaster.cItemCode + '%' and (cCaliberKey1 "
      "= 'Organ' or cCaliberKey2 = 'Organ' or cCaliberKey3 = 'Organ')\r\n"
      "    ) item left join {B}..BG_FormOrganItem BG_FormOrganItem on BG_FormOrganItem.cItemCode "
      "like item.cItemCode + '%'\r\n"
      "        and cOrganCode = @ORGAN@\r\n"
      ") a inner join {B}..BG_CtrlRulesMaster BG_CtrlRulesMaster         on "
      "BG_CtrlRulesMaster.cItemCode = a.cItemCode and BG_CtrlRulesMaster.bStartCtrl=1 and "
      "BG_CtrlRulesMaster.cId Not In             (select distinct cID from "
      "{B}..BG_CtrlRulesMaster BG_CtrlRulesMaster inner join {B}..BG_CtrlRuleObjectsDetail "
      "BG_CtrlRuleObjectsDetail             on BG_CtrlRulesMaster.cId = "
      "BG_CtrlRuleObjectsDetail.cCtrlRuleId and BG_CtrlRuleObjectsDetail.cSysId='GL')  Where "
      "(bShow = 1 Or bShow Is Null) ");
  auto forDepartment = [&](const std::string& quotedDepCode) {
    return text::Replace(base, "@ORGAN@", OrganLookup(quotedDepCode));
  };
  // The plain text ends with where (1 = 1) so the tail's and-condition can follow directly.
  const std::string plain =
      "select distinct BG_V_CtrlItem.cItemCode as 编码,BG_V_CtrlItem.cItemName as 名称 from "
      "BG_V_CtrlItem inner join " +
      Join("BG_CtrlRulesMaster") + " where (1 = 1) ";
  // D01 maps to O1: form F1 brings 0101 through 010101, and F2 brings 0201.
  const Rows both{{"0101", "差旅费"}, {"0201", "广告费"}};
  ExpectGolden({
      {"department, none", control_->GetItemRefSqlByDepartment(true, "", true, "D01"),
       forDepartment("D01") + " Order by a.cItemCode", both},
      {"department, exact",
       control_->GetItemRefSqlByDepartment(true, "0201", true, "D01"),
       forDepartment("D01") +
           " and ( a.cItemCode='0201' or a.cItemName='0201' ) Order by a.cItemCode",
       {{"0201", "广告费"}}},
      {"department, fuzzy",
       control_->GetItemRefSqlByDepartment(false, "差", true, "D01"),
       forDepartment("D01") + " and ( a.cItemCode like '%差%' escape '\\' or a.cItemName like "
                              "'%差%' escape '\\' ) Order by a.cItemCode",
       {{"0101", "差旅费"}}},
      {"department with an apostrophe", control_->GetItemRefSqlByDepartment(true, "", true, "D'3"),
       forDepartment("D''3") + " Order by a.cItemCode", both},
      {"plain, none", control_->GetItemRefSqlByDepartment(true, "", false, "D01"),
       plain + " Order by BG_V_CtrlItem.cItemCode", both},
      {"plain, exact",
       control_->GetItemRefSqlByDepartment(true, "广告费", false, "D01"),
       plain + " and ( BG_V_CtrlItem.cItemCode='广告费' or BG_V_CtrlItem.cItemName='广告费' ) "
               "Order by BG_V_CtrlItem.cItemCode",
       {{"0201", "广告费"}}},
      {"plain, fuzzy",
       control_->GetItemRefSqlByDepartment(false, "旅", false, "D01"),
       plain +
           " and ( BG_V_CtrlItem.cItemCode like '%旅%' escape '\\' or BG_V_CtrlItem.cItemName like "
           "'%旅%' escape '\\' ) Order by BG_V_CtrlItem.cItemCode",
       {{"0101", "差旅费"}}},
  });
  // O2 hides the items under 02; a department of another account or of none lists nothing.
  for (const char* department : {"D02", "D09", "D99", "' or '1'='1"}) {
    // D02 maps to O2, whose only type 0 or 4 form, F2, targets 0201, which bShow 0 hides. D09 is
    // mapped only for another account and D99 not at all. The quoted text ' or '1'='1 matches no
    // department code.
    EXPECT_EQ(Run(control_->GetItemRefSqlByDepartment(true, "", true, department)), Rows{})
        << department;
  }
}

TEST_F(ReferenceTest, ItemTreeListsTheItemsAboveControlledItems) {
  // The tree lists items that are proper prefixes of a controlled item, 01 above 0101 and 02 above
  // 0201; the <> keeps an item from matching itself.
  ExpectGolden({{"tree",
                 control_->GetItemTreeRefSql(),
                 WithBudget("select * from (SELECT DISTINCT item.cItemCode 编码, item.cItemName "
                            "名称  FROM dbo.BG_V_CtrlItem INNER JOIN  {B}.dbo.BG_Item item ON "
                            "dbo.BG_V_CtrlItem.cItemCode  LIKE item.cItemCode + '%' and "
                            "dbo.BG_V_CtrlItem.cItemCode<>item.cItemCode  inner join ") +
                     Join("BG_CtrlRulesMaster") + ") Itemtree order by 编码",
                 {{"01", "管理费用"}, {"02", "销售费用"}}}});
}

TEST_F(ReferenceTest, OrganListPerFilterMode) {
  // Organs come from the item's fact records; slots matches the organ in any of the three caliber
  // slots.
  const std::string head = WithBudget(
      "select r1.cOrganCode as 编码,r1.cOrganName as 名称 from (select distinct "
      "a.cOrganCode,a.cOrganName from {B}.dbo.BG_Organ a,{B}.dbo.BG_CtrlFactDatas b where ");
  const std::string slots =
      "and ((b.cCaliberKey1 = 'Organ' and a.cOrganCode = b.cCaliberCode1) or (b.cCaliberKey2 = "
      "'Organ' and a.cOrganCode = b.cCaliberCode2) or (b.cCaliberKey3 = 'Organ' and a.cOrganCode = "
      "b.cCaliberCode3))) r1 ";
  // The key routes in any case (Organ, ORGAN, organ); the lower-case fuzzy o keeps O1 and O2 in
  // the expected rows.
  ExpectGolden({
      {"none",
       control_->GetArchiveRefSql(Variant("0101"), "Organ", true, ""),
       head + "b.cItemCode = '0101' " + slots + "  Order by cOrganCode",
       {{"O1", "总部"}, {"O2", "分部"}}},
      {"exact",
       control_->GetArchiveRefSql(Variant("0101"), "ORGAN", true, "分部"),
       head + "( (a.cOrganCode ='分部' or a.cOrganName = '分部') ) and  b.cItemCode = '0101' " +
           slots + " Order by cOrganCode",
       {{"O2", "分部"}}},
      {"fuzzy",
       control_->GetArchiveRefSql(Variant("0101"), "organ", false, "o"),
       head +
           "( (a.cOrganCode like '%o%' escape '\\' or a.cOrganName like '%o%' escape '\\') ) and  "
           "b.cItemCode = "
           "'0101' " +
           slots + " Order by cOrganCode",
       {{"O1", "总部"}, {"O2", "分部"}}},
  });
  // Item 0201's only fact names O3.
  EXPECT_EQ(Run(control_->GetArchiveRefSql(Variant("0201"), "Organ", false, "")),
            (Rows{{"O3", "工厂"}}));
}

TEST_F(ReferenceTest, ArchiveListPerFilterMode) {
  // The union of the three caliber slots of item 0101's facts for key Cust; the qualified form
  // keeps only codes that contain an apostrophe.
  auto slots = [](bool qualified) {
    std::string text;
    for (const char* n : {"1", "2", "3"}) {
      text += std::string(n[0] == '1' ? " select " : " union select ") + "a.cCaliberKey" + n +
              " as 'cKey',a.cCaliberCode" + n + " as 'cCode' from " + kBudget +
              "..BG_CtrlFactDatas a where " +
              (qualified ? "(cItemCode = '0101' and cCaliberKey" + std::string(n) +
                               " ='Cust') and (charindex('''',cCaliberCode" + n + ",1) > 0)"
                         : "cItemCode = '0101' and cCaliberKey" + std::string(n) + " ='Cust'");
    }
    return text;
  };
  // Names a plain code either directly, by an archive row of the same key with no sort code, or
  // through the archive's sort key, which is how class code 01 gets Retail.
  const std::string plainName = WithBudget(
      "(b.cKey = c.cKey and b.cCode = c.cItemCode and c.cSortCode = '') or (c.cKey in (select "
      "cSortKey from {B}..bg_archive where cKey = b.cKey) and b.cCode = c.cItemCode)");
  // Names a qualified code by the part kQualifiedCut takes out of it, in the same archive key.
  const std::string qualifiedName =
      std::string("b.cKey = c.cKey and ") + kQualifiedCut + " = c.cItemCode";
  const std::string first = " (select b.cCode,c.cItemName from (" + slots(false) + " ) b," +
                            kBudget + "..BG_ArchiveData c where ";
  const std::string second = " Union select b.cCode,c.cItemName from (" + slots(true) + " ) b," +
                             kBudget + "..BG_ArchiveData c where ";
  // 01 is named through the sort key, 01'C1 and 01'C2' through their qualified parts, and C1
  // directly; C2 appears in no fact of 0101.
  const Rows all{{"01", "Retail"}, {"01'C1", "Acme"}, {"01'C2'", "Beta"}, {"C1", "Acme"}};
  ExpectGolden({
      {"none", control_->GetArchiveRefSql(Variant("0101"), "Cust", true, ""),
       "select distinct r1.cCode as 编码,r1.cItemName as 名称 from " + first + plainName + second +
           qualifiedName + ") r1  Order by cCode",
       all},
      {"exact",
       control_->GetArchiveRefSql(Variant("0101"), "Cust", true, "01'C2'"),
       "select r1.cCode as 编码,r1.cItemName as 名称 from " + first +
           "(b.cCode ='01''C2''' or c.cItemName = '01''C2''') and (" + plainName + ")" + second +
           " (b.cCode ='01''C2''' or c.cItemName = '01''C2''') and (" + qualifiedName +
           ")) r1  Order by cCode",
       {{"01'C2'", "Beta"}}},
      {"fuzzy",
       control_->GetArchiveRefSql(Variant("0101"), "Cust", false, "ta"),
       "select r1.cCode as 编码,r1.cItemName as 名称 from " + first +
           "(b.cCode like '%ta%' escape '\\' or c.cItemName like '%ta%' escape '\\') and (" +
           plainName + ")" + second +
           " (b.cCode like '%ta%' escape '\\' or c.cItemName like '%ta%' escape '\\') and ((" +
           qualifiedName + "))) r1  Order by cCode",
       {{"01", "Retail"}, {"01'C2'", "Beta"}}},
  });

  // The key keeps its case; "item" in any case is the item list.
  EXPECT_NE(control_->GetArchiveRefSql(Variant("0101"), "Department", true, "")
                .find("cCaliberKey1 ='Department'"),
            std::string::npos);
  // iTeM yields exactly GetItemRefSql's text, fuzzy condition included.
  EXPECT_EQ(control_->GetArchiveRefSql(Variant("0101"), "iTeM", false, "x"),
            control_->GetItemRefSql(false, "x"));
  // The Dept codes of 0101's facts, D'2 and D1, in the order the text's Order by gives.
  EXPECT_EQ(Run(control_->GetArchiveRefSql(Variant("0101"), "Dept", false, "")),
            (Rows{{"D'2", "R&D"}, {"D1", "Sales"}}));
  // The integer 101 converts to the text 101, not 0101, so no facts match.
  EXPECT_EQ(Run(control_->GetArchiveRefSql(Variant(int32_t{101}), "Dept", false, "")), Rows{});
  // A Null item code raises kInvalidNull instead of giving a text.
  EXPECT_EQ(
      test::ErrorNumberOf([&] { control_->GetArchiveRefSql(Variant::Null(), "Dept", false, ""); }),
      errnum::kInvalidNull);
}

// Query texts and codes with apostrophes, wildcards and brackets reach the lists as values:
// the statements run and select only what the value matches.
TEST_F(ReferenceTest, QuotingOfQueryTextsAndCodes) {
  // How each query appears in an exact text and in a fuzzy text.
  struct Case {
    std::string query;
    std::string inText;    // how the query text stands in the statement
    std::string likeText;  // and in a LIKE pattern
  };
  // Apostrophes are doubled, e.g. O'Brien becomes O''Brien, while O''Brien appears unchanged. In
  // LIKE patterns, _, % and [ get a backslash and a backslash is doubled; ] is left alone in both
  // modes.
  const std::vector<Case> cases = {
      {"O'Brien", "O''Brien", "O''Brien"},
      {"O''Brien", "O''Brien", "O''Brien"},
      {"O'''Brien", "O''''Brien", "O''''Brien"},
      {"' or '1'='1", "'' or ''1''=''1", "'' or ''1''=''1"},
      {"'; drop table BG_Item; --", "''; drop table BG_Item; --", "''; drop table BG\\_Item; --"},
      {"x]", "x]", "x]"},
      {"[x", "[x", "\\[x"},
      {"a_b%", "a_b%", "a\\_b\\%"},
      {"a\\b", "a\\b", "a\\\\b"},
  };
  for (const Case& c : cases) {
    for (bool isExact : {true, false}) {
      // The query also serves as department code and item code, so those values are quoted through
      // the same builders.
      const std::vector<std::string> texts = {
          control_->GetItemRefSql(isExact, c.query),
          control_->GetItemRefSqlByDepartment(isExact, c.query, true, c.query),
          control_->GetItemRefSqlByDepartment(isExact, c.query, false, ""),
          control_->GetArchiveRefSql(Variant(c.query), "Organ", isExact, c.query),
          control_->GetArchiveRefSql(Variant(c.query), "Cust", isExact, c.query),
      };
      for (const std::string& sql : texts) {
        EXPECT_NE(sql.find(isExact ? c.inText : c.likeText), std::string::npos) << c.query << "\n"
                                                                                << sql;
        // Every statement runs and selects nothing, since no seeded code or name equals or
        // contains these values.
        EXPECT_EQ(Run(sql), Rows{}) << c.query << "\n" << sql;
      }
    }
  }
  // BG_Item still has its six items after the drop-table text has run through every builder.
  EXPECT_EQ(f_.BudgetScalar("select count(*) from BG_Item").ToLong(), 6);
}

}  // namespace
}  // namespace corvane
