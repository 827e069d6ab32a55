/*
 * Tests GetControlData with request XML built by Row and Request, and with answers parsed back by
 * AnswerRows. The fixture sets up items 66 and 6601, a money and a quantity target group, a
 * department archive and a subject mapping. Each test adds rules and fact families, calls the
 * control, then checks rows, figure texts, CheckRight calls or the trace. The request figures b, f
 * and r are placeholders, so a test can see which columns the answer overwrote and which it
 * copied.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/clsControl.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

// One request row of an item (or subject) and calibers, with the figures the caller already
// shows; `extra` goes at the end of the row.
std::string Row(const std::string& itemCode, const CaliberPairs& c, const std::string& extra = "") {
  // Holds ItemCode, the six caliber elements and the three money figures; quantity figures or a
  // Code element go in through extra.
  return "<Row><ItemCode>" + itemCode + "</ItemCode><CaliberKey1>" + c.key1 +
         "</CaliberKey1><CaliberCode1>" + c.code1 + "</CaliberCode1><CaliberKey2>" + c.key2 +
         "</CaliberKey2><CaliberCode2>" + c.code2 + "</CaliberCode2><CaliberKey3>" + c.key3 +
         "</CaliberKey3><CaliberCode3>" + c.code3 +
         "</CaliberCode3><BudgetValue>b</BudgetValue><FactValue>f</FactValue>"
         "<RemnantValue>r</RemnantValue>" +
         extra + "</Row>";
}

// The default date lies in March, the third month of the test families.
std::string Request(const std::string& rows, const std::string& controlObject = "NE",
                    const std::string& date = "2026-03-15") {
  return "<Request><Date>" + date + "</Date><ControlObject>" + controlObject + "</ControlObject>" +
         rows + "</Request>";
}

std::vector<xml::XmlNode> AnswerRows(const std::string& answer) {
  xml::XmlDocument doc;
  // Fails the test when the answer is not XML.
  EXPECT_TRUE(doc.LoadXml(answer)) << answer;
  return doc.SelectNodes("/ControlData/Row");
}

std::string Text(const xml::XmlNode& row, const std::string& name) {
  return row.SelectSingleNode(name).Text();
}

// Travel (6601) under a monthly rule keyed by the budget department for expense claims and
// the general ledger, its subject 6601 mapped to it.
class ControlDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Item 66 carries its own rule in one test; target group 002 has the quantity type 2.
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddTargetGroup("002", 2, "Pieces");
    f_.AddArchive("BDept", "Department", {{"D0", "Sales"}, {"D01", "Sales east"}});
    f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
    control_ = f_.NewControl();
  }

  void AddTravelRule(const std::string& group = "001") {
    std::string rule = f_.AddRule(
        {.itemCode = "6601", .targetGroup = group, .sysIds = {"NE", "GL"}, .key1 = "BDept"});
    // The target code's type and group follow the chosen group, so 002 makes a quantity rule.
    f_.AddParameter(rule, {.targetCode = FactTarget(2, group == "002" ? 2 : 1, group)});
  }

  // Actual 100.5 and 50 in January and February, a budget of 200 a month for three months
  // and 300 in April.
  void AddTravelFamily(const std::string& code = "D01", const std::string& group = "001") {
    f_.AddFactFamily({.itemCode = "6601",
                      .targetGroup = group,
                      .type = group == "002" ? 2 : 1,
                      .calibers = {"BDept", code},
                      .actual = {100.5, 50},
                      .budget = {200, 200, 200, 300}});
  }

  CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

TEST_F(ControlDataTest, MoneyRowHoldsTheTwentyFourElements) {
  AddTravelRule();
  AddTravelFamily();

  // A lower-case ne and a dotted date are echoed unchanged.
  const std::string answer =
      control_->GetControlData(Request(Row("6601", {"BDept", "D01"}), "ne", "2026.03.15"));

  // March has a budget of 200, no actual and a remnant of 200. The sums run to March: a budget of
  // 600 less an actual of 150.5 leaves 449.5. The year budget is 200 × 3 + 300 = 900.
  EXPECT_EQ(answer,
            "<ControlData><Date>2026.03.15</Date><ControlObject>ne</ControlObject><Row>"
            "<ItemCode>6601</ItemCode><ItemName>Travel</ItemName>"
            "<CaliberKey1>BDept</CaliberKey1><CaliberKeyName1>Department</CaliberKeyName1>"
            "<CaliberCode1>D01</CaliberCode1><CaliberCodeName1>Sales east</CaliberCodeName1>"
            "<CaliberKey2/><CaliberKeyName2/><CaliberCode2/><CaliberCodeName2/>"
            "<CaliberKey3/><CaliberKeyName3/><CaliberCode3/><CaliberCodeName3/>"
            "<BudgetValue>200.</BudgetValue><FactValue>0</FactValue>"
            "<RemnantValue>200.</RemnantValue>"
            "<BudgetQuantity/><FactQuantity/><RemnantQuantity/>"
            "<BudgetSumValue>600.</BudgetSumValue><BudgetYearValue>900.</BudgetYearValue>"
            "<FactSumValue>150.5</FactSumValue><RemnantSumValue>449.5</RemnantSumValue>"
            "</Row></ControlData>");
  // The group's own record is asked for the query right.
  auto calls = f_.AuthorityService()->CallsOf("CheckRight");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1],
            Variant(clsControl::AuthString("6601", "BDept", "D01", "", "", "", "")));
}

TEST_F(ControlDataTest, QuantityRuleFillsTheQuantityColumns) {
  AddTravelRule("002");
  AddTravelFamily("D01", "002");

  auto rows = AnswerRows(control_->GetControlData(
      Request(Row("6601", {"BDept", "D01"},
                  "<BudgetQuantity>bq</BudgetQuantity><FactQuantity>fq</FactQuantity>"
                  "<RemnantQuantity>rq</RemnantQuantity>"))));

  ASSERT_EQ(rows.size(), 1u);
  // Money figures keep the request's placeholders while the quantity columns take March's figures;
  // the cumulative sums stay in the money sum columns.
  EXPECT_EQ(Text(rows[0], "BudgetValue"), "b");
  EXPECT_EQ(Text(rows[0], "FactValue"), "f");
  EXPECT_EQ(Text(rows[0], "RemnantValue"), "r");
  EXPECT_EQ(Text(rows[0], "BudgetQuantity"), "200.");
  EXPECT_EQ(Text(rows[0], "FactQuantity"), "0");
  EXPECT_EQ(Text(rows[0], "RemnantQuantity"), "200.");
  EXPECT_EQ(Text(rows[0], "FactSumValue"), "150.5");
}

TEST_F(ControlDataTest, FiguresWithoutDigitsAreWrittenZero) {
  struct Case {
    double actual;
    double budget;
    std::string fact;
    std::string budgetText;
    std::string remnant;
  };
  // Remnant is budget less actual here: 12 − 11.5 gives .5 and 12 − 12.5 gives -.5.
  const std::vector<Case> cases = {
      {0, 0, "0", "0", "0"},
      {0.001, 0, "0", "0", "0"},        // rounds to "-." as a remnant
      {0, 0.004, "0", "0", "0"},        // rounds to "."
      {11.5, 12, "11.5", "12.", ".5"},  // kept as the format writes them
      {12.5, 12, "12.5", "12.", "-.5"},
  };
  for (const Case& c : cases) {
    // Each case gets its own fixture with one January figure, so the January row shows the figures
    // directly.
    CheckFixture f;
    f.AddItem("6601", "Travel");
    f.AddTargetGroup("001", 1, "Money");
    f.AddParameter(f.AddRule({.itemCode = "6601"}), {.targetCode = FactTarget(2, 1)});
    f.AddFactFamily({.itemCode = "6601", .actual = {c.actual}, .budget = {c.budget}});
    auto rows =
        AnswerRows(f.NewControl()->GetControlData(Request(Row("6601", {}), "NE", "2026-01-15")));
    ASSERT_EQ(rows.size(), 1u) << c.actual;
    EXPECT_EQ(Text(rows[0], "FactValue"), c.fact) << c.actual;
    EXPECT_EQ(Text(rows[0], "BudgetValue"), c.budgetText) << c.actual;
    EXPECT_EQ(Text(rows[0], "RemnantValue"), c.remnant) << c.actual;
  }
}

TEST_F(ControlDataTest, FailingRequestRowIsSkippedAlone) {
  AddTravelRule();
  AddTravelFamily();
  // An item whose rule has no control parameter.
  f_.AddItem("6609", "Other");
  f_.AddRule({.itemCode = "6609", .key1 = "BDept"});
  const std::string good = Row("6601", {"BDept", "D01"});
  // Lacks CaliberCode3, so reading the row fails.
  const std::string noCode3 =
      "<Row><ItemCode>6601</ItemCode><CaliberKey1>BDept</CaliberKey1><CaliberCode1>D01"
      "</CaliberCode1><CaliberKey2/><CaliberCode2/><CaliberKey3/></Row>";
  // Has all calibers but no BudgetValue, so making its answer row fails before the row is
  // attached.
  const std::string noFigures =
      "<Row><ItemCode>6601</ItemCode><CaliberKey1>BDept</CaliberKey1><CaliberCode1>D01"
      "</CaliberCode1><CaliberKey2/><CaliberCode2/><CaliberKey3/><CaliberCode3/></Row>";
  // A second caliber key with no code; the row is skipped without error.
  const std::string incomplete = Row("6601", {"BDept", "D01", "BProj", ""});

  auto rows = AnswerRows(control_->GetControlData(
      Request(noCode3 + good + Row("6609", {"BDept", "D01"}) + noFigures + incomplete + good)));

  // Of six request rows only the two good ones answer, each with March's remnant.
  ASSERT_EQ(rows.size(), 2u);
  for (const xml::XmlNode& row : rows) EXPECT_EQ(Text(row, "RemnantValue"), "200.");

  // A date outside every period fails the monthly rows only.
  auto late = AnswerRows(control_->GetControlData(Request(good, "NE", "2027-01-01")));
  EXPECT_TRUE(late.empty());
}

TEST_F(ControlDataTest, FailingRowLeavesItsErrorInTheTrace) {
  const std::string folder = f_.Server().Folder();
  setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1);
  // Switches the trace on in the config folder; the log's err entry then holds the caught message.
  IniFile::WriteString(folder + "/" + IniFunction::kSwitchFileName, "Config", "WriteLog", "True");
  // A rule without a control parameter: the row fails with a message naming the item and target
  // group.
  f_.AddRule({.itemCode = "6601"});

  control_->GetControlData(Request(Row("6601", {})));

  unsetenv("CORVANE_CONFIG_DIR");
  EXPECT_EQ(
      IniFile::GetString(folder + "/" + IniFunction::kLogFileName, "GetControlData", "err", ""),
      "没有找到项目编码：6601,指标组编码：001的控制规则的控制参数");
}

TEST_F(ControlDataTest, FirstRecordOfAGroupDecidesForIt) {
  AddTravelRule();
  AddTravelFamily("D0");
  AddTravelFamily("D01");
  // The selection asks once per caliber combination and is admitted; the groups are asked
  // next, and D01 is outside the caliber group only when asked the second time: a later
  // record of the group, if asked, would be inside.
  auto askedD01 = std::make_shared<int>(0);
  // Answers through the tenth argument as text, counting the questions about D01 and answering
  // false to the second one.
  f_.BudgetService()->On("IsInCaliberGroup", [askedD01](std::vector<Variant>& args) {
    const bool d01 = args[4].ToString() == "D01";
    if (d01) ++*askedD01;
    args[9] = Variant(d01 && *askedD01 == 2 ? "false" : "true");
    return args[9];
  });

  auto rows = AnswerRows(control_->GetControlData(Request(Row("6601", {"BDept", "D01"}))));

  // Both questions about D01 were asked and the second dropped its group; no later D01 record was
  // asked.
  EXPECT_EQ(*askedD01, 2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "CaliberCode1"), "D0");
}

TEST_F(ControlDataTest, EachRuleGivesItsOwnRowsPerGroup) {
  AddTravelRule();
  AddTravelFamily("D0");
  AddTravelFamily("D01");
  // A second rule on item 66 with its own D01 family, with a budget of 10 a month.
  f_.AddParameter(f_.AddRule({.itemCode = "66", .key1 = "BDept"}),
                  {.targetCode = FactTarget(2, 1)});
  f_.AddFactFamily({.itemCode = "66", .calibers = {"BDept", "D01"}, .budget = {10, 10, 10}});

  auto rows = AnswerRows(control_->GetControlData(Request(Row("6601", {"BDept", "D01"}))));

  // Three rows: the 66 rule's one group first, then the travel rule's D0 and D01 groups.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Text(rows[0], "ItemCode"), "66");
  EXPECT_EQ(Text(rows[0], "ItemName"), "Expenses");
  EXPECT_EQ(Text(rows[0], "RemnantValue"), "10.");
  EXPECT_EQ(Text(rows[1], "CaliberCode1"), "D0");
  EXPECT_EQ(Text(rows[2], "CaliberCode1"), "D01");
  EXPECT_EQ(Text(rows[2], "CaliberCodeName1"), "Sales east");
}

TEST_F(ControlDataTest, RefusedGroupIsLeftOut) {
  AddTravelRule();
  AddTravelFamily("D0");
  AddTravelFamily("D01");
  // The rule's first record is of D0; only D01's own record is refused.
  f_.AuthorityService()->On("CheckRight", [](std::vector<Variant>& args) {
    // Refuses any request whose text holds D01 in the code2 element and grants the rest.
    args[3] =
        Variant(args[1].ToString().find("<code2>D01</code2>") != std::string::npos ? "no" : "");
    return args[3];
  });

  auto rows = AnswerRows(control_->GetControlData(Request(Row("6601", {"BDept", "D01"}))));

  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0], "CaliberCode1"), "D0");
}

TEST_F(ControlDataTest, GeneralLedgerRowsNameTheirSubject) {
  AddTravelRule();
  AddTravelFamily();
  // Ledger department 01 maps to budget department D01.
  f_.Account("insert into Department (cDepCode) values ('01')");
  f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
  // ItemCode x is ignored because Code names the subject; the empty figures are filled in by the
  // answer.
  const std::string bySubject =
      "<Row><ItemCode>x</ItemCode><Code>660101</Code><CaliberKey1>Department</CaliberKey1>"
      "<CaliberCode1>01</CaliberCode1><CaliberKey2/><CaliberCode2/><CaliberKey3/><CaliberCode3/>"
      "<BudgetValue/><FactValue/><RemnantValue/></Row>";
  // Without a Code element, the item code 660102 is read as the subject.
  const std::string byItemCode = Row("660102", {"Department", "01"});
  for (const char* controlObject : {"GL", "gl"}) {
    auto rows =
        AnswerRows(control_->GetControlData(Request(bySubject + byItemCode, controlObject)));
    ASSERT_EQ(rows.size(), 2u) << controlObject;
    EXPECT_EQ(Text(rows[0], "ItemCode"), "6601");
    EXPECT_EQ(Text(rows[0], "CaliberCode1"), "D01");
    EXPECT_EQ(Text(rows[0], "RemnantValue"), "200.");
  }
  // A subject that maps to no item ends the whole answer empty, rows made before included.
  EXPECT_EQ(control_->GetControlData(Request(byItemCode + Row("9999", {"Department", "01"}), "GL")),
            "");
}

TEST_F(ControlDataTest, EmptyUserAndMissingBudgetLinkGiveNoRows) {
  AddTravelRule();
  AddTravelFamily();
  const std::string request = Request(Row("6601", {"BDept", "D01"}));
  // The suite's authority service refuses a context without user.
  RegisterSuiteDefaults();
  // Nothing on this control bound a user, so every right question goes out with an empty user and
  // is refused.
  EXPECT_TRUE(AnswerRows(control_->GetControlData(request)).empty());

  f_.Account("delete from BG_BudgetAccount");
  // Without the budget link the answer holds only the echoed header.
  EXPECT_EQ(f_.NewControl()->GetControlData(request),
            "<ControlData><Date>2026-03-15</Date><ControlObject>NE</ControlObject></ControlData>");
}

TEST_F(ControlDataTest, RequestWithoutRowsAndUnreadableRequests) {
  EXPECT_EQ(control_->GetControlData(Request("")),
            "<ControlData><Date>2026-03-15</Date><ControlObject>NE</ControlObject></ControlData>");
  // Unparsable XML, a missing Date and a missing ControlObject all raise kObjectNotSet out of the
  // call.
  for (const std::string& request :
       {std::string("<Request"), std::string("<Request><Date>2026-03-15</Date></Request>"),
        std::string("<Request><ControlObject>NE</ControlObject></Request>")}) {
    EXPECT_EQ(test::ErrorNumberOf([&] { control_->GetControlData(request); }),
              errnum::kObjectNotSet)
        << request;
  }
}

TEST_F(ControlDataTest, CodesWithQuotesAndWildcardsFindNothing) {
  AddTravelRule();
  AddTravelFamily();
  // Quotes and wildcard characters in item or caliber codes match no data.
  for (const char* code : {"66'01", "66%", "6_01", "66]01", "' or ''='"}) {
    EXPECT_TRUE(AnswerRows(control_->GetControlData(Request(Row(code, {"BDept", "D01"})))).empty())
        << code;
    EXPECT_TRUE(AnswerRows(control_->GetControlData(Request(Row("6601", {"BDept", code})))).empty())
        << code;
  }
  // XML special characters in the request come back escaped.
  const std::string answer =
      control_->GetControlData(Request(Row("6601", {"BDept", "D01"}), "N&amp;E", "2026-03-15"));
  // The escaped ampersand is parsed, then written back escaped.
  EXPECT_NE(answer.find("<ControlObject>N&amp;E</ControlObject>"), std::string::npos) << answer;
}

}  // namespace
}  // namespace corvane
