// CheckOverByParameter: one line against one control parameter.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Variant.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Target-group types as CheckOverByParameter receives them. Only 2 puts the over amount on the
// quantity side. Only 1, 2 and 3 fill the detail's group fields. Any other value counts as money
// on the line and leaves those fields empty.
constexpr int16_t kMoney = 1;
constexpr int16_t kQuantity = 2;
constexpr int16_t kForeignCurrency = 3;

// Monthly actual record of item 6601 under department 01.
constexpr int16_t kMonthly = 0;
// Record period types: 1 holds quarters, and both 2 and 3 read the period index alone, whatever
// period the parameter asks for.
constexpr int16_t kQuarterly = 1;
constexpr int16_t kYearly = 2;

// Period n, counted from 1, holds facts[n-1] and budgets[n-1], so budgets must be at least as long
// as facts. Item 6601, target A2210001 and caliber dept=01 match the rows SetUp inserts, so the
// item and caliber names resolve.
std::shared_ptr<clsFactData> Record(int16_t periodType, const std::vector<double>& facts,
                                    const std::vector<double>& budgets) {
  auto record = std::make_shared<clsFactData>();
  record->itemCode("6601");
  record->TargetCode("A2210001");
  record->CaliberKey1("dept");
  record->caliberCode1("01");
  record->PeriodType(periodType);
  for (size_t n = 0; n < facts.size(); ++n) {
    auto value = std::make_shared<clsFactDataPeriodValue>();
    value->Period(static_cast<int16_t>(n + 1));
    value->FactValue(facts[n]);
    value->BudgetValue(budgets[n]);
    record->PeriodValues()->Add(value);
  }
  return record;
}

// A monthly record whose only period with figures is `month`.
std::shared_ptr<clsFactData> MonthRecord(int16_t month, double fact, double budget) {
  // All twelve months are present, so a single-month or quarterly read never misses a period.
  // `month` must lie in 1 to 12.
  std::vector<double> facts(12, 0);
  std::vector<double> budgets(12, 0);
  facts[month - 1] = fact;
  budgets[month - 1] = budget;
  return Record(kMonthly, facts, budgets);
}

// The target's third character is the kind that SpanOf reads: the default "A2210001" gives kind
// "2", an amount. Period 0 asks for one month. CtrlType picks the control value: 1 is budget times
// point, 2 is the point itself, 3 is budget plus point.
std::shared_ptr<clsParameter> Parameter(const std::string& sign, int16_t ctrlType, double point,
                                        int16_t period = 0,
                                        const std::string& target = "A2210001") {
  auto parameter = std::make_shared<clsParameter>();
  parameter->TargetCode(target);
  parameter->Period(period);
  parameter->CtrlType(ctrlType);
  parameter->CtrlSign(sign);
  parameter->CtrlPoint(point);
  parameter->CtrlMode(1);
  return parameter;
}

// IsCtrl must be true; otherwise CheckOverByParameter returns false right after reading the
// figures, before any comparison or detail.
std::shared_ptr<clsVoucherChild> ControlledLine() {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID("1");
  line->itemCode("6601");
  line->IsCtrl(true);
  return line;
}

// The rule's name is copied into every detail. A new rule is built for each call.
std::shared_ptr<clsRule> Rule() {
  auto rule = std::make_shared<clsRule>();
  rule->itemCode("6601");
  rule->TargetGroupCode("001");
  rule->RuleName("Travel control");
  return rule;
}

// Details are indexed from zero, so Count() - 1 is the one added last. It is only called after a
// detail was added.
std::shared_ptr<clsOverBudgetDetail> LastDetail(clsVoucherChild& line) {
  std::shared_ptr<clsOverBudgetDetails> details = line.OverBudgetDetails();
  return details->Item(Variant(details->Count() - 1));
}

}  // namespace

// The context on the fixture server, with budget item 6601 and the names of
// the department caliber.
class CheckOverByParameterTest : public ::testing::Test {
 protected:
  // The item row gives ItemNameOf its name, since a missing item raises kObjectNotSet. The archive
  // rows give the names of caliber key dept and its value 01, which FillCalibers looks up.
  void SetUp() override {
    Budget("insert into BG_Item (cItemCode, cItemName) values ('6601', '差旅费')");
    Budget("insert into BG_Archive (cKey, cName) values ('dept', '部门')");
    Budget(
        "insert into BG_ArchiveData (cKey, cItemCode, cItemName) values ('dept', '01', '销售部')");
    ASSERT_TRUE(control_->Init(Variant(server_.AccountConnectionString())))
        << control_->ShareString();
  }

