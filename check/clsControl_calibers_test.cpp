#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "documents/clsFactData.h"
#include "documents/clsVoucherChild.h"
#include "platform/Dictionary.h"
#include "platform/Error.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::SetCalibers;

// A CDefineXml with the given fields filled and the other ones empty.
std::string UserFields(const std::map<int, std::string>& values) {
  std::string xml = "<cdefine>";
  for (int i = 1; i <= 16; ++i) {
    std::string name = "cdefine" + std::to_string(i);
    auto value = values.find(i);
    xml += "<" + name + ">" + (value == values.end() ? "" : value->second) + "</" + name + ">";
  }
  return xml + "</cdefine>";
}

std::shared_ptr<clsVoucherChild> LineOf(const CaliberPairs& calibers, const std::string& cdefine,
                                        const std::string& code = "") {
  auto line = std::make_shared<clsVoucherChild>();
  line->Code(code);
  SetCalibers(*line, calibers);
  line->CaliberCDefineXml(cdefine);
  return line;
}

CaliberPairs CalibersOf(const clsVoucherChild& line) {
  return {line.CaliberKey1(),  line.caliberCode1(), line.CaliberKey2(),
          line.caliberCode2(), line.CaliberKey3(),  line.caliberCode3()};
}

CaliberPairs Pairs(const std::string& key1 = "", const std::string& code1 = "",
                   const std::string& key2 = "", const std::string& code2 = "",
                   const std::string& key3 = "", const std::string& code3 = "") {
  return {key1, code1, key2, code2, key3, code3};
}

std::string Text(const CaliberPairs& c) {
  return c.key1 + "=" + c.code1 + " " + c.key2 + "=" + c.code2 + " " + c.key3 + "=" + c.code3;
}

// The control account maps Department (hierarchical codes) and ExpenseItem (exact codes)
// and the user-defined fields 1, 2 and 4 to budget calibers.
class CaliberMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.Account(
        "insert into Department (cDepCode) values ('01'), ('0102'), ('02'), ('99');"
        "insert into ExpenseItem (cExpCode) values ('E1'), ('E2')");
    f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}, {"02", "D02"}});
    f_.AddCaliberMapping("ExpenseItem", "BExp", {{"E1", "X1"}});
    f_.AddCaliberMapping("cDefine1", "BProj", {{"P1", "J1"}});
    f_.AddCaliberMapping("cDefine2", "BArea", {{"A1", "R1"}});
    f_.AddCaliberMapping("cDefine4", "BExp", {{"F4", "X4"}});
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    control_ = f_.NewControl();
  }

  // The one rule of item 6601, loaded as the check loads rules.
  std::shared_ptr<clsRule> LoadRule() {
    control_->GetRules()->SetClsRules("6601");
    return control_->GetRules()->Item(Variant(0));
  }

  CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

