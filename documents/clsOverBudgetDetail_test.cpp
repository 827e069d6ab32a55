#include "documents/clsOverBudgetDetail.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

constexpr const char* kNoBudget = "无预算";

TEST(OverBudgetDetailTest, ANewDetailHoldsNothingAndReadsAsWithoutBudget) {
  clsOverBudgetDetail detail;
  EXPECT_EQ(detail.DisplayRowID(), "");
  EXPECT_FALSE(detail.UserCanSee());
  EXPECT_FALSE(detail.IsOver());
  EXPECT_EQ(detail.AuditResult(), "False");
  EXPECT_EQ(detail.CtrlType(), 0);
  EXPECT_EQ(detail.CtrlMode(), 0);
  EXPECT_EQ(detail.BudgetValue(), 0);
  EXPECT_EQ(detail.CtrlPoint(), "") << "not a ratio: the control value, still empty";
  EXPECT_EQ(detail.BudgetFactDiff(), kNoBudget);
  EXPECT_EQ(detail.OverBudgetRate(), kNoBudget);
  EXPECT_EQ(detail.FactBudgetDiff(), 0);
}

TEST(OverBudgetDetailTest, DisplayRowIdFallsBackToRowIdWhileEmpty) {
  clsOverBudgetDetail detail;
  detail.RowID("3");
  EXPECT_EQ(detail.DisplayRowID(), "3");
  detail.DisplayRowID("A-3");
  EXPECT_EQ(detail.DisplayRowID(), "A-3");
  detail.RowID("4");
  EXPECT_EQ(detail.DisplayRowID(), "A-3");
  detail.DisplayRowID("");
  EXPECT_EQ(detail.DisplayRowID(), "4");
}

TEST(OverBudgetDetailTest, CtrlPointReadsAsAPercentageForARatioRuleOnly) {
  struct Case {
    int16_t ctrlType;
    std::string ctrlPoint;
    std::string ctrlPointValue;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1, "0.8", "", "80%"},    {1, "0.12346", "", "12.35%"}, {1, "1.5", "", "150%"},
      {1, "0.004", "", "0.4%"}, {1, "0.00001", "", "0%"},     {1, "-0.25", "", "-25%"},
      {1, " 0.5 ", "", "50%"},  {2, "0.8", "1500", "1500"},   {3, "0.8", "1200.5", "1200.5"},
      {0, "abc", "", ""},
  };
  for (const Case& c : cases) {
    clsOverBudgetDetail detail;
    detail.CtrlType(c.ctrlType);
    detail.CtrlPoint(c.ctrlPoint);
    detail.CtrlPointValue(c.ctrlPointValue);
    EXPECT_EQ(detail.CtrlPoint(), c.expected) << c.ctrlType << " / \"" << c.ctrlPoint << "\"";
  }
}

TEST(OverBudgetDetailTest, CtrlPointOfARatioRuleThatIsNoNumberIsATypeMismatch) {
  for (const std::string& stored : {std::string(""), std::string("abc"), std::string("80%")}) {
    clsOverBudgetDetail detail;
    detail.CtrlType(1);
    detail.CtrlPoint(stored);
    EXPECT_EQ(test::ErrorOf([&] { detail.CtrlPoint(); }).number(), errnum::kTypeMismatch)
        << "\"" << stored << "\"";
  }
}

// The figures of a detail and every reading derived from them.
struct Figures {
  const char* name;
  double budget;
  double actual;
  std::string ctrlPointValue;
  int16_t ctrlType;
  double overBudget;
  double overCtrl;
};

struct Readings {
  std::string budgetFactDiff;
  std::string ctrlFactDiffText;
  std::string overBudgetRate;
  std::string overCtrlRate;
  double factBudgetDiff;
  double ctrlBudgetDiff;
  double ctrlFactDiff;
};

clsOverBudgetDetail DetailOf(const Figures& f) {
  clsOverBudgetDetail detail;
  detail.BudgetValue(f.budget);
  detail.VirtualFactValue(f.actual);
  detail.CtrlPointValue(f.ctrlPointValue);
  detail.CtrlType(f.ctrlType);
  detail.OverBudgetValue(f.overBudget);
  detail.OverCtrlValue(f.overCtrl);
  return detail;
}