  // Runs the statement on the fixture server's budget database, where the item and archive tables
  // are read from.
  void Budget(const std::string& sql) { server_.Exec(server_.BudgetDatabase(), sql); }

  // The same record serves as actual and budget, so F comes from its FactValue and B from its
  // BudgetValue of the same periods.
  bool Check(const std::shared_ptr<clsVoucherChild>& line,
             const std::shared_ptr<clsFactData>& record,
             const std::shared_ptr<clsParameter>& parameter, int16_t periodIndex,
             int16_t type = kMoney, const std::shared_ptr<clsRuleRelation>& relation = nullptr) {
    return control_->CheckOverByParameter(line, record, record, periodIndex, parameter, type,
                                          Rule(), relation);
  }

  test::TestServer server_;
  std::shared_ptr<clsControl> control_ = std::make_shared<clsControl>();
};

// One period: F and B are the period's figures rounded to two decimals, C
// follows the control type, and the sign decides over or not.
TEST_F(CheckOverByParameterTest, SignAndControlTypeDecideOverAmounts) {
  // One row per comparison of month 3 at period index 3. F, B and C are what the detail reports,
  // overAmount is the over amount on the line's side, and overBudget is the detail's
  // OverBudgetValue.
  struct Case {
    const char* name;
    std::string sign;
    int16_t ctrlType;
    double point;
    int16_t type;
    double fact, budget;  // of the period
    bool over;
    double F, B, C;  // the figures compared
    double overAmount, overBudget;
    bool lowerLimit;
  };
  // Worked: in "ratio >=", C = 1000 × 0.8 = 800, so 900 ≥ 800 is over by 100, and 900 < 1000
  // leaves overBudget at 0. In "budget plus <", C = 1000 − 100 = 900, so 850 is 50 under it and
  // 150 under the budget. "unknown control type" sets C to 0, so 5 is over by 5. An unknown sign,
  // or one with a blank, matches no branch and is never over. In "huge amounts" the 0.01 is lost
  // on 999999999999999, so C equals B and both differences are 1.
  const std::vector<Case> cases = {
      // Ratio below 1: over the control value, not over the budget, so D stays 0.
      {"ratio >=", ">=", 1, 0.8, kMoney, 900, 1000, true, 900, 1000, 800, 100, 0, false},
      {"ratio >= over budget", ">=", 1, 0.8, kMoney, 1200, 1000, true, 1200, 1000, 800, 400, 200,
       false},
      {"ratio >= under", ">=", 1, 0.8, kMoney, 799.99, 1000, false, 799.99, 1000, 800, 0, 0, false},
      // Equal figures: ">=" is over by nothing, ">" is not over.
      {"amount >= equal", ">=", 2, 500, kMoney, 500, 1000, true, 500, 1000, 500, 0, 0, false},
      {"amount > equal", ">", 2, 500, kMoney, 500, 1000, false, 500, 1000, 500, 0, 0, false},
      {"budget plus >", ">", 3, 100, kMoney, 1200.5, 1000, true, 1200.5, 1000, 1100, 100.5, 200.5,
       false},
      {"ratio <=", "<=", 1, 0.5, kMoney, 400, 1000, true, 400, 1000, 500, 100, 600, true},
      {"ratio <= over budget", "<=", 1, 1.5, kMoney, 1200, 1000, true, 1200, 1000, 1500, 300, 0,
       true},
      {"amount < equal", "<", 2, 300, kMoney, 300, 1000, false, 300, 1000, 300, 0, 0, true},
      {"budget plus <", "<", 3, -100, kMoney, 850, 1000, true, 850, 1000, 900, 50, 150, true},
      {"unknown sign", "=>", 2, 0, kMoney, 100, 1000, false, 100, 1000, 0, 0, 0, false},
      {"sign with a blank", ">= ", 2, 0, kMoney, 100, 1000, false, 100, 1000, 0, 0, 0, false},
      {"unknown control type", ">=", 7, 50, kMoney, 5, 1000, true, 5, 1000, 0, 5, 0, false},
      {"quantity", ">=", 2, 10, kQuantity, 12, 8, true, 12, 8, 10, 2, 4, false},
      {"foreign currency", "<", 2, 10, kForeignCurrency, 4, 8, true, 4, 8, 10, 6, 4, true},
      // Figures are compared at two decimals (333.333 x 0.3 is 100, 100.005 is 100.01).
      {"rounded control value", ">=", 1, 0.3, kMoney, 100.004, 333.333, true, 100, 333.33, 100, 0,
       0, false},
      {"rounded actual", ">", 2, 100.01, kMoney, 100.005, 1000, false, 100.01, 1000, 100.01, 0, 0,
       false},
      // A single period adds the point to the budget before it is rounded.
      {"budget plus unrounded", ">=", 3, 0.004, kMoney, 100.01, 100.004, true, 100.01, 100, 100.01,
       0, 0.01, false},
      {"zero everywhere", ">=", 1, 0.8, kMoney, 0, 0, true, 0, 0, 0, 0, 0, false},
      {"negative actual", "<=", 2, 0, kMoney, -250.5, 1000, true, -250.5, 1000, 0, 250.5, 1250.5,
       true},
      {"huge amounts", ">", 3, 0.01, kMoney, 1e15, 999999999999999, true, 1e15, 999999999999999,
       999999999999999, 1, 1, false},
  };
  // Each case gets a fresh line, so the flags and the detail count reflect this comparison alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    const bool over = Check(line, MonthRecord(3, c.fact, c.budget),
                            Parameter(c.sign, c.ctrlType, c.point), 3, c.type);
    EXPECT_EQ(over, c.over);
    EXPECT_EQ(line->IsOver(), c.over);
    const bool quantity = c.type == kQuantity;
    // Only the side chosen by the type is flagged. The Sub flag is set only when the line is over
    // and the sign is "<=" or "<".
    EXPECT_EQ(quantity ? line->isOverQuantity : line->isOverValue, c.over);
    EXPECT_EQ(quantity ? line->isOverQuantitySub : line->isOverValueSub, c.over && c.lowerLimit);
    EXPECT_FALSE(quantity ? line->isOverValue : line->isOverQuantity);
    EXPECT_DOUBLE_EQ(quantity ? line->OverQuantity() : line->OverValue(), c.overAmount);
    EXPECT_EQ(quantity ? line->OverValue() : line->OverQuantity(), 0);

    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    std::shared_ptr<clsOverBudgetDetail> detail = LastDetail(*line);
    EXPECT_EQ(detail->IsOver(), c.over);
    EXPECT_DOUBLE_EQ(detail->VirtualFactValue(), c.F);
    EXPECT_DOUBLE_EQ(detail->BudgetValue(), c.B);
    // CtrlPointValue is text, so C is compared through the same NumberText formatting.
    EXPECT_EQ(detail->CtrlPointValue(), NumberText(c.C));
    EXPECT_DOUBLE_EQ(detail->OverBudgetValue(), c.overBudget);
    EXPECT_DOUBLE_EQ(detail->OverCtrlValue(), c.overAmount);
    EXPECT_EQ(detail->TargetGroupType(), std::to_string(c.type));
  }
}