TEST_F(CaliberMappingTest, MapVoucherChildCalibersWritesTheCompactedBudgetSlots) {
  struct Case {
    const char* name;
    CaliberPairs line;
    std::map<int, std::string> fields;
    CaliberPairs expected;
  };
  const std::vector<Case> cases = {
      {"unmapped keys and blank fields leave the line",
       {"Vendor", "V1", "Warehouse", "W1", "", ""},
       {{1, "   "}},
       {"Vendor", "V1", "Warehouse", "W1", "", ""}},
      {"three mapped calibers leave no slot for the fields",
       {"Department", "0102", "ExpenseItem", "E1", "Department", "02"},
       {{1, "P1"}},
       {"BDept", "D01", "BExp", "X1", "BDept", "D02"}},
      {"a field fills the first free slot before the mapped pair 2",
       {"Vendor", "V1", "Department", "01", "Warehouse", "W1"},
       {{4, "F4"}},
       {"BExp", "X4", "BDept", "D01", "", ""}},
      {"slot 1 alone keeps the line's pairs 2 and 3",
       {"Department", "0102", "Vendor", "V1", "Warehouse", "W1"},
       {},
       {"BDept", "D01", "Vendor", "V1", "Warehouse", "W1"}},
      {"a code without budget code frees its slot for the next field",
       {"Department", "99", "", "", "", ""},
       {{1, "P9"}, {2, " A1 "}},
       {"BArea", "R1", "", "", "", ""}},
      {"slots 1 and 3 move together",
       {"Department", "01", "Vendor", "V1", "ExpenseItem", "E1"},
       {},
       {"BDept", "D01", "BExp", "X1", "", ""}},
      {"slot 2 alone moves to the front",
       {"Vendor", "V1", "ExpenseItem", "E1", "Warehouse", "W1"},
       {},
       {"BExp", "X1", "", "", "", ""}},
      {"slot 3 alone moves to the front",
       {"Vendor", "V1", "Warehouse", "W1", "Department", "02"},
       {},
       {"BDept", "D02", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    auto line = LineOf(c.line, UserFields(c.fields));
    control_->MapVoucherChildCalibers(line);
    EXPECT_EQ(Text(CalibersOf(*line)), Text(c.expected)) << c.name;
  }
}

TEST_F(CaliberMappingTest, UserFieldsThatAreNoDocumentAreSkippedButAMissingFieldFails) {
  for (const char* cdefine : {"", "not xml", "<?xml version='1.0'?>"}) {
    auto line = LineOf({"Department", "01", "", "", "", ""}, cdefine);
    control_->MapVoucherChildCalibers(line);
    EXPECT_EQ(Text(CalibersOf(*line)), Text({"BDept", "D01", "", "", "", ""})) << cdefine;
  }
  std::string incomplete = UserFields({{1, "P1"}});
  incomplete.replace(incomplete.find("<cdefine7></cdefine7>"), 21, "");
  auto line = LineOf({"Department", "01", "", "", "", ""}, incomplete);
  try {
    control_->MapVoucherChildCalibers(line);
    FAIL() << "a missing field must fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kObjectNotSet);
    EXPECT_NE(e.description().find("cdefine7"), std::string::npos) << e.description();
  }
  EXPECT_EQ(line->CaliberKey1(), "Department");
}

TEST_F(CaliberMappingTest, MatchVoucherChildToRuleTakesTheFirstFittingRelation) {
  f_.AddRule({.itemCode = "6601", .key1 = "BDept", .key2 = "BProj", .key3 = ""});
  f_.AddSubjectMapping(
      {.itemCode = "6601", .subjectCode = "6601", .fixed = {"Fixed1", "F1", "", "", "", ""}});
  f_.AddSubjectMapping(
      {.itemCode = "6601", .subjectCode = "660101", .fixed = {"Longer", "L1", "", "", "", ""}});

  auto unfit = LineOf({"Department", "01", "", "", "", ""}, "", "5501");
  EXPECT_EQ(control_->MatchVoucherChildToRule(unfit, LoadRule()), nullptr);
  EXPECT_EQ(Text(CalibersOf(*unfit)), Text({"Department", "01", "", "", "", ""}));

  // The shorter subject code comes first and wins; its fixed pair completes the slots.
  auto line = LineOf({"Department", "0102", "", "", "", ""}, "", "66010101");
  EXPECT_EQ(control_->MatchVoucherChildToRule(line, LoadRule()), line);
  EXPECT_EQ(Text(CalibersOf(*line)), Text({"BDept", "D01", "Fixed1", "F1", "", ""}));
}

TEST_F(CaliberMappingTest, MatchVoucherChildToRuleFillsWhatTheMapLacksFromTheRelation) {
  f_.AddCaliberMapping("cDefine5", "BProj", {{"P5", "J5"}});
  f_.AddRule({.itemCode = "6601", .key1 = "BDept", .key2 = "BProj", .key3 = ""});
  f_.AddSubjectMapping({.itemCode = "6601",
                        .subjectCode = "",
                        .fixed = {"BDept", "D09", "BDept", "D77", "Fixed3", "F3"}});
  struct Case {
    const char* name;
    CaliberPairs line;
    std::map<int, std::string> fields;
    CaliberPairs expected;
  };
  const std::vector<Case> cases = {
      // Vendor is not in the map: slot 2 takes the fixed pair 2 as it stands, while the
      // completion does not place the fixed pair 1 again (its key is held).
      {"an unmapped caliber takes the fixed pair of its number",
       Pairs("Department", "01", "Vendor", "V1"),
       {},
       Pairs("BDept", "D01", "BDept", "D77", "Fixed3", "F3")},
      // Field 2 maps to BArea, none of the rule's keys: its slot stays free for field 5.
      {"a field outside the rule's keys gives no code",
       Pairs("Department", "01", "Department", "99"),
       {{2, "A1"}, {5, "P5"}},
       Pairs("BDept", "D01", "BProj", "J5", "Fixed3", "F3")},
      {"an unmapped field takes the fixed pair of its slot",
       Pairs("Department", "01", "Department", "99"),
       {{3, "anything"}},
       Pairs("BDept", "D01", "BDept", "D77", "Fixed3", "F3")},
      {"without fields the held key keeps the fixed pair 2 out",
       Pairs("Department", "01", "Department", "99"),
       {},
       Pairs("BDept", "D01", "Fixed3", "F3")},
  };
  for (const Case& c : cases) {
    auto line = LineOf(c.line, UserFields(c.fields), "6601");
    ASSERT_EQ(control_->MatchVoucherChildToRule(line, LoadRule()), line) << c.name;
    EXPECT_EQ(Text(CalibersOf(*line)), Text(c.expected)) << c.name;
  }
}

TEST_F(CaliberMappingTest, ReFillCalibersPlacesACompletePairOnce) {
  struct Case {
    const char* name;
    CaliberPairs slots;
    std::string key, code;
    CaliberPairs expected;
  };
  const std::vector<Case> cases = {
      {"first free slot", {"A", "1", "", "", "", ""}, "B", "2", {"A", "1", "B", "2", "", ""}},
      {"slot 1 when free", {"", "", "A", "1", "", ""}, "B", "2", {"B", "2", "A", "1", "", ""}},
      {"slot 3", {"A", "1", "C", "3", "", ""}, "B", "2", {"A", "1", "C", "3", "B", "2"}},
      {"key already placed", {"A", "1", "", "", "", ""}, "A", "9", {"A", "1", "", "", "", ""}},
      {"no code", {"A", "1", "", "", "", ""}, "B", "", {"A", "1", "", "", "", ""}},
      {"no key", {"A", "1", "", "", "", ""}, "", "2", {"A", "1", "", "", "", ""}},
      {"all slots taken", {"A", "1", "B", "2", "C", "3"}, "D", "4", {"A", "1", "B", "2", "C", "3"}},
  };
  for (const Case& c : cases) {
    CaliberPairs s = c.slots;
    control_->ReFillCalibers(s.key1, s.key2, s.key3, s.code1, s.code2, s.code3, c.key, c.code);
    EXPECT_EQ(Text(s), Text(c.expected)) << c.name;
  }
}

TEST_F(CaliberMappingTest, CompareCalibersCoversDeeperCodesOfTheRecordsKeys) {
  struct Case {
    const char* name;
    CaliberPairs record;
    CaliberPairs line;
    bool covered;
  };
  const std::vector<Case> cases = {
      {"record code above the line code", Pairs("Dept", "01"), Pairs("Dept", "0101"), true},
      {"record code below the line code", Pairs("Dept", "0101"), Pairs("Dept", "01"), false},
      {"empty codes on both sides", Pairs("Dept", ""), Pairs("Dept", ""), true},
      {"empty record code accepts any code", Pairs("Dept", ""), Pairs("Dept", "07"), true},
      {"record without calibers", Pairs(), Pairs("Dept", "01", "Cust", "C1"), true},
      {"record key the line lacks", Pairs("Dept", "01", "Cust", "C1"), Pairs("Dept", "01"), false},
      {"extra line calibers", Pairs("Cust", "C1"), Pairs("Dept", "01", "Cust", "C1", "Proj", "P"),
       true},
      {"line key that begins with the record key", Pairs("Dept", "01"), Pairs("DeptX", "01"), true},
      {"record key that begins with the line key", Pairs("DeptX", "01"), Pairs("Dept", "01"),
       false},
      {"codes compared with letter case", Pairs("Dept", "a"), Pairs("Dept", "A1"), false},
      // The first record pair takes the first fitting line pair, which leaves the second
      // record pair without a partner.
      {"greedy order", Pairs("D", "", "DX", "1"), Pairs("DX", "1", "Y", ""), false},
      {"greedy order with a spare partner", Pairs("D", "", "DX", "1"), Pairs("DY", "", "DX", "1"),
       true},
      {"repeated record key counts once", Pairs("Dept", "01", "Dept", "99"), Pairs("Dept", "01"),
       true},
      {"repeated line key counts once", Pairs("Dept", "02"), Pairs("Dept", "01", "Dept", "02"),
       false},
      {"record pair without a key asks for nothing", Pairs("", "x", "Dept", "01"),
       Pairs("Dept", "0101"), true},
      {"one line pair covers one record pair", Pairs("D", "1", "DX", "1"), Pairs("DX", "1"), false},
  };
  for (const Case& c : cases) {
    auto record = std::make_shared<clsFactData>();
    SetCalibers(*record, c.record);
    const CaliberPairs& l = c.line;
    EXPECT_EQ(control_->CompareCalibers(record, l.key1, l.code1, l.key2, l.code2, l.key3, l.code3),
              c.covered)
        << c.name;
  }
}

TEST_F(CaliberMappingTest, MatchCaliberPairRemovesOnePairFromEachSide) {
  Dictionary record;
  record.Add("", Variant("x"));
  record.Add("Cust", Variant("C"));
  record.Add("Dept", Variant("01"));
  Dictionary line;
  line.Add("Dept", Variant("0101"));
  line.Add("Cust", Variant("C1"));
  control_->MatchCaliberPair(record, line);
  EXPECT_EQ(record.Keys(), (std::vector<std::string>{"", "Dept"}));
  EXPECT_EQ(line.Keys(), (std::vector<std::string>{"Dept"}));

  Dictionary unmatched;
  unmatched.Add("Proj", Variant("P"));
  control_->MatchCaliberPair(unmatched, line);
  EXPECT_EQ(unmatched.Count(), 1);
  EXPECT_EQ(line.Count(), 1);
}

}  // namespace
}  // namespace corvane