TEST(OverBudgetDetailTest, DerivedReadingsFollowTheFigures) {
  const std::vector<std::pair<Figures, Readings>> cases = {
      {{"amount rule over both", 1000, 1200, "1100", 2, 200, 100},
       {"-200", "-100", "20.00%", "9.09%", -200, -100, -100}},
      {{"ratio rule: differences as percentages", 1000, 1200, "1100", 1, 200, 100},
       {"-20.00%", "-9.09%", "20.00%", "9.09%", -200, -100, -100}},
      {{"under budget", 1000, 400, "800", 3, 0, 0}, {"600", "400", "", "", 600, 200, 400}},
      {{"no budget, control value 0", 0, 50, "0", 2, 50, 50},
       {kNoBudget, "", kNoBudget, kNoBudget, -50, 0, -50}},
      {{"decimal-safe differences", 0.3, 0.1, "0.3", 2, 0, 0}, {"0.2", "0.2", "", "", 0.2, 0, 0.2}},
      {{"a rate below one percent keeps its single decimal", 200, 201, "150", 2, 1, 0.3},
       {"-1", "-51", "0.5%", "0.2%", -1, 50, -51}},
      {{"ratio rule under its control value", 200, 100, "150", 1, 0, 0},
       {"50.00%", "33.33%", "", "", 100, 50, 50}},
  };
  for (const auto& [f, expected] : cases) {
    SCOPED_TRACE(f.name);
    clsOverBudgetDetail detail = DetailOf(f);
    EXPECT_EQ(detail.BudgetFactDiff(), expected.budgetFactDiff);
    EXPECT_EQ(detail.Ctrl_Fact_Diff(), expected.ctrlFactDiffText);
    EXPECT_EQ(detail.OverBudgetRate(), expected.overBudgetRate);
    EXPECT_EQ(detail.OverCtrlRate(), expected.overCtrlRate);
    EXPECT_EQ(detail.FactBudgetDiff(), expected.factBudgetDiff);
    EXPECT_EQ(detail.CtrlBudgetDiff(), expected.ctrlBudgetDiff);
    EXPECT_EQ(detail.CtrlFactDiff(), expected.ctrlFactDiff);
    EXPECT_EQ(detail.CtrlPointValue(), f.ctrlPointValue) << "a number stays as written";
  }
}

TEST(OverBudgetDetailTest, AnEmptyControlValueFailsTheTextReadingsUntilADifferenceStoresZero) {
  clsOverBudgetDetail detail = DetailOf({"", 1000, 1200, "", 2, 200, 0});
  EXPECT_EQ(test::ErrorOf([&] { detail.Ctrl_Fact_Diff(); }).number(), errnum::kTypeMismatch);
  EXPECT_EQ(test::ErrorOf([&] { detail.OverCtrlRate(); }).number(), errnum::kTypeMismatch);
  EXPECT_EQ(detail.CtrlPointValue(), "") << "a failing read changes nothing";

  EXPECT_EQ(detail.CtrlBudgetDiff(), 1000) << "the empty control value counts as 0";
  EXPECT_EQ(detail.CtrlPointValue(), "0");
  EXPECT_EQ(detail.Ctrl_Fact_Diff(), "");
  EXPECT_EQ(detail.OverCtrlRate(), kNoBudget);

  clsOverBudgetDetail other = DetailOf({"", 1000, 1200, "", 2, 200, 0});
  EXPECT_EQ(other.CtrlFactDiff(), -1200);
  EXPECT_EQ(other.CtrlPointValue(), "0");
}

TEST(OverBudgetDetailTest, AControlValueThatIsNoNumberFailsEveryReadingThatUsesIt) {
  const std::vector<std::pair<const char*, std::function<void(clsOverBudgetDetail&)>>> reads = {
      {"CtrlBudgetDiff", [](clsOverBudgetDetail& d) { d.CtrlBudgetDiff(); }},
      {"CtrlFactDiff", [](clsOverBudgetDetail& d) { d.CtrlFactDiff(); }},
      {"Ctrl_Fact_Diff", [](clsOverBudgetDetail& d) { d.Ctrl_Fact_Diff(); }},
      {"OverCtrlRate", [](clsOverBudgetDetail& d) { d.OverCtrlRate(); }},
  };
  for (const auto& [name, reading] : reads) {
    // Clang before 16 cannot capture a structured binding in a lambda.
    const std::function<void(clsOverBudgetDetail&)>& read = reading;
    clsOverBudgetDetail detail = DetailOf({"", 1000, 1200, "n/a", 2, 200, 100});
    EXPECT_EQ(test::ErrorOf([&] { read(detail); }).number(), errnum::kTypeMismatch) << name;
    EXPECT_EQ(detail.CtrlPointValue(), "n/a") << name;
  }
}