// The period span: the record's layout and the parameter's period choose
// which periods are read; amounts add up, balances take the span's last
// period. Period n of the monthly record holds actual n and budget 10 n; of
// the quarterly record actual 100 n and budget 1000 n.
TEST_F(CheckOverByParameterTest, PeriodSpanFollowsLayoutAndParameterPeriod) {
  // Month n holds actual n and budget 10n, and quarter n holds 100n and 1000n, so each sum names
  // its periods. For example, 4 + 5 + 6 = 15 is the second quarter.
  std::vector<double> monthFacts, monthBudgets, quarterFacts, quarterBudgets;
  for (int n = 1; n <= 12; ++n) {
    monthFacts.push_back(n);
    monthBudgets.push_back(10 * n);
  }
  for (int n = 1; n <= 4; ++n) {
    quarterFacts.push_back(100 * n);
    quarterBudgets.push_back(1000 * n);
  }
  struct Case {
    const char* name;
    int16_t layout;
    int16_t parameterPeriod;
    std::string target;  // its third character is the kind
    int16_t ctrlType;
    double point;
    int16_t periodIndex;
    double F, B, C;
  };
  // Worked: period index 5 lies in quarter 2, months 4 to 6. Kind 2 sums these to F = 15 and B =
  // 150, while kind 3 takes month 6 alone, giving 6 and 60. The quarter ratio rounds 40 × 0.15 =
  // 6, 50 × 0.15 = 7.5 and 60 × 0.15 = 9, then adds them to 22.5. On quarters, kind 5 with control
  // type 3 sums B to 10000 and adds 100 to the sum, giving 10100.
  const std::vector<Case> cases = {
      {"month of a monthly record", kMonthly, 0, "A2210001", 2, 1, 5, 5, 50, 1},
      {"quarter amount sums its months", kMonthly, 1, "A2210001", 2, 1, 5, 15, 150, 1},
      {"quarter preset formula sums its months", kMonthly, 1, "A2510001", 2, 1, 12, 33, 330, 1},
      {"quarter cumulative takes its last month", kMonthly, 1, "A2310001", 2, 1, 5, 6, 60, 1},
      {"quarter closing takes its last month", kMonthly, 1, "A2410001", 2, 1, 1, 3, 30, 1},
      {"year amount sums twelve months", kMonthly, 2, "A2210001", 2, 7, 4, 78, 780, 7},
      {"year closing takes month 12", kMonthly, 3, "A2410001", 2, 7, 4, 12, 120, 7},
      // A ratio rounds each month's control value and adds them up.
      {"quarter ratio", kMonthly, 1, "A2210001", 1, 0.15, 5, 15, 150, 22.5},
      {"quarter of a quarterly record", kQuarterly, 1, "A2210001", 2, 1, 3, 300, 3000, 1},
      {"year amount of a quarterly record", kQuarterly, 2, "A2510001", 3, 100, 2, 1000, 10000,
       10100},
      {"year balance of a quarterly record", kQuarterly, 3, "A2310001", 2, 1, 2, 400, 4000, 1},
      // A yearly record has one period, whatever the parameter asks for.
      {"yearly record, monthly parameter", kYearly, 0, "A2210001", 3, 5, 1, 100, 1000, 1005},
      {"yearly record, yearly parameter", kYearly, 3, "A2410001", 2, 1, 1, 100, 1000, 1},
      {"layout 3 is yearly too", 3, 1, "A2210001", 2, 1, 1, 100, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Any layout other than monthly or quarterly gets a record with one period: actual 100, budget
    // 1000.
    std::shared_ptr<clsFactData> record =
        c.layout == kMonthly     ? Record(kMonthly, monthFacts, monthBudgets)
        : c.layout == kQuarterly ? Record(kQuarterly, quarterFacts, quarterBudgets)
                                 : Record(c.layout, {100}, {1000});
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    // Only the figures are checked here; the sign ">=" just lets every case end in a detail.
    Check(line, record, Parameter(">=", c.ctrlType, c.point, c.parameterPeriod, c.target),
          c.periodIndex);
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 1);
    std::shared_ptr<clsOverBudgetDetail> detail = LastDetail(*line);
    EXPECT_DOUBLE_EQ(detail->VirtualFactValue(), c.F);
    EXPECT_DOUBLE_EQ(detail->BudgetValue(), c.B);
    EXPECT_EQ(detail->CtrlPointValue(), NumberText(c.C));
  }
}

