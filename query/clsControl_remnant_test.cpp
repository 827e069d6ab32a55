/*
 * Tests drive clsControl::GetRemnantBudgetValue end to end and compare the whole answer text or
 * the raised error number. CheckFixture stands up items, target groups, archives, rules, control
 * parameters, fact families and stub services; Request writes the XML with all six caliber
 * elements, and RefuseWhere scripts the authority stub's CheckRight. RemnantBudgetTest prepares
 * one travel item and a department archive for most tests, while the table-driven tests build a
 * fresh fixture per case to vary the period type or control sign. The cases cover the period,
 * cumulative and closing lines, the no-budget exits, subject requests from the general ledger,
 * refused rights, caliber lines and error handling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::CaliberPairs;
using test::CheckFixture;
using test::FactTarget;

// Compared verbatim with the answer, these must match the texts the fixture's resources give for
// the no-budget and no-query-right messages.
constexpr const char* kNoBudget = "没有预算";
constexpr const char* kNoQueryRight = "当前用户没有科目+辅助核算对应的预算项目+预算口径的查询权限";

std::string Request(const std::string& code, const std::string& date, const CaliberPairs& c,
                    const std::string& extra = "") {
  // Every caliber element is written even when empty, since a missing element raises instead of
  // reading as ""; extra goes just before the closing tag.
  return "<Request><Code>" + code + "</Code><Date>" + date + "</Date><CaliberKey1>" + c.key1 +
         "</CaliberKey1><CaliberCode1>" + c.code1 + "</CaliberCode1><CaliberKey2>" + c.key2 +
         "</CaliberKey2><CaliberCode2>" + c.code2 + "</CaliberCode2><CaliberKey3>" + c.key3 +
         "</CaliberKey3><CaliberCode3>" + c.code3 + "</CaliberCode3>" + extra + "</Request>";
}

// The authority service refuses the requests whose text holds `part`.
void RefuseWhere(CheckFixture& f, const std::string& part) {
  f.AuthorityService()->On("CheckRight", [part](std::vector<Variant>& args) {
    // args[1] is the authority text; the stub writes its answer into args[3] and returns it, and
    // any non-empty answer counts as a refusal.
    args[3] = Variant(args[1].ToString().find(part) != std::string::npos ? "refused" : "");
    return args[3];
  });
}

// Travel (6601) under a monthly money rule keyed by the budget department, for expense
// claims; the department's values D0 and D01 are named.
class RemnantBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.AddItem("66", "Expenses");
    f_.AddItem("6601", "Travel");
    f_.AddTargetGroup("001", 1, "Money");
    f_.AddArchive("BDept", "Department", {{"D0", "Sales"}, {"D01", "Sales east"}});
    // Maps subject 6601 to item 6601 so general-ledger requests reach the travel rule.
    f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601"});
    control_ = f_.NewControl();
  }

  std::string AddTravelRule(const std::string& sign = ">") {
    // Both NE and GL are listed, so subsystems other than these two find no rule.
    std::string rule = f_.AddRule({.itemCode = "6601", .sysIds = {"NE", "GL"}, .key1 = "BDept"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlSign = sign});
    return rule;
  }

  // Actual 100.5 and 50 in January and February, a budget of 200 a month for three months
  // and 300 in April, 5000 brought forward.
  void AddTravelFamily(const std::string& code = "D01", int16_t periodType = 0) {
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = {"BDept", code},
                      .periodType = periodType,
                      .actual = {100.5, 50},
                      .budget = {200, 200, 200, 300},
                      .openingBudget = 5000});
  }

  std::string Ask(const std::string& request, const std::string& sysId = "NE") {
    return control_->GetRemnantBudgetValue(request, sysId);
  }

  CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

// Block of the travel rule: heading, calibers, period, then the remnants of the period
// amount, the running total and the closing balance (this period and the last).
constexpr const char* kTravelMarch =
    "\r\n预算项目：(6601)Travel 金额指标组类型(001)Money指标 \r\n"
    "\r\n控制口径：(Department:Sales east)"
    "\r\n3月份\r\n"
    "当期可用预算：200.\r\n"
    "累计可用预算：449.5\r\n"
    "预算余额：5,449.5\r\n"
    "末期预算余额：5,749.5\r\n";

TEST_F(RemnantBudgetTest, MonthlyRuleShowsPeriodCumulativeAndClosingRemnants) {
  AddTravelRule();
  AddTravelFamily();
  std::shared_ptr<clsFactDatas> before = control_->GetFactDatas();

  const std::string answer = Ask(Request("6601", "2026.03.15", {"BDept", "D01"}));

  // March traced: period 200 budget minus no actual is 200; cumulative 3×200 − (100.5+50) is
  // 449.5; the balance adds the 5000 brought forward, 5449.5; the last period adds April's 300,
  // 5749.5.
  EXPECT_EQ(answer, kTravelMarch);
  // The question keeps no fact data behind.
  EXPECT_NE(control_->GetFactDatas(), before);
  // The group's record is asked for the query right.
  auto calls = f_.AuthorityService()->CallsOf("CheckRight");
  ASSERT_EQ(calls.size(), 1u);
  // The authority text comes from the record's calibers, with the unused slots empty.
  EXPECT_EQ(calls[0].args[1],
            Variant(clsControl::AuthString("6601", "BDept", "D01", "", "", "", "")));
  // The right code passed is the one for the query right.
  EXPECT_EQ(calls[0].args[2], Variant("12"));
}

TEST_F(RemnantBudgetTest, PeriodLineFollowsThePeriodTypeOfTheRecords) {
  struct Case {
    const char* name;
    int16_t periodType;
    std::string date;
    std::string periodLine;
    std::string periodRemnant;
  };
  // Quarterly: the second quarter holds February's actual; yearly: the one period holds
  // January's actual and budget, and the date is never read.
  const std::vector<Case> cases = {
      {"monthly, March", 0, "2026-03-15", "\r\n3月份\r\n", "200."},
      {"monthly, April", 0, "2026-04-01", "\r\n4月份\r\n", "300."},
      {"quarterly, May", 1, "2026-05-10", "\r\n2季度\r\n", "150."},
      {"quarterly, December", 1, "2026-12-31", "\r\n4季度\r\n", "300."},
      {"yearly", 2, "no date", "\r\n可用预算金额:\r\n", "99.5"},
      {"yearly, type 3", 3, "no date", "\r\n可用预算金额:\r\n", "99.5"},
  };
  // A fresh fixture per case keeps records of one period type from mixing with another's.
  for (const Case& c : cases) {
    CheckFixture f;
    f.AddItem("6601", "Travel");
    f.AddTargetGroup("001", 1, "Money");
    f.AddParameter(f.AddRule({.itemCode = "6601", .key1 = "BDept"}),
                   {.targetCode = FactTarget(2, 1)});
    f.AddFactFamily({.itemCode = "6601",
                     .calibers = {"BDept", "D01"},
                     .periodType = c.periodType,
                     .actual = {100.5, 50},
                     .budget = {200, 200, 200, 300}});
    // The yearly cases still send a Date element, because a missing one raises even when the date
    // is not used.
    const std::string answer =
        f.NewControl()->GetRemnantBudgetValue(Request("6601", c.date, {"BDept", "D01"}), "NE");
    // Traced: quarter 2 has budget 200 and actual 50, so 150; the yearly period has 200 and 100.5,
    // so 99.5.
    EXPECT_NE(answer.find(c.periodLine + "当期可用预算：" + c.periodRemnant + "\r\n"),
              std::string::npos)
        << c.name << "\n"
        << answer;
  }
}

TEST_F(RemnantBudgetTest, NothingToShowAnswersNoBudget) {
  AddTravelRule();
  AddTravelFamily();
  struct Case {
    const char* name;
    std::string request;
    std::string sysId;
    bool admitted;
    bool readsFacts;
  };
  const std::vector<Case> cases = {
      {"caliber key without code", Request("6601", "2026-03-15", {"BDept", "D01", "BProj", ""}),
       "NE", true, false},
      {"subject mapped to no item", Request("9999", "2026-03-15", {}), "GL", true, false},
      {"item without started rules", Request("6602", "2026-03-15", {"BDept", "D01"}), "NE", true,
       false},
      {"subsystem without rules", Request("6601", "2026-03-15", {"BDept", "D01"}), "ST", true,
       false},
      {"caliber without records", Request("6601", "2026-03-15", {"BDept", "D02"}), "NE", true,
       false},
      {"records outside every caliber group", Request("6601", "2026-03-15", {"BDept", "D01"}), "NE",
       false, true},
  };
  for (const Case& c : cases) {
    // readsFacts tells the early exits, which never ask for caliber groups, apart from the last
    // case, where records exist but no group admits them.
    f_.BudgetService()->Answer("IsInCaliberGroup", 9, Variant(c.admitted ? "true" : "false"));
    // Counting before the call compares only the calls this case made.
    const size_t asked = f_.BudgetService()->CallsOf("IsInCaliberGroup").size();
    EXPECT_EQ(Ask(c.request, c.sysId), kNoBudget) << c.name;
    EXPECT_EQ(f_.BudgetService()->CallsOf("IsInCaliberGroup").size() > asked, c.readsFacts)
        << c.name;
  }
}

TEST_F(RemnantBudgetTest, GeneralLedgerAsksBySubjectInAnyLetterCase) {
  AddTravelRule();
  AddTravelFamily();
  // Account department 01 maps to BDept D01, so subject 660101 with Department:01 reaches the
  // travel rule and gives the same March block.
  f_.Account("insert into Department (cDepCode) values ('01')");
  f_.AddCaliberMapping("Department", "BDept", {{"01", "D01"}});
  std::string userFields;
  // Sixteen empty user fields under cdefine, which only the general-ledger path reads.
  for (int i = 1; i <= 16; ++i) userFields += "<cdefine" + std::to_string(i) + "/>";
  const std::string request = Request("660101", "2026-03-15", {"Department", "01"},
                                      "<cdefine>" + userFields + "</cdefine>");
  for (const char* sysId : {"GL", "gl"}) {
    EXPECT_EQ(Ask(request, sysId), kTravelMarch) << sysId;
  }
}

TEST_F(RemnantBudgetTest, RefusedQueryRightReplacesWhatWasGathered) {
  // The parent rule for 66 is added first, so its block comes before the travel block in the
  // answer.
  std::string parent = f_.AddRule({.itemCode = "66", .key1 = "BDept"});
  f_.AddParameter(parent, {.targetCode = FactTarget(2, 1)});
  AddTravelRule();
  // Item 66 also gets fact records under D01, so its rule yields a block too and must be refused
  // or shown as well.
  f_.AddFactFamily({.itemCode = "66", .calibers = {"BDept", "D01"}, .budget = {10, 10, 10}});
  AddTravelFamily();
  const std::string request = Request("6601", "2026-03-15", {"BDept", "D01"});

  // The later rule refused: its refusal replaces the earlier block.
  RefuseWhere(f_, "<code1>6601</code1>");
  EXPECT_EQ(Ask(request), kNoQueryRight);

  // The earlier rule refused: the later rule appends after the refusal.
  RefuseWhere(f_, "<code1>66</code1>");
  EXPECT_EQ(Ask(request), std::string(kNoQueryRight) + kTravelMarch);
}

TEST_F(RemnantBudgetTest, EachShownGroupIsAskedWithItsOwnRecord) {
  AddTravelRule();
  // D0 covers the request's D01 too, so the rule's records hold two groups, D0's first.
  AddTravelFamily("D0");
  AddTravelFamily("D01");
  const std::string request = Request("6601", "2026-03-15", {"BDept", "D01"});

  const std::string shown = Ask(request);
  // Both groups appear, each named by its own caliber value.
  EXPECT_NE(shown.find("(Department:Sales)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(Department:Sales east)"), std::string::npos) << shown;

  // Only the second group is refused: the rule shows nothing of either.
  RefuseWhere(f_, "<code2>D01</code2>");
  EXPECT_EQ(Ask(request), kNoQueryRight);
}

TEST_F(RemnantBudgetTest, SuiteServicesShowFiguresOnlyToAUserWithTheRight) {
  // With the suite defaults registered, the right comes from data: no user and an ungranted user
  // are both refused.
  RegisterSuiteDefaults();
  AddTravelRule();
  AddTravelFamily();
  f_.System("insert into KA_User (cUser_Id) values ('ann')");
  const std::string request = Request("6601", "2026-03-15", {"BDept", "D01"});

  EXPECT_EQ(Ask(request), kNoQueryRight);
  control_->UserID("ann");
  EXPECT_EQ(Ask(request), kNoQueryRight);
  // A grant on the parent item 66 with value D0 is enough for the 6601 record under D01.
  f_.Budget(
      "insert into BG_AuthorityRight (cUserID, cRightCode, cItemCode, cCaliberKey, cCaliberCode) "
      "values ('ann', '12', '66', 'BDept', 'D0')");
  EXPECT_EQ(Ask(request), kTravelMarch);
}

TEST_F(RemnantBudgetTest, WithoutBudgetLinkTheQuestionFails) {
  AddTravelRule();
  AddTravelFamily();
  // Without the budget link, the budget tables are looked up where they do not exist and the query
  // fails.
  f_.Account("delete from BG_BudgetAccount");
  auto control = f_.NewControl();
  const Error error = test::ErrorOf([&] {
    control->GetRemnantBudgetValue(Request("6601", "2026-03-15", {"BDept", "D01"}), "NE");
  });
  // The budget tables are looked for in the account database.
  EXPECT_NE(error.number(), errnum::kBusiness);
  EXPECT_NE(error.description().find("BG_CtrlRulesMaster"), std::string::npos)
      << error.description();
}

TEST_F(RemnantBudgetTest, ControlSignDecidesTheRemnant) {
  struct Case {
    std::string sign;
    std::string periodRemnant;
  };
  // Traced with March budget 200 and no actual: ">" and ">=" give 200, "<" and "<=" give −200, "="
  // and "" give 0.
  const std::vector<Case> cases = {{">", "200."},   {">=", "200."}, {"<", "-200."},
                                   {"<=", "-200."}, {"=", "0."},    {"", "0."}};
  for (const Case& c : cases) {
    CheckFixture f;
    f.AddItem("66", "Expenses");
    f.AddItem("6601", "Travel");
    f.AddTargetGroup("001", 1, "Money");
    // The rule for 66 comes first, so a sign it left behind would show up in the travel block if
    // it carried over.
    f.AddParameter(f.AddRule({.itemCode = "66"}), {.targetCode = FactTarget(2, 1)});
    f.AddParameter(f.AddRule({.itemCode = "6601"}),
                   {.targetCode = FactTarget(2, 1), .ctrlSign = c.sign});
    f.AddFactFamily({.itemCode = "66", .budget = {10, 10, 10}});
    f.AddFactFamily({.itemCode = "6601", .actual = {100.5, 50}, .budget = {200, 200, 200}});
    const std::string answer =
        f.NewControl()->GetRemnantBudgetValue(Request("6601", "2026-03-15", {}), "NE");
    // A sign outside the four shows 0, never the remnant the rule before left.
    const size_t travel = answer.find("(6601)Travel");
    ASSERT_NE(travel, std::string::npos) << answer;
    EXPECT_NE(answer.find("当期可用预算：" + c.periodRemnant + "\r\n", travel), std::string::npos)
        << "sign " << c.sign << "\n"
        << answer;
  }
}

TEST_F(RemnantBudgetTest, CaliberLineWithoutFirstKeyStartsWithTheSeparator) {
  f_.AddParameter(f_.AddRule({.itemCode = "6601", .key2 = "BDept"}),
                  {.targetCode = FactTarget(2, 1)});
  // The first slot is empty and BDept sits in the second, so the caliber line opens with "," right
  // after the heading's " \r\n".
  f_.AddFactFamily({.itemCode = "6601", .calibers = {"", "", "BDept", "D01"}, .budget = {200}});

  const std::string answer = Ask(Request("6601", "2026-01-15", {"", "", "BDept", "D01"}));

  EXPECT_NE(answer.find(" \r\n,Department:Sales east)\r\n1月份\r\n"), std::string::npos) << answer;
}

TEST_F(RemnantBudgetTest, BusinessErrorsAnswerWithTheirTextOthersAreRaised) {
  // A rule without control parameter.
  f_.AddRule({.itemCode = "6601", .targetGroup = "002", .key1 = "BDept"});
  AddTravelFamily();
  EXPECT_EQ(Ask(Request("6601", "2026-03-15", {"BDept", "D01"})),
            "没有找到项目编码：6601,指标组编码：002的控制规则的控制参数");

  // A request without a date, a request that is no XML, a date outside every period.
  CheckFixture f;
  f.AddItem("6601", "Travel");
  f.AddTargetGroup("001", 1, "Money");
  f.AddParameter(f.AddRule({.itemCode = "6601", .key1 = "BDept"}),
                 {.targetCode = FactTarget(2, 1)});
  f.AddFactFamily({.itemCode = "6601", .calibers = {"BDept", "D01"}, .budget = {200}});
  auto control = f.NewControl();
  // A request without Date and text that is no XML both raise kObjectNotSet.
  EXPECT_EQ(test::ErrorNumberOf([&] {
              control->GetRemnantBudgetValue(
                  "<Request><Code>6601</Code><CaliberKey1/><CaliberCode1/><CaliberKey2/>"
                  "<CaliberCode2/><CaliberKey3/><CaliberCode3/></Request>",
                  "NE");
            }),
            errnum::kObjectNotSet);
  EXPECT_EQ(test::ErrorNumberOf([&] { control->GetRemnantBudgetValue("<Request", "NE"); }),
            errnum::kObjectNotSet);
  // A date in a year with no periods and a date that is no calendar date raise their own error
  // numbers instead of answering text.
  EXPECT_EQ(test::ErrorNumberOf([&] {
              control->GetRemnantBudgetValue(Request("6601", "2027-01-15", {"BDept", "D01"}), "NE");
            }),
            1003);
  EXPECT_EQ(test::ErrorNumberOf([&] {
              control->GetRemnantBudgetValue(Request("6601", "2026-13-45", {"BDept", "D01"}), "NE");
            }),
            1004);
}

TEST_F(RemnantBudgetTest, CodesWithQuotesAndWildcardsChangeNoStatement) {
  AddTravelRule();
  AddTravelFamily();
  // Quotes, percent signs, underscores and brackets in the item code or in a caliber code match
  // none of the 6601/D01 records, so each request answers the no-budget text.
  for (const char* code : {"66'01", "66%", "6_01", "66]01", "' or ''='"}) {
    EXPECT_EQ(Ask(Request(code, "2026-03-15", {"BDept", "D01"})), kNoBudget) << code;
    EXPECT_EQ(Ask(Request("6601", "2026-03-15", {"BDept", code})), kNoBudget) << code;
  }
}

}  // namespace
}  // namespace corvane