TEST(OverBudgetDetailTest, DoubleMembersReadBackThroughTheirNumberText) {
  using Write = void (clsOverBudgetDetail::*)(double);
  using Read = double (clsOverBudgetDetail::*)() const;
  const std::vector<std::tuple<const char*, Write, Read>> members = {
      {"BudgetValue", &clsOverBudgetDetail::BudgetValue, &clsOverBudgetDetail::BudgetValue},
      {"VoucherChildValue", &clsOverBudgetDetail::VoucherChildValue,
       &clsOverBudgetDetail::VoucherChildValue},
      {"FactValue", &clsOverBudgetDetail::FactValue, &clsOverBudgetDetail::FactValue},
      {"VirtualFactValue", &clsOverBudgetDetail::VirtualFactValue,
       &clsOverBudgetDetail::VirtualFactValue},
      {"UsedFactValue", &clsOverBudgetDetail::UsedFactValue, &clsOverBudgetDetail::UsedFactValue},
      {"OverBudgetValue", &clsOverBudgetDetail::OverBudgetValue,
       &clsOverBudgetDetail::OverBudgetValue},
      {"OverCtrlValue", &clsOverBudgetDetail::OverCtrlValue, &clsOverBudgetDetail::OverCtrlValue},
      {"BudgetValueOfYear", &clsOverBudgetDetail::BudgetValueOfYear,
       &clsOverBudgetDetail::BudgetValueOfYear},
  };
  const std::vector<std::pair<double, double>> values = {
      {2.5, 2.5}, {0.1 + 0.2, 0.3}, {-1234.5678, -1234.5678}, {1e20, 1e20}, {1.5e-7, 1.5e-7}};
  for (const auto& [name, write, read] : members) {
    for (const auto& [written, expected] : values) {
      clsOverBudgetDetail detail;
      (detail.*write)(written);
      EXPECT_EQ((detail.*read)(), expected) << name << " " << written;
    }
  }
}