// Amounts of a span are added at two decimals: 0.1 + 0.2 over three months
// compares equal to a control value of 0.6, not above it.
TEST_F(CheckOverByParameterTest, SumsCompareAtTwoDecimals) {
  // Unrounded, 0.1 + 0.2 + 0.3 is a hair above 0.6 in binary, and ">" would find it over. Rounding
  // each figure and then the sum makes it exactly 0.6.
  std::vector<double> facts(12, 0);
  facts[0] = 0.1;
  facts[1] = 0.2;
  facts[2] = 0.3;
  std::shared_ptr<clsVoucherChild> line = ControlledLine();
  // Parameter period 1 at index 2 reads quarter 1, months 1 to 3.
  EXPECT_FALSE(Check(line, Record(kMonthly, facts, std::vector<double>(12, 1)),
                     Parameter(">", 2, 0.6, 1), 2));
  // This is exact equality rather than EXPECT_DOUBLE_EQ, because the reported figure is the
  // rounded one.
  EXPECT_EQ(LastDetail(*line)->VirtualFactValue(), 0.6);
}

// Layouts and periods without a meaning over the record are not compared:
// nothing is read, the line stays as it was and no detail is added (">="
// would otherwise find every such line over by 0).
class CheckOverByParameterLogTest : public CheckOverByParameterTest {
 protected:
  // Each run logs into a fresh temporary folder. CORVANE_CONFIG_DIR points at it, and the switch
  // file there turns WriteLog on, so the NoPeriodSpan entry can be read back.
  void SetUp() override {
    CheckOverByParameterTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "corvane-k3-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv("CORVANE_CONFIG_DIR", folder_.c_str(), 1);
    IniFile::WriteString((folder_ / IniFunction::kSwitchFileName).string(), "Config", "WriteLog",
                         "True");
  }
  // Undoes SetUp: clears the variable, then removes the folder with its switch and log files.
  void TearDown() override {
    unsetenv("CORVANE_CONFIG_DIR");
    fs::remove_all(folder_);
  }
  // Returns "" when the key is absent, so a missing log entry fails the find checks below.
  std::string Logged(const std::string& section, const std::string& key) const {
    return IniFile::GetString((folder_ / IniFunction::kLogFileName).string(), section, key, "");
  }

  fs::path folder_;
};

