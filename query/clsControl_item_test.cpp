/*
 * Tests GetBgItem, the two archive conversions and GetFactDataObject against budget and account
 * data built by CheckFixture. SetUp creates the Travel item, target groups, three budget archives,
 * account rows and the receipt-category and warehouse mappings. Each test then adds its own rules
 * or department mappings before calling NewControl. The failure test switches logging on through a
 * configuration folder and reads the log file back to check what GetBgItem wrote.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Variant.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::CheckFixture;
using test::FactTarget;
using test::SetCalibers;

// The customer and inventory elements are present but empty, so their rows are skipped. Passing ""
// keeps an element present with no text, which ReadCondition accepts.
std::string Condition(const std::string& rsSort, const std::string& warehouse) {
  return "<Condition><CustomerSort/><Customer/><InventorySort/><Inventory/><RSSort>" + rsSort +
         "</RSSort><Warehouse>" + warehouse + "</Warehouse></Condition>";
}

// Travel (6601) with a rule keyed by the budget department, receipt category and
// warehouse; the control account maps departments, receipt categories and warehouses to
// them, and persons to the budget department as well.
class BgItemTest : public ::testing::Test {
 protected:
  // The department mapping is left to each test, so one test can map it directly and another
  // through EntityUnit and Person. Person P03 belongs to department 02.
  void SetUp() override {
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Pieces");
    f_.AddArchive("BDept", "Department", {{"D01", "Sales east"}, {"D02", "Admin"}});
    f_.AddArchive("BRd", "Receipt category", {{"RD1", "Purchase"}});
    f_.AddArchive("BWh", "Warehouse", {{"WH1", "Main store"}});
    f_.Account(
        "insert into Department (cDepCode) values ('01'), ('02');"
        "insert into Person (cPersonCode, cDepCode) values ('P03', '02');"
        "insert into Company (cComCode) values ('E1');"
        "insert into Rd_Style (cRdCode) values ('R1');"
        "insert into Warehouse (cWhCode) values ('W1')");
    f_.AddCaliberMapping("RSSort", "BRd", {{"R1", "RD1"}});
    f_.AddCaliberMapping("Warehouse", "BWh", {{"W1", "WH1"}});
  }

  // group lets a test hold two started 6601 rules that differ only in their target group.
  void AddTravelRule(const std::string& group = "001") {
    f_.AddRule(
        {.itemCode = "6601", .targetGroup = group, .key1 = "BDept", .key2 = "BRd", .key3 = "BWh"});
  }

  CheckFixture f_;
};

// Traced: the codes 01, R1 and W1 map to D01, RD1 and WH1, and the archive names give the key and
// value names.
TEST_F(BgItemTest, RuleCarriesKeyNamesAndMappedCodes) {
  AddTravelRule();
  f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
  auto control = f_.NewControl();

  std::shared_ptr<clsRule> rule =
      control->GetBgItem("6601", "01", "", "", "", Condition("R1", "W1"));

  ASSERT_NE(rule, nullptr);
  // The pointer comparison shows that the held rule is filled in place, not copied.
  EXPECT_EQ(rule, control->GetRules()->Item(Variant(0)));
  const std::vector<std::string> got = {
      rule->CaliberKey1Name(),       rule->CaliberKey2Name(),       rule->CaliberKey3Name(),
      rule->CaliberValueCode1(),     rule->CaliberValueCode2(),     rule->CaliberValueCode3(),
      rule->CaliberValueCode1Name(), rule->CaliberValueCode2Name(), rule->CaliberValueCode3Name()};
  EXPECT_EQ(got, (std::vector<std::string>{"Department", "Receipt category", "Warehouse", "D01",
                                           "RD1", "WH1", "Sales east", "Purchase", "Main store"}));

  // Without a condition only the department maps.
  rule = control->GetBgItem("6601", "01");
  // RD1 and WH1 from the first call do not carry over, so each call starts from freshly loaded
  // rule values.
  EXPECT_EQ(rule->CaliberValueCode1(), "D01");
  EXPECT_EQ(rule->CaliberValueCode2(), "");
  EXPECT_EQ(rule->CaliberValueCode3(), "");
}

// E1 is a company, not a department, and Department has no mapping here, so the department row
// falls back to EntityUnit.
TEST_F(BgItemTest, DepartmentMapsThroughEntityUnitAndLaterArchivesWin) {
  AddTravelRule();
  f_.AddCaliberMapping("EntityUnit", "BDept", {{"E1", "D01"}});
  f_.AddCaliberMapping("Person", "BDept", {{"02", "D02"}});
  auto control = f_.NewControl();

  EXPECT_EQ(control->GetBgItem("6601", "E1")->CaliberValueCode1(), "D01");
  // The person comes after the department and overwrites what it mapped.
  std::shared_ptr<clsRule> rule = control->GetBgItem("6601", "E1", "P03");
  // P03 resolves to department 02, which the Person mapping turns into D02, named Admin.
  EXPECT_EQ(rule->CaliberValueCode1(), "D02");
  EXPECT_EQ(rule->CaliberValueCode1Name(), "Admin");
  // So does the archive of the caller's own choice, last of all.
  EXPECT_EQ(control->GetBgItem("6601", "E1", "P03", "EntityUnit", "E1")->CaliberValueCode1(),
            "D01");
}

// Neither the parent item's rule nor an unstarted rule of 6601 counts.
TEST_F(BgItemTest, OnlyTheItemsOwnStartedRuleIsHandedOut) {
  f_.AddRule({.itemCode = "66", .key1 = "BDept"});
  f_.AddRule({.itemCode = "6601", .started = false, .key1 = "BDept"});
  auto control = f_.NewControl();
  EXPECT_EQ(control->GetBgItem("6601"), nullptr);

  // Of two started rules the one held later.
  AddTravelRule("001");
  AddTravelRule("002");
  std::shared_ptr<clsRule> rule = control->GetBgItem("6601");
  ASSERT_NE(rule, nullptr);
  // Index 0 is the parent rule "66", so index 2 is the group 002 rule, held last.
  EXPECT_EQ(rule, control->GetRules()->Item(Variant(2)));
  // A trailing quote makes an item code that matches no rule. The answer is nullptr, not an error.
  EXPECT_EQ(control->GetBgItem("6601'"), nullptr);
}

TEST_F(BgItemTest, FailuresReachTheCaller) {
  AddTravelRule();
  auto control = f_.NewControl();
  const std::string folder = f_.Server().Folder();
  // The switch file written next turns WriteLog on for the calls in the loop.
  setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1);
  IniFile::WriteString(folder + "/" + IniFunction::kSwitchFileName, "Config", "WriteLog", "True");
  for (const std::string& condition :
       {std::string("<Condition><CustomerSort/><Customer/><InventorySort/><Inventory/>"
                    "<RSSort/></Condition>"),
        std::string("<Condition>")}) {
    EXPECT_EQ(test::ErrorNumberOf([&] { control->GetBgItem("6601", "", "", "", "I7", condition); }),
              errnum::kObjectNotSet)
        << condition;
  }
  // Unset here so that later tests do not log into this folder.
  unsetenv("CORVANE_CONFIG_DIR");
  const std::string log = folder + "/" + IniFunction::kLogFileName;
  // The second, unparsable condition wrote last, so its message is the one kept under "err".
  EXPECT_EQ(IniFile::GetString(log, "BudgetItemRule", "err", ""),
            "Object variable or With block variable not set: the archive condition is no XML "
            "document");
  EXPECT_EQ(IniFile::GetString(log, "BudgetItemRule", "item", ""), "I7");

  // A database error while the mappings load: raised by GetBgItem, "" from the conversions.
  f_.Budget("drop table BG_CtrlContradistinguish_Master");
  // Any nonzero error number passes.
  EXPECT_NE(test::ErrorNumberOf([&] { f_.NewControl()->GetBgItem("6601", "01"); }), 0);
  EXPECT_EQ(f_.NewControl()->ConvertToBudgetArchiveKey("Department"), "");
  EXPECT_EQ(f_.NewControl()->ConvertToBudgetArchiveCode("Department", "01"), "");
}

TEST_F(BgItemTest, ConversionsAnswerEmptyWithoutMapping) {
  f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
  auto control = f_.NewControl();
  struct Case {
    std::string key;
    std::string code;
    std::string budgetKey;
    std::string budgetCode;
  };
  // Keys and codes are compared as literal text. Quotes and "%" find nothing, and letter case
  // matters.
  const std::vector<Case> cases = {
      {"Department", "01", "BDept", "D01"},
      {"Department", "0101", "BDept", ""},  // no such department
      {"Department", "02", "BDept", ""},    // no mapping of the code
      {"department", "01", "", ""},         // keys compare exactly
      {"Customer", "C1", "", ""},
      {"Department", "0'1", "BDept", ""},
      {"Depart'ment", "01", "", ""},
      {"Department", "0%", "BDept", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control->ConvertToBudgetArchiveKey(c.key), c.budgetKey) << c.key;
    EXPECT_EQ(control->ConvertToBudgetArchiveCode(c.key, c.code), c.budgetCode)
        << c.key << " " << c.code;
  }
}

// One fact family of 6601 on BDept D01 holds an actual value of 5 and a budget of 200 in period 1.
TEST_F(BgItemTest, FactDataObjectIsLoadedWithItsBudget) {
  AddTravelRule();
  f_.AddFactFamily(
      {.itemCode = "6601", .calibers = {"BDept", "D01"}, .actual = {5}, .budget = {200}});
  auto control = f_.NewControl();
  auto probe = std::make_shared<clsFactData>();
  probe->itemCode("6601");
  probe->TargetCode(FactTarget(2, 1));
  SetCalibers(*probe, {"BDept", "D01"});

  std::shared_ptr<clsFactData> record = control->GetFactDataObject(probe);

  ASSERT_NE(record, nullptr) << control->ShareString();
  // The caller's probe itself now carries the PKID.
  EXPECT_EQ(probe->PKID(), "BG");
  auto january = record->PeriodValues()->Item(Variant(int16_t{1}));
  EXPECT_EQ(january->BudgetValue(), 200);
  EXPECT_EQ(january->FactValue(), 5);

  probe->caliberCode1("D02");
  // With caliber code 1 changed to D02 the search finds no record.
  EXPECT_EQ(control->GetFactDataObject(probe), nullptr);
  EXPECT_EQ(control->ShareString(), "");

  // A null record is reported through ShareString instead of being thrown.
  EXPECT_EQ(control->GetFactDataObject(nullptr), nullptr);
  EXPECT_NE(control->ShareString(), "");
}

}  // namespace
}  // namespace corvane