TEST(OverBudgetDetailTest, TextMembersReadBackTheirOwnTextWhileOthersChange) {
  using Write = void (clsOverBudgetDetail::*)(const std::string&);
  using Read = const std::string& (clsOverBudgetDetail::*)() const;
  const std::vector<std::tuple<const char*, Write, Read>> members = {
      {"Summary", &clsOverBudgetDetail::Summary, &clsOverBudgetDetail::Summary},
      {"TargetGroupType", &clsOverBudgetDetail::TargetGroupType,
       &clsOverBudgetDetail::TargetGroupType},
      {"TargetGroupName", &clsOverBudgetDetail::TargetGroupName,
       &clsOverBudgetDetail::TargetGroupName},
      {"TargetGroupTypeName", &clsOverBudgetDetail::TargetGroupTypeName,
       &clsOverBudgetDetail::TargetGroupTypeName},
      {"TargetCode", &clsOverBudgetDetail::TargetCode, &clsOverBudgetDetail::TargetCode},
      {"TargetGroupCode", &clsOverBudgetDetail::TargetGroupCode,
       &clsOverBudgetDetail::TargetGroupCode},
      {"TargetName", &clsOverBudgetDetail::TargetName, &clsOverBudgetDetail::TargetName},
      {"targetType", &clsOverBudgetDetail::targetType, &clsOverBudgetDetail::targetType},
      {"CtrlPointValue", &clsOverBudgetDetail::CtrlPointValue,
       &clsOverBudgetDetail::CtrlPointValue},
      {"SubjectName", &clsOverBudgetDetail::SubjectName, &clsOverBudgetDetail::SubjectName},
      {"subjectCode", &clsOverBudgetDetail::subjectCode, &clsOverBudgetDetail::subjectCode},
      {"OverMessage", &clsOverBudgetDetail::OverMessage, &clsOverBudgetDetail::OverMessage},
      {"itemCode", &clsOverBudgetDetail::itemCode, &clsOverBudgetDetail::itemCode},
      {"ItemName", &clsOverBudgetDetail::ItemName, &clsOverBudgetDetail::ItemName},
      {"CaliberKey1", &clsOverBudgetDetail::CaliberKey1, &clsOverBudgetDetail::CaliberKey1},
      {"CaliberKey2", &clsOverBudgetDetail::CaliberKey2, &clsOverBudgetDetail::CaliberKey2},
      {"CaliberKey3", &clsOverBudgetDetail::CaliberKey3, &clsOverBudgetDetail::CaliberKey3},
      {"CaliberKeyName1", &clsOverBudgetDetail::CaliberKeyName1,
       &clsOverBudgetDetail::CaliberKeyName1},
      {"CaliberKeyName2", &clsOverBudgetDetail::CaliberKeyName2,
       &clsOverBudgetDetail::CaliberKeyName2},
      {"CaliberKeyName3", &clsOverBudgetDetail::CaliberKeyName3,
       &clsOverBudgetDetail::CaliberKeyName3},
      {"caliberCode1", &clsOverBudgetDetail::caliberCode1, &clsOverBudgetDetail::caliberCode1},
      {"caliberCode2", &clsOverBudgetDetail::caliberCode2, &clsOverBudgetDetail::caliberCode2},
      {"caliberCode3", &clsOverBudgetDetail::caliberCode3, &clsOverBudgetDetail::caliberCode3},
      {"CaliberCodeName1", &clsOverBudgetDetail::CaliberCodeName1,
       &clsOverBudgetDetail::CaliberCodeName1},
      {"CaliberCodeName2", &clsOverBudgetDetail::CaliberCodeName2,
       &clsOverBudgetDetail::CaliberCodeName2},
      {"CaliberCodeName3", &clsOverBudgetDetail::CaliberCodeName3,
       &clsOverBudgetDetail::CaliberCodeName3},
      {"OverColor", &clsOverBudgetDetail::OverColor, &clsOverBudgetDetail::OverColor},
      {"Note", &clsOverBudgetDetail::Note, &clsOverBudgetDetail::Note},
      {"CalcOperator", &clsOverBudgetDetail::CalcOperator, &clsOverBudgetDetail::CalcOperator},
      {"RuleName", &clsOverBudgetDetail::RuleName, &clsOverBudgetDetail::RuleName},
      {"AuditOpinion", &clsOverBudgetDetail::AuditOpinion, &clsOverBudgetDetail::AuditOpinion},
      {"RowID", &clsOverBudgetDetail::RowID, &clsOverBudgetDetail::RowID},
  };
  // Every member a text of its own, some longer than a string holds in place.
  auto textOf = [](const char* name, const std::string& round) {
    return std::string(name) + " 预算 " + round;
  };
  clsOverBudgetDetail detail;
  for (const auto& [name, write, read] : members) (detail.*write)(textOf(name, "first"));
  std::vector<const std::string*> reads;
  for (const auto& [name, write, read] : members) reads.push_back(&(detail.*read)());

  // Other details take the same texts and then others; a copy shares them.
  clsOverBudgetDetail copy = detail;
  for (int round = 0; round < 50; ++round) {
    clsOverBudgetDetail other;
    for (const auto& [name, write, read] : members) {
      (other.*write)(textOf(name, "first"));
      (other.*write)(textOf(name, std::to_string(round)));
    }
  }
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& [name, write, read] = members[i];
    EXPECT_EQ(*reads[i], textOf(name, "first")) << name << ": a text read stays valid";
    EXPECT_EQ(&(detail.*read)(), reads[i]) << name;
    EXPECT_EQ((copy.*read)(), textOf(name, "first")) << name;
  }

  for (const auto& [name, write, read] : members) (detail.*write)("");
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& [name, write, read] = members[i];
    EXPECT_EQ((detail.*read)(), "") << name;
    EXPECT_EQ((copy.*read)(), textOf(name, "first")) << name << ": the copy keeps its own";
  }
}

TEST(OverBudgetDetailTest, AuditResultIsABooleanWrittenAsText) {
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"true", "True"}, {"FALSE", "False"}, {"0", "False"}, {"-1", "True"}, {"2.5", "True"}};
  for (const auto& [written, expected] : accepted) {
    clsOverBudgetDetail detail;
    detail.AuditResult(written);
    EXPECT_EQ(detail.AuditResult(), expected) << written;
  }
  for (const std::string& refused : {std::string("yes"), std::string(""), std::string("T")}) {
    clsOverBudgetDetail detail;
    detail.AuditResult("True");
    EXPECT_EQ(test::ErrorOf([&] { detail.AuditResult(refused); }).number(), errnum::kTypeMismatch)
        << "\"" << refused << "\"";
    EXPECT_EQ(detail.AuditResult(), "True") << "the value stays";
  }
}

}  // namespace
}  // namespace corvane