TEST_F(CheckOverByParameterLogTest, ParameterWithoutPeriodSpanIsNotCompared) {
  struct Case {
    const char* name;
    int16_t layout;
    int16_t parameterPeriod;
    std::string target;
    int16_t periodIndex;
  };
  // Every case has no span. Parameter periods 4 and −1 are unknown. A quarterly record has no
  // months. Months 13 and 0 give no quarter from 1 to 4. Layouts 5 and −1 are unknown. Kinds 1 and
  // X have no meaning over several periods. The target "A2" has no third character for a kind.
  const std::vector<Case> cases = {
      {"monthly record, period 4", kMonthly, 4, "A2210001", 3},
      {"monthly record, negative period", kMonthly, -1, "A2210001", 3},
      {"quarterly record, monthly parameter", kQuarterly, 0, "A2210001", 1},
      {"quarterly parameter, month 13", kMonthly, 1, "A2210001", 13},
      {"quarterly parameter, month 0", kMonthly, 1, "A2210001", 0},
      {"layout 5", 5, 0, "A2210001", 1},
      {"negative layout", -1, 0, "A2210001", 1},
      {"yearly parameter, opening balance", kMonthly, 2, "A2110001", 4},
      {"yearly parameter on quarters, unknown kind", kQuarterly, 3, "A2X10001", 1},
      {"quarterly parameter, short target code", kMonthly, 1, "A2", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records with no period at all: a read would fail.
    std::shared_ptr<clsFactData> record = Record(c.layout, {}, {});
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    EXPECT_FALSE(
        Check(line, record, Parameter(">=", 2, 0, c.parameterPeriod, c.target), c.periodIndex));
    EXPECT_FALSE(line->IsOver());
    EXPECT_FALSE(line->isOverValue);
    EXPECT_EQ(line->OverBudgetDetails()->Count(), 0);
    const std::string logged = Logged("clsControl.CheckOverByParameter", "NoPeriodSpan");
    EXPECT_NE(logged.find("not compared"), std::string::npos) << logged;
    // The trailing comma pins the whole target code in the message, so "A2" cannot match as the
    // start of a longer code.
    EXPECT_NE(logged.find("target " + c.target + ","), std::string::npos) << logged;
  }
}

// A line not marked to be controlled is not compared, but its span is read.
TEST_F(CheckOverByParameterTest, UncontrolledLineIsReadButNotCompared) {
  // IsCtrl is checked only after FiguresOf, so the figures are still read. A line not controlled
  // returns false, sets no flag and adds no detail.
  std::shared_ptr<clsVoucherChild> line = ControlledLine();
  line->IsCtrl(false);
  EXPECT_FALSE(Check(line, MonthRecord(3, 900, 100), Parameter(">=", 2, 0), 3));
  EXPECT_FALSE(line->IsOver());
  EXPECT_FALSE(line->isOverValue);
  EXPECT_EQ(line->OverValue(), 0);
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 0);

  // Period index 13 with a monthly parameter reads period 13, which the twelve-month record lacks.
  // The lookup's business error proves the read happened even though IsCtrl is false.
  Error e =
      test::ErrorOf([&] { Check(line, MonthRecord(3, 900, 100), Parameter(">=", 2, 0, 0), 13); });
  EXPECT_EQ(e.number(), errnum::kBusiness);
  EXPECT_EQ(e.description(), "没有找到预算项目6601(A2210001;dept=01)[13]的控制实际数");
}

// The detail describes the comparison: the line, the rule, the relation,
// the parameter, the actual record with its caliber names, and the figures.
TEST_F(CheckOverByParameterTest, DetailDescribesTheComparison) {
  // DisplayRowID "3" is not empty, so the detail takes it rather than the row id. CalcedFactValue
  // is negative, so UsedFactValue adds it back.
  std::shared_ptr<clsVoucherChild> line = ControlledLine();
  line->DisplayRowID("3");
  line->Code("660101");
  line->Name("Travel expenses");
  line->Summary("Trip to the fair");
  line->FactValue("120.5");
  line->CalcedFactValue("-120.5");
  line->MoneyTargetGroupName("(001)金额");
  std::vector<double> facts(12, 0), budgets(12, 0);
  facts[5] = 900.25;
  budgets[5] = 1000;
  // Month 12's budget is the year's: BudgetValueOfYear reads the record's last period,
  // PeriodCount() = 12, not the compared month 6.
  budgets[11] = 4000;
  std::shared_ptr<clsFactData> record = Record(kMonthly, facts, budgets);
  std::shared_ptr<clsParameter> parameter = Parameter(">=", 1, 0.8);
  parameter->CtrlMode(2);
  parameter->CtrlBase(1);
  parameter->Note("eighty percent");
  parameter->OverColor("red");
  parameter->OverMessage("over the ratio");
  parameter->TargetName("Amount");
  auto relation = std::make_shared<clsRuleRelation>();
  relation->CalcOperator("-");
  relation->Direction(1);
  relation->CtrlDataType(1);

  // For month 6, C = 1000 × 0.8 = 800, so 900.25 is over by 100.25. It is still under the budget,
  // which leaves OverBudgetValue at 0.
  EXPECT_TRUE(Check(line, record, parameter, 6, kMoney, relation));
  std::shared_ptr<clsOverBudgetDetail> d = LastDetail(*line);
  EXPECT_EQ(d->SequenceNum(), 1);
  EXPECT_EQ(d->RuleName(), "Travel control");
  EXPECT_EQ(d->CalcOperator(), "-");
  EXPECT_EQ(d->CtrlDirection(), 1);
  EXPECT_EQ(d->CtrlDataType(), 1);
  EXPECT_EQ(d->RowID(), "1");
  EXPECT_EQ(d->DisplayRowID(), "3");
  EXPECT_EQ(d->subjectCode(), "660101");
  EXPECT_EQ(d->SubjectName(), "Travel expenses");
  EXPECT_EQ(d->Summary(), "Trip to the fair");
  EXPECT_EQ(d->itemCode(), "6601");
  EXPECT_EQ(d->ItemName(), "差旅费");
  EXPECT_EQ(d->TargetGroupType(), "1");
  EXPECT_EQ(d->TargetGroupName(), "(001)金额");
  // The type name comes from resource 1102 through GetCheckResString. After the first lookup it is
  // kept under the key "R1102".
  EXPECT_EQ(d->TargetGroupTypeName(), "金额指标组类型");
  EXPECT_EQ(d->TargetGroupCode(), "001");
  EXPECT_EQ(d->TargetName(), "Amount");
  EXPECT_TRUE(d->IsOver());
  // IsOverSub needs both the money and the quantity Sub flags, and ">=" sets neither.
  EXPECT_FALSE(d->IsOverSub());
  EXPECT_EQ(d->Note(), "eighty percent");
  EXPECT_EQ(d->CtrlMode(), 2);
  EXPECT_EQ(d->TargetCode(), "A2210001");
  EXPECT_DOUBLE_EQ(d->OverCtrlValue(), 100.25);
  EXPECT_DOUBLE_EQ(d->OverBudgetValue(), 0);
  EXPECT_DOUBLE_EQ(d->BudgetValue(), 1000);
  EXPECT_DOUBLE_EQ(d->VoucherChildValue(), 120.5);
  EXPECT_DOUBLE_EQ(d->VirtualFactValue(), 900.25);
  // The actual without the line's own posting: 900.25 - (-120.5).
  EXPECT_DOUBLE_EQ(d->UsedFactValue(), 1020.75);
  EXPECT_EQ(d->CtrlPointValue(), "800");
  EXPECT_EQ(d->CtrlBase(), 1);
  EXPECT_EQ(d->CtrlType(), 1);
  EXPECT_EQ(d->CtrlPoint(), "80%");
  EXPECT_EQ(d->OverColor(), "red");
  EXPECT_EQ(d->OverMessage(), "over the ratio");
  EXPECT_EQ(d->CaliberKey1(), "dept");
  EXPECT_EQ(d->caliberCode1(), "01");
  EXPECT_EQ(d->CaliberKeyName1(), "部门");
  EXPECT_EQ(d->CaliberCodeName1(), "销售部");
  EXPECT_EQ(d->CaliberKey2(), "");
  EXPECT_EQ(d->CaliberKeyName2(), "");
  EXPECT_EQ(d->CaliberCodeName3(), "");
  EXPECT_DOUBLE_EQ(d->BudgetValueOfYear(), 4000);
}

// A detail's row ids and codes are the line's and the actual record's as they
// were when it was filled: the record's codes whether or not the line has the
// same, and nothing the line is given afterwards.
TEST_F(CheckOverByParameterTest, DetailKeepsTheRowIdsAndCodesItWasFilledWith) {
  struct Case {
    const char* name;
    std::string lineCode, displayRowID;
  };
  const std::vector<Case> cases = {
      {"the line's own code", "01", ""},
      {"a code under the record's", "0101", ""},
      {"no code", "", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    line->CaliberKey1("dept");
    line->caliberCode1(c.lineCode);
    line->caliberCode2(c.lineCode);
    line->DisplayRowID(c.displayRowID);
    std::shared_ptr<clsFactData> record = MonthRecord(1, 900, 1000);
    record->caliberCode3("03");
    EXPECT_TRUE(Check(line, record, Parameter(">=", 2, 500), 1));
    // Changes made to the line after the call must not reach the detail already added.
    line->RowID("2");
    line->DisplayRowID("8");
    line->caliberCode1("02");
    line->caliberCode2("02");
    line->caliberCode3("02");
    std::shared_ptr<clsOverBudgetDetail> d = LastDetail(*line);
    EXPECT_EQ(d->RowID(), "1");
    // With no display row, the detail shows the row id the line had at the call, "1", not the
    // later "2".
    EXPECT_EQ(d->DisplayRowID(), c.displayRowID.empty() ? "1" : c.displayRowID);
    EXPECT_EQ(d->caliberCode1(), "01");
    // The record has no second code, so the detail's is empty even when the line had one. Its
    // third is the record's "03".
    EXPECT_EQ(d->caliberCode2(), "");
    EXPECT_EQ(d->caliberCode3(), "03");
  }
}

// The group fields follow the target-group type; without a relation the
// relation's fields stay empty, and the row shown is the line's own.
TEST_F(CheckOverByParameterTest, DetailFieldsFollowTargetGroupType) {
  struct Case {
    int16_t type;
    std::string groupName, typeName, groupCode;
    double childValue, used, overCtrl;
  };
  // Worked: the actual is 900 and the point 500, so each over amount is 400. UsedFactValue
  // subtracts the line's own posting on its side: 900 − 50 = 850 for money and 900 − 7 = 893 for
  // quantity. Foreign currency still shows the money group name. Type 4 leaves every group field,
  // the target name and OverCtrlValue at their defaults, although the line is over.
  const std::vector<Case> cases = {
      {kMoney, "(001)金额", "金额指标组类型", "001", 50, 850, 400},
      {kQuantity, "(002)数量", "数量指标组类型", "002", 7, 893, 400},
      {kForeignCurrency, "(001)金额", "外币指标组类型", "003", 50, 850, 400},
      {4, "", "", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    line->FactValue("50");
    line->CalcedFactValue("50");
    line->FactQuantity("7");
    line->CalcedFactQuantity("7");
    line->MoneyTargetGroupName("(001)金额");
    line->QuantityTargetGroupName("(002)数量");
    std::shared_ptr<clsParameter> parameter = Parameter(">=", 2, 500);
    parameter->TargetName("Amount");
    EXPECT_TRUE(Check(line, MonthRecord(1, 900, 1000), parameter, 1, c.type));
    std::shared_ptr<clsOverBudgetDetail> d = LastDetail(*line);
    EXPECT_EQ(d->TargetGroupType(), std::to_string(c.type));
    EXPECT_EQ(d->TargetGroupName(), c.groupName);
    EXPECT_EQ(d->TargetGroupTypeName(), c.typeName);
    EXPECT_EQ(d->TargetGroupCode(), c.groupCode);
    EXPECT_EQ(d->TargetName(), c.type == 4 ? "" : "Amount");
    EXPECT_DOUBLE_EQ(d->VoucherChildValue(), c.childValue);
    EXPECT_DOUBLE_EQ(d->UsedFactValue(), c.used);
    EXPECT_DOUBLE_EQ(d->OverCtrlValue(), c.overCtrl);
    // No relation is passed, so FillDetail leaves the three relation fields at their defaults.
    EXPECT_EQ(d->CalcOperator(), "");
    EXPECT_EQ(d->CtrlDirection(), 0);
    EXPECT_EQ(d->CtrlDataType(), 0);
    EXPECT_EQ(d->DisplayRowID(), "1");
  }
}

// Details are numbered in call order across parameters and rules; the
// line's flags only ever go from False to True, and IsOverSub needs both
// sides under their lower limits.
TEST_F(CheckOverByParameterTest, DetailsAccumulateOnTheLine) {
  std::shared_ptr<clsVoucherChild> line = ControlledLine();
  struct Step {
    std::string sign;
    double point;
    int16_t type;
    bool over, isOverSub;
    double overValue, overQuantity;
  };
  // Every step compares month 2, with actual 900 and budget 1000. Each new money over replaces the
  // line's OverValue: 50, then 100. A step that is not over keeps it. Step four is over on the
  // quantity side under "<", which makes both Sub flags true, so its detail and the next one
  // report IsOverSub.
  const std::vector<Step> steps = {
      {"<=", 950, kMoney, true, false, 50, 0},     {">=", 950, kMoney, false, false, 50, 0},
      {">", 800, kMoney, true, false, 100, 0},     {"<", 1000, kQuantity, true, true, 100, 100},
      {">=", 2000, kMoney, false, true, 100, 100},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    EXPECT_EQ(Check(line, MonthRecord(2, 900, 1000), Parameter(s.sign, 2, s.point), 2, s.type),
              s.over);
    std::shared_ptr<clsOverBudgetDetail> d = LastDetail(*line);
    // Each number is Count() + 1 at its call, so they run 1 to 5 in call order.
    EXPECT_EQ(d->SequenceNum(), static_cast<int16_t>(i + 1));
    EXPECT_EQ(d->IsOverSub(), s.isOverSub);
    // IsOver stays true after a comparison that is not over, since MarkOver only ever sets it.
    EXPECT_TRUE(line->IsOver());
    EXPECT_DOUBLE_EQ(line->OverValue(), s.overValue);
    EXPECT_DOUBLE_EQ(line->OverQuantity(), s.overQuantity);
  }
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 5);
  EXPECT_TRUE(line->isOverValue);
  EXPECT_TRUE(line->isOverValueSub);
  EXPECT_TRUE(line->isOverQuantity);
  EXPECT_TRUE(line->isOverQuantitySub);
}

// Failures stop the comparison with a defined error and add no detail.
TEST_F(CheckOverByParameterTest, FailuresAddNoDetail) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<clsFactData>()> record;
    std::function<std::shared_ptr<clsFactData>()> budget;
    std::string item;
    int32_t error;
    std::string description;
    bool markedOver;
  };
  // Only month 1 holds figures, 900 and 100. Every case reads quarter 1, months 1 to 3, at index 2
  // with parameter period 1.
  const auto month = [] { return MonthRecord(1, 900, 100); };
  // Worked: the two-period actual lacks month 3. The one-period budget lacks month 2, found when
  // period 2's budget is read. Item 6699 has no BG_Item row. ItemNameOf raises inside FillDetail
  // after MarkOver has run, so the line is over but AddItem is never reached. Twelve months of
  // 1e308 sum past the range of a double, and Round2 refuses the infinite sum.
  const std::vector<Case> cases = {
      {"a period of the span missing from the actual record",
       [] {
         return Record(kMonthly, {1, 2}, {1, 2});
       },
       month, "6601", errnum::kBusiness, "没有找到预算项目6601(A2210001;dept=01)[3]的控制实际数",
       false},
      {"a period of the span missing from the budget record", month,
       [] { return Record(kMonthly, {1}, {1}); }, "6601", errnum::kBusiness,
       "没有找到预算项目6601(A2210001;dept=01)[2]的控制实际数", false},
      {"an item that is no budget item", month, month, "6699", errnum::kObjectNotSet, "", true},
      {"amounts beyond the range of a double",
       [] { return Record(kMonthly, std::vector<double>(12, 1e308), std::vector<double>(12, 1)); },
       month, "6601", errnum::kOverflow, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsVoucherChild> line = ControlledLine();
    std::shared_ptr<clsFactData> record = c.record();
    record->itemCode(c.item);
    Error e = test::ErrorOf([&] {
      control_->CheckOverByParameter(line, record, c.budget(), 2, Parameter(">=", 2, 0, 1), kMoney,
                                     Rule(), nullptr);
    });
    EXPECT_EQ(e.number(), c.error);
    // Only the business errors have a fixed text to compare; the other cases check the error
    // number alone.
    if (!c.description.empty()) {
      EXPECT_EQ(e.description(), c.description);
    }
    EXPECT_EQ(line->OverBudgetDetails()->Count(), 0);
    EXPECT_EQ(line->IsOver(), c.markedOver);
  }
}

// Sequence numbers are 16-bit: a line that holds 32,767 details takes no
// further one.
TEST_F(CheckOverByParameterTest, SequenceNumberDoesNotWrapAround) {
  // Fills the line to INT16_MAX details by hand, so the next sequence number, 32768, no longer
  // fits in 16 bits.
  std::shared_ptr<clsVoucherChild> line = ControlledLine();
  for (int n = 1; n <= INT16_MAX; ++n) {
    auto detail = std::make_shared<clsOverBudgetDetail>();
    detail->SequenceNum(static_cast<int16_t>(n));
    line->OverBudgetDetails()->AddItem(detail);
  }
  // NextSequenceNum raises before FillDetail and AddItem, so the count stays at 32767.
  EXPECT_EQ(
      test::ErrorNumberOf([&] { Check(line, MonthRecord(1, 1, 1), Parameter(">", 2, 0), 1); }),
      errnum::kOverflow);
  EXPECT_EQ(line->OverBudgetDetails()->Count(), INT16_MAX);
}

}  // namespace corvane
