// CheckOverValue: posting one line into the fact data of one rule, the budget
// approval test and the line's values and comparisons.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsOptions.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Dictionary.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"
#include "tests/TestErrors.h"

namespace corvane {

namespace {

using test::BudgetTarget;
using test::CaliberPairs;
using test::FactTarget;
using test::SetCalibers;

constexpr int16_t kMarch = 3;
const CaliberPairs kSales{"dept", "01"};

// A line of item 6601 marked to be controlled, with an amount and calibers.
std::shared_ptr<clsVoucherChild> Line(const std::string& amount,
                                      const CaliberPairs& calibers = kSales,
                                      const std::string& itemCode = "6601") {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID("1");
  line->itemCode(itemCode);
  line->FactValue(amount);
  SetCalibers(*line, calibers);
  line->IsCtrl(true);
  return line;
}

std::shared_ptr<clsRuleRelation> Relation(const std::string& calcOperator,
                                          int16_t ctrlDataType = 0) {
  auto relation = std::make_shared<clsRuleRelation>();
  relation->CalcOperator(calcOperator);
  relation->CtrlDataType(ctrlDataType);
  return relation;
}

// With a relation the line is compared under the budget calibers that the
// general-ledger mapping has shown on it.
void ShowGeneralLedgerCalibers(clsVoucherChild& line) {
  line.ShowCaliberKey1 = line.CaliberKey1();
  line.ShowCaliberCode1 = line.caliberCode1();
}

std::shared_ptr<clsFactDataPeriodValue> PeriodOf(const std::shared_ptr<clsFactData>& record,
                                                 int period) {
  return record->PeriodValues()->Item(Variant(period));
}

}  // namespace

// Item 6601 with the money group 001 and the quantity group 002, the
// department caliber, and a context on the fixture's account connection.
// Every record is in every caliber group unless a test says otherwise.
class CheckOverValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.AddItem("6601", "差旅费");
    f_.AddTargetGroup("001", 1, "金额");
    f_.AddTargetGroup("002", 2, "数量");
    f_.AddArchive("dept", "部门", {{"01", "销售部"}, {"0101", "华东"}});
    f_.BudgetService()->Answer("IsInCaliberGroup", 9, Variant("true"));
    control_ = f_.NewControl();
  }

  // A rule of item 6601 with its parameters, read as the check reads them.
  std::shared_ptr<clsRule> Rule(const std::vector<test::ParameterSpec>& parameters,
                                const std::string& group = "001", bool started = true) {
    std::string id = f_.AddRule({.itemCode = "6601",
                                 .targetGroup = group,
                                 .started = started,
                                 .key1 = "dept",
                                 .key2 = "",
                                 .key3 = "",
                                 .name = "Travel"});
    for (const test::ParameterSpec& parameter : parameters) f_.AddParameter(id, parameter);
    auto rule = std::make_shared<clsRule>();
    rule->itemCode("6601");
    rule->TargetGroupCode(group);
    rule->Started(started);
    rule->RuleName("Travel");
    rule->CaliberKey1("dept");
    rule->Parameters()->Init(control_->GetCnn(), "6601", group, control_->BudgetDataBaseName());
    rule->RuleRelations()->Init(control_->GetCnn(), "6601", f_.Server().CtrlAccountId(), group,
                                control_->BudgetDataBaseName());
    return rule;
  }

  // The document's fact records for the line under the rule, as the
  // gathering step leaves them: one instance per key, shared with the line.
  std::shared_ptr<clsFactDatas> Gather(const std::shared_ptr<clsVoucherChild>& line,
                                       const std::shared_ptr<clsRule>& rule, int type = 1) {
    auto document = std::make_shared<clsFactDatas>();
    document->Init(control_->GetCnn(), control_->GetOptions()->GetControlOption(),
                   f_.Server().CtrlAccountId(), control_->BudgetDataBaseName());
    std::shared_ptr<clsFactDatas> found = control_->GetCaliberFactDatas(
        rule->itemCode(), rule->TargetGroupCode(), line->CaliberKey1(), line->CaliberKey2(),
        line->CaliberKey3(), line->caliberCode1(), line->caliberCode2(), line->caliberCode3(),
        rule);
    std::shared_ptr<clsFactDatas> lineRecords =
        type == 2 ? line->FactDatasOfQuantity() : line->FactDatasOfValue();
    for (int32_t i = 0; i < found->Count(); ++i) {
      std::shared_ptr<clsFactData> record = found->Item(Variant(i));
      if (!document->Exits(record)) document->Add(record);
      lineRecords->Add(
          document->Item(Variant(document->GetFactDataKey(record, record->TargetCode()))));
    }
    return document;
  }

  // The record of the document under item 6601, a target and calibers.
  static std::shared_ptr<clsFactData> Member(const std::shared_ptr<clsFactDatas>& document,
                                             const std::string& target,
                                             const CaliberPairs& calibers = kSales) {
    return document->Item(Variant("'6601'" + target + "'" + calibers.key1 + "'" + calibers.code1 +
                                  "'" + calibers.key2 + "'" + calibers.code2 + "'" + calibers.key3 +
                                  "'" + calibers.code3));
  }

  // Only the sales family of item 6601 (actual 10, 20, 30; budget 100 a
  // period) under a rule on its period amount that nothing exceeds.
  std::shared_ptr<clsRule> OneFamilyUnderOneRule() {
    f_.Budget("delete from BG_CtrlFactDatas");
    f_.Budget("delete from BG_BudgetDatas");
    f_.Budget("delete from BG_CtrlRulesMaster");
    f_.Budget("delete from BG_CtrlRulesDetail");
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = kSales,
                      .actual = {10, 20, 30},
                      .budget = {100, 100, 100}});
    return Rule({{.targetCode = FactTarget(2, 1), .ctrlPoint = 1e9}});
  }

  bool Check(const std::shared_ptr<clsRuleRelation>& relation,
             const std::shared_ptr<clsVoucherChild>& line, const std::shared_ptr<clsRule>& rule,
             const std::shared_ptr<clsFactDatas>& document, bool bUseOld = false,
             bool bHasCtrlLine = true, int16_t period = kMarch) {
    return control_->CheckOverValue(relation, line, rule, period, bUseOld, bHasCtrlLine, document);
  }

  test::CheckFixture f_;
  std::shared_ptr<clsControl> control_;
};

// The signed amount goes into the March period of the period-amount record
// once, however many records of its family are selected, and the family is
// recomputed from it. The sign comes from the relation's operator.
TEST_F(CheckOverValueTest, PostsTheSignedAmountOnceAndRecomputesTheFamily) {
  struct Case {
    const char* name;
    std::shared_ptr<clsRuleRelation> relation;
    std::string amount;
    double posted;
  };
  const std::vector<Case> cases = {
      {"no relation", nullptr, "100.25", 100.25},
      {"minus", Relation("-"), "100.25", -100.25},
      {"plus", Relation("+"), "100.25", 100.25},
      {"empty operator", Relation(""), "100.25", 100.25},
      {"operator that is no sign", Relation("x"), "100.25", 0},
      {"negative amount", nullptr, "-40", -40},
      {"zero", nullptr, "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsRule> rule = OneFamilyUnderOneRule();
    std::shared_ptr<clsVoucherChild> line = Line(c.amount);
    if (c.relation) ShowGeneralLedgerCalibers(*line);
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);

    EXPECT_TRUE(Check(c.relation, line, rule, document));
    EXPECT_DOUBLE_EQ(ParseNumber(line->CalcedFactValue()), c.posted);
    std::shared_ptr<clsFactData> amounts = Member(document, FactTarget(2, 1));
    EXPECT_DOUBLE_EQ(PeriodOf(amounts, 3)->FactValue(), 30 + c.posted);
    EXPECT_DOUBLE_EQ(PeriodOf(amounts, 3)->OldValue(), 30);
    EXPECT_DOUBLE_EQ(PeriodOf(amounts, 2)->FactValue(), 20);
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(4, 1)), 3)->FactValue(), 60 + c.posted);
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(3, 1)), 12)->FactValue(), 60 + c.posted);
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(1, 1)), 4)->FactValue(), 60 + c.posted);
    for (int kind = 1; kind <= 4; ++kind) {
      EXPECT_TRUE(Member(document, FactTarget(kind, 1))->IsUpdate()) << kind;
    }
  }
}

// A line checked again under its rule is not posted again into the records
// that hold its posting, and its family is recomputed from whatever changed in
// any member since the first check (a record put in another's place has not
// seen the line and takes its posting). The running total starts from the
// year's first period amount, the closing balance from the opening.
TEST_F(CheckOverValueTest, CheckingTheLineAgainRecomputesWhatChangedSince) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<clsFactDatas>&)> change;
    double closingFact;
    double closingBudget;
    double runningFact;
  };
  auto figures = [](const std::shared_ptr<clsFactDatas>& document, int kind, int period) {
    return Member(document, FactTarget(kind, 1))->FiguresOf(static_cast<int16_t>(period));
  };
  const std::vector<Case> cases = {
      {"nothing", [](const auto&) {}, 65, 300, 65},
      {"budget of the period amount",
       [&](const auto& document) { figures(document, 2, 3)->BudgetValue(400); }, 65, 600, 65},
      {"actual of an earlier period amount",
       [&](const auto& document) { figures(document, 2, 2)->FactValue(27); }, 72, 300, 72},
      {"year-begin opening", [&](const auto& document) { figures(document, 1, 1)->FactValue(8); },
       73, 300, 65},
      {"closing balance overwritten",
       [&](const auto& document) { figures(document, 4, 2)->FactValue(999); }, 65, 300, 65},
      {"running total overwritten",
       [&](const auto& document) { figures(document, 3, 3)->FactValue(1); }, 65, 300, 65},
      {"period amount replaced in the collection",
       [&](const auto& document) {
         std::shared_ptr<clsFactData> held = Member(document, FactTarget(2, 1));
         auto replacement = std::make_shared<clsFactData>();
         replacement->PKID(held->PKID());
         replacement->CodesOf(*held);
         replacement->TargetCode(held->TargetCode());
         replacement->PeriodType(held->PeriodType());
         for (int16_t period = 1; period <= held->PeriodCount(); ++period) {
           auto value = std::make_shared<clsFactDataPeriodValue>(period, *held->FiguresOf(period),
                                                                 held->OldValueOf(period), 0,
                                                                 clsFactDataPeriodValue::Marks{});
           value->StoredValue(held->StoredValueOf(period));
           value->IsFactValueSet(held->IsFactValueSetOf(period));
           replacement->PeriodValues()->Add(value);
         }
         replacement->FiguresOf(3)->FactValue(50);
         document->Add(replacement);
         ASSERT_EQ(Member(document, FactTarget(2, 1)), replacement);
       },
       85, 300, 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<clsRule> rule = OneFamilyUnderOneRule();
    std::shared_ptr<clsVoucherChild> line = Line("5");
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);
    ASSERT_TRUE(Check(nullptr, line, rule, document));

    c.change(document);
    ASSERT_TRUE(Check(nullptr, line, rule, document));

    EXPECT_EQ(figures(document, 4, 3)->factValue, c.closingFact);
    EXPECT_EQ(figures(document, 4, 3)->budgetValue, c.closingBudget);
    EXPECT_EQ(figures(document, 3, 12)->factValue, c.runningFact);
    EXPECT_EQ(figures(document, 3, 12)->budgetValue, c.closingBudget);
    EXPECT_EQ(figures(document, 1, 4)->factValue, c.closingFact);
  }
}

// The target group is named on the line, and without a relation the line's
// own calibers are shown with their names (a pair without a key keeps what
// it showed). A document without fact records stops there.
TEST_F(CheckOverValueTest, NamesTheTargetGroupAndShowsTheCalibers) {
  std::shared_ptr<clsRule> money = Rule({{.targetCode = FactTarget(2, 1)}});
  std::shared_ptr<clsRule> quantity = Rule({{.targetCode = FactTarget(2, 2, "002")}}, "002");
  auto empty = std::make_shared<clsFactDatas>();

  std::shared_ptr<clsVoucherChild> line = Line("100");
  line->ShowCaliberKey2 = "kept";
  EXPECT_TRUE(Check(nullptr, line, money, empty));
  EXPECT_EQ(line->targetType(), 1);
  EXPECT_EQ(line->MoneyTargetGroupName(), "(001)金额");
  EXPECT_EQ(line->ShowCaliberKey1, "dept");
  EXPECT_EQ(line->ShowCaliberKey1Name, "部门");
  EXPECT_EQ(line->ShowCaliberCode1, "01");
  EXPECT_EQ(line->ShowCaliberCode1Name, "销售部");
  EXPECT_EQ(line->ShowCaliberKey2, "kept");
  EXPECT_EQ(line->CalcedFactValue(), "0");
  EXPECT_EQ(line->AuditOpinion(), "");

  std::shared_ptr<clsVoucherChild> glLine = Line("100");
  EXPECT_TRUE(Check(Relation("-"), glLine, quantity, empty));
  EXPECT_EQ(glLine->targetType(), 0);
  EXPECT_EQ(glLine->QuantityTargetGroupName(), "(002)数量");
  EXPECT_EQ(glLine->MoneyTargetGroupName(), "");
  EXPECT_EQ(glLine->ShowCaliberKey1, "");
}

// A line whose calibers no record covers has no budget: its opinion says so
// and nothing is posted.
TEST_F(CheckOverValueTest, NoSelectedRecordMeansNoBudget) {
  f_.AddFactFamily({.itemCode = "6601", .calibers = kSales, .actual = {10}, .budget = {100}});
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1)}});
  std::shared_ptr<clsVoucherChild> covered = Line("100");
  std::shared_ptr<clsFactDatas> document = Gather(covered, rule);
  std::shared_ptr<clsVoucherChild> line = Line("100", {"dept", "02"});
  line->FactDatasOfValue(covered->FactDatasOfValue());

  EXPECT_FALSE(Check(nullptr, line, rule, document));
  EXPECT_EQ(line->AuditOpinion(), "没有预算");
  EXPECT_EQ(line->CalcedFactValue(), "0");
  EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1)), 3)->FactValue(), 0);
  EXPECT_FALSE(Member(document, FactTarget(2, 1))->IsUpdate());
  EXPECT_EQ(line->OverBudgetDetails()->Count(), 0);
}

// A started rule fills the line's budget and used values from the March
// period, records the compared targets and compares every parameter. The
// used value is the actual after posting, or with bUseOld the stored one;
// the comparison always sees the posting.
TEST_F(CheckOverValueTest, StartedRuleFillsValuesAndCompares) {
  f_.AddFactFamily(
      {.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 500}, .budget = {1000, 1000, 800}});
  for (bool bUseOld : {false, true}) {
    SCOPED_TRACE(bUseOld);
    std::shared_ptr<clsRule> rule =
        Rule({{.targetCode = FactTarget(2, 1), .ctrlSign = ">", .ctrlPoint = 600, .ctrlMode = 1},
              {.targetCode = FactTarget(3, 1), .ctrlSign = ">", .ctrlPoint = 2000, .ctrlMode = 2}});
    std::shared_ptr<clsVoucherChild> line = Line("200");
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);

    EXPECT_TRUE(Check(nullptr, line, rule, document, bUseOld));
    EXPECT_DOUBLE_EQ(line->BudgetValue(), 2800);  // the last compared: cumulative
    EXPECT_DOUBLE_EQ(line->UsedValue(), bUseOld ? 500 : 700);
    EXPECT_TRUE(line->IsOver());
    EXPECT_DOUBLE_EQ(line->OverValue(), 100);
    EXPECT_EQ(line->CtrlModeForMoney(), 1);
    EXPECT_EQ(line->CtrlMode(), 1);
    ASSERT_EQ(line->OverBudgetDetails()->Count(), 2);
    EXPECT_DOUBLE_EQ(line->OverBudgetDetails()->Item(Variant(0))->VirtualFactValue(), 700);
    EXPECT_FALSE(line->OverBudgetDetails()->Item(Variant(1))->IsOver());
    const Dictionary& targets = *line->TargetCodeMoneyItem;
    ASSERT_EQ(targets.Count(), 2);
    EXPECT_EQ(targets.KeyAt(0), "6601#" + FactTarget(2, 1) + "#dept#01####");
    EXPECT_EQ(targets.ItemAt(0).ToString(), FactTarget(2, 1));
    EXPECT_EQ(targets.KeyAt(1), "6601#" + FactTarget(3, 1) + "#dept#01####");
    EXPECT_EQ(line->TargetCodeQuantityItem->Count(), 0);
    f_.Budget("delete from BG_CtrlRulesMaster");
    f_.Budget("delete from BG_CtrlRulesDetail");
  }
}

// Of the parameters a line is over by, the strictest mode stays on its side
// with that comparison's over amount; of two with the same mode the earlier
// one keeps it. The line's mode is the lowest of its sides.
TEST_F(CheckOverValueTest, StrictestModeKeepsItsOverAmount) {
  struct Case {
    int16_t firstMode, secondMode;
    int16_t mode;
    double overValue;
  };
  // The actual after posting is 900: over 500 by 400, over 800 by 100.
  const std::vector<Case> cases = {
      {2, 1, 1, 100},
      {1, 1, 1, 400},
      {1, 2, 1, 400},
      {3, 3, 3, 400},
  };
  f_.AddFactFamily(
      {.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 800}, .budget = {1000}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstMode) + " then " + std::to_string(c.secondMode));
    f_.Budget("delete from BG_CtrlRulesMaster");
    f_.Budget("delete from BG_CtrlRulesDetail");
    std::shared_ptr<clsRule> rule =
        Rule({{.targetCode = FactTarget(2, 1), .ctrlPoint = 500, .ctrlMode = c.firstMode},
              {.targetCode = FactTarget(2, 1), .ctrlPoint = 800, .ctrlMode = c.secondMode}});
    std::shared_ptr<clsVoucherChild> line = Line("100");
    EXPECT_TRUE(Check(nullptr, line, rule, Gather(line, rule)));
    EXPECT_EQ(line->CtrlModeForMoney(), c.mode);
    EXPECT_EQ(line->CtrlModeForQuantity(), 100);
    EXPECT_EQ(line->CtrlMode(), c.mode);
    EXPECT_DOUBLE_EQ(line->OverValue(), c.overValue);
    // One target, one entry.
    EXPECT_EQ(line->TargetCodeMoneyItem->Count(), 1);
  }
}

// A quantity rule posts and compares the line's quantity on the quantity
// side, and only for a line controlled by quantity.
TEST_F(CheckOverValueTest, QuantityRuleWorksOnTheQuantitySide) {
  f_.AddFactFamily({.itemCode = "6601",
                    .targetGroup = "002",
                    .type = 2,
                    .calibers = kSales,
                    .actual = {0, 0, 8},
                    .budget = {0, 0, 10}});
  for (bool controlledByQuantity : {true, false}) {
    SCOPED_TRACE(controlledByQuantity);
    std::shared_ptr<clsRule> rule =
        Rule({{.targetCode = FactTarget(2, 2, "002"), .ctrlPoint = 9, .ctrlMode = 2}}, "002");
    std::shared_ptr<clsVoucherChild> line = Line("999");
    line->FactQuantity("3");
    line->IsCtrlQuantity(controlledByQuantity);
    std::shared_ptr<clsFactDatas> document = Gather(line, rule, 2);

    EXPECT_TRUE(Check(nullptr, line, rule, document));
    EXPECT_EQ(line->CalcedFactQuantity(), "3");
    EXPECT_EQ(line->CalcedFactValue(), "0");
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 2, "002")), 3)->FactValue(), 11);
    EXPECT_DOUBLE_EQ(line->BudgetQuantity(), 10);
    EXPECT_DOUBLE_EQ(line->UsedQuantity(), 11);
    EXPECT_DOUBLE_EQ(line->BudgetValue(), 0);
    EXPECT_EQ(line->IsOver(), controlledByQuantity);
    EXPECT_DOUBLE_EQ(line->OverQuantity(), controlledByQuantity ? 2 : 0);
    EXPECT_EQ(line->CtrlModeForQuantity(), controlledByQuantity ? 2 : 100);
    EXPECT_EQ(line->CtrlModeForMoney(), 100);
    EXPECT_EQ(line->CtrlMode(), controlledByQuantity ? 2 : 100);
    EXPECT_EQ(line->TargetCodeQuantityItem->Count(), controlledByQuantity ? 1 : 0);
    EXPECT_EQ(line->TargetCodeMoneyItem->Count(), 0);
    f_.Budget("delete from BG_CtrlRulesMaster");
    f_.Budget("delete from BG_CtrlRulesDetail");
  }
}

// Lines that are posted but not compared: an approved line is not posted
// again but still compared; a line not marked to be controlled gets its
// values but no comparison; a rule that is not started posts only.
TEST_F(CheckOverValueTest, WhatIsPostedAndWhatIsCompared) {
  struct Case {
    const char* name;
    int16_t overFlag;
    bool isCtrl;
    bool started;
    double posted;
    double budgetValue;
    int32_t details;
    int16_t mode;
  };
  const std::vector<Case> cases = {
      {"controlled", 0, true, true, 100, 1000, 1, 0},
      {"approved line", 2, true, true, 0, 1000, 1, 0},
      {"line not controlled", 0, false, true, 100, 1000, 0, 100},
      {"rule not started", 0, true, false, 100, 0, 0, 100},
  };
  // Gathered as a started rule: the fact data are read for started rules.
  std::shared_ptr<clsRule> rule =
      Rule({{.targetCode = FactTarget(2, 1), .ctrlSign = ">=", .ctrlPoint = 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f_.Budget("delete from BG_CtrlFactDatas");
    f_.Budget("delete from BG_BudgetDatas");
    f_.AddFactFamily(
        {.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 50}, .budget = {0, 0, 1000}});
    std::shared_ptr<clsVoucherChild> line = Line("100");
    line->OverFlag(c.overFlag);
    line->IsCtrl(c.isCtrl);
    rule->Started(true);
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);
    rule->Started(c.started);

    EXPECT_TRUE(Check(nullptr, line, rule, document));
    std::shared_ptr<clsFactData> amounts = Member(document, FactTarget(2, 1));
    EXPECT_DOUBLE_EQ(PeriodOf(amounts, 3)->FactValue(), 50 + c.posted);
    EXPECT_DOUBLE_EQ(ParseNumber(line->CalcedFactValue()), c.posted);
    EXPECT_TRUE(amounts->IsUpdate());
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(4, 1)), 3)->FactValue(), 50 + c.posted);
    EXPECT_DOUBLE_EQ(line->BudgetValue(), c.budgetValue);
    EXPECT_EQ(line->OverBudgetDetails()->Count(), c.details);
    EXPECT_EQ(line->TargetCodeMoneyItem->Count(), c.details);
    EXPECT_EQ(line->CtrlMode(), c.mode);
  }
}

// Control data type 1 makes the closing balance the actual side of a
// controlled line; the budget stays the period amount's.
TEST_F(CheckOverValueTest, ClosingBalanceIsTheActualSideOfDataType1) {
  f_.AddFactFamily(
      {.itemCode = "6601", .calibers = kSales, .actual = {10, 20, 30}, .budget = {100, 100, 100}});
  for (int16_t dataType : {0, 1}) {
    SCOPED_TRACE(dataType);
    std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1), .ctrlPoint = 1e9}});
    std::shared_ptr<clsVoucherChild> line = Line("5");
    ShowGeneralLedgerCalibers(*line);
    EXPECT_TRUE(Check(Relation("+", dataType), line, rule, Gather(line, rule)));
    EXPECT_DOUBLE_EQ(line->UsedValue(), dataType == 1 ? 65 : 35);
    EXPECT_DOUBLE_EQ(line->BudgetValue(), dataType == 1 ? 300 : 100);
    std::shared_ptr<clsOverBudgetDetail> detail = line->OverBudgetDetails()->Item(Variant(0));
    EXPECT_DOUBLE_EQ(detail->VirtualFactValue(), dataType == 1 ? 65 : 35);
    EXPECT_DOUBLE_EQ(detail->BudgetValue(), 100);
    f_.Budget("delete from BG_CtrlRulesMaster");
    f_.Budget("delete from BG_CtrlRulesDetail");
  }
}

// A record whose family member is missing from the document, and an amount
// that leaves the range of a double, stop the line with a defined error.
TEST_F(CheckOverValueTest, MissingMemberAndOverflowAreErrors) {
  f_.AddFactFamily({.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 1e308}});
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1)}});

  std::shared_ptr<clsVoucherChild> line = Line("1e308");
  std::shared_ptr<clsFactDatas> document = Gather(line, rule);
  EXPECT_EQ(test::ErrorNumberOf([&] { Check(nullptr, line, rule, document); }), errnum::kOverflow);

  std::shared_ptr<clsVoucherChild> other = Line("1");
  std::shared_ptr<clsFactDatas> gathered = Gather(other, rule);
  auto withoutAmounts = std::make_shared<clsFactDatas>();
  for (int kind : {1, 3, 4}) withoutAmounts->Add(Member(gathered, FactTarget(kind, 1)));
  Error e = test::ErrorOf([&] { Check(nullptr, other, rule, withoutAmounts); });
  EXPECT_EQ(e.number(), errnum::kBusiness);
  EXPECT_EQ(e.description(), "没有找到预算项目6601(" + FactTarget(2, 1) + ";dept=01)的控制实际数");
}

// The approval test asks the budget database's procedure whether the
// budget behind the line is approved, but only while the context has a
// line to control and only for a line of the rule's own item; the account
// connection is back on the account database afterwards, error or not.
TEST_F(CheckOverValueTest, UnapprovedBudgetStopsTheLine) {
  struct Case {
    const char* name;
    bool approved;
    bool hasCtrlLine;
    std::string lineItem;
    bool started;
    bool blocked;
  };
  const std::vector<Case> cases = {
      {"approved", true, true, "6601", true, false},
      {"not approved", false, true, "6601", true, true},
      {"not approved, rule not started", false, true, "6601", false, true},
      {"no line to control", false, false, "6601", true, false},
      {"line of a deeper item", false, true, "660101", true, false},
  };
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1), .ctrlPoint = 1e9}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f_.Budget("delete from BG_CtrlFactDatas");
    f_.Budget("delete from BG_BudgetDatas");
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = kSales,
                      .actual = {0, 0, 50},
                      .budget = {0, 0, 100},
                      .approved = c.approved});
    std::shared_ptr<clsVoucherChild> line = Line("10", kSales, c.lineItem);
    rule->Started(true);
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);
    rule->Started(c.started);
    const auto check = [&] { Check(nullptr, line, rule, document, false, c.hasCtrlLine); };
    if (c.blocked) {
      Error e = test::ErrorOf(check);
      EXPECT_EQ(e.number(), errnum::kBusiness);
      EXPECT_EQ(e.description(), "该单据相关的预算数据没有进行审批");
    } else {
      EXPECT_EQ(test::ErrorNumberOf(check), 0);
    }
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1)), 3)->FactValue(),
                     c.blocked ? 50 : 60);
    EXPECT_EQ(control_->GetCnn()->CurrentDatabase(), "zkdata_001_2026");
  }
}

// The procedure is asked once per item and budget target, with the line's
// calibers (not the records'), the largest parameter period and the period
// index in its grid; only an answer above 0 stops the line.
TEST_F(CheckOverValueTest, ApprovalProcedureIsAskedOncePerBudgetTarget) {
  f_.Budget(
      "create table ApprovalCalls (cItemCode, cTargetCode, cKey1, cCode1, cKey2, cCode2, cKey3, "
      "cCode3, iPeriodType, iPeriod)");
  // Two families cover the line's department 0101: the department's own
  // (01) and one without calibers; both draw on budget target 11210001.
  f_.AddFactFamily({.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 50}});
  f_.AddFactFamily({.itemCode = "6601", .actual = {0, 0, 70}});
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1), .period = 0},
                                        {.targetCode = FactTarget(3, 1), .period = 1}});
  struct Case {
    const char* answer;
    bool blocked;
  };
  const std::vector<Case> cases = {{"0", false}, {"-1", false}, {"NULL", false}, {"2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    f_.Budget("delete from ApprovalCalls");
    f_.Budget(
        "update corvane_procedures set cBody = 'INSERT INTO ApprovalCalls VALUES (@cItemCode, "
        "@cTargetCode, @cCaliberKey1, @cCaliberCode1, @cCaliberKey2, @cCaliberCode2, "
        "@cCaliberKey3, @cCaliberCode3, @iPeriodType, @iPeriod) SELECT " +
        std::string(c.answer) + "' where cName = 'BG_CheckApproveForBGCtrl'");
    std::shared_ptr<clsVoucherChild> line = Line("10", {"dept", "0101"});
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);
    ASSERT_EQ(line->FactDatasOfValue()->Count(), 8);

    EXPECT_EQ(test::ErrorNumberOf([&] { Check(nullptr, line, rule, document); }),
              c.blocked ? errnum::kBusiness : 0);
    EXPECT_EQ(f_.BudgetScalar("select count(*) from ApprovalCalls").ToLong(), 1);
    EXPECT_EQ(f_.BudgetScalar("select cItemCode || '|' || cTargetCode || '|' || cKey1 || '|' || "
                              "cCode1 || '|' || cKey2 || '|' || cCode2 || '|' || cKey3 || '|' || "
                              "cCode3 || '|' || iPeriodType || '|' || iPeriod from ApprovalCalls")
                  .ToString(),
              "6601|" + BudgetTarget(2, 1) + "|dept|0101|||||1|1");
    EXPECT_EQ(control_->GetCnn()->CurrentDatabase(), "zkdata_001_2026");
    if (!c.blocked) {
      // Both period-amount records are posted.
      EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1)), 3)->FactValue(), 60);
      EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1), {}), 3)->FactValue(), 80);
    }
  }
}

// A budget database without the approval procedure fails the line, and the
// account connection is switched back all the same.
TEST_F(CheckOverValueTest, MissingApprovalProcedureFailsTheLine) {
  f_.AddFactFamily({.itemCode = "6601", .calibers = kSales, .actual = {0, 0, 50}});
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1)}});
  std::shared_ptr<clsVoucherChild> line = Line("10");
  std::shared_ptr<clsFactDatas> document = Gather(line, rule);
  f_.Budget("delete from corvane_procedures where cName = 'BG_CheckApproveForBGCtrl'");

  EXPECT_NE(test::ErrorNumberOf([&] { Check(nullptr, line, rule, document); }), 0);
  EXPECT_EQ(control_->GetCnn()->CurrentDatabase(), "zkdata_001_2026");
  EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1)), 3)->FactValue(), 50);
}

// The approval test switches the caller's own connection to the budget
// database and back inside the caller's open transaction, which stays open.
TEST_F(CheckOverValueTest, ApprovalTestKeepsTheCallersTransaction) {
  f_.AddFactFamily({.itemCode = "6601",
                    .calibers = kSales,
                    .actual = {0, 0, 50},
                    .budget = {0, 0, 100},
                    .approved = false});
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1)}});
  std::shared_ptr<clsVoucherChild> line = Line("10");
  std::shared_ptr<clsFactDatas> document = Gather(line, rule);
  const std::shared_ptr<ado::Connection>& cnn = f_.AccountConnection();
  ASSERT_EQ(control_->GetCnn(), cnn);
  cnn->BeginTrans();

  EXPECT_EQ(test::ErrorNumberOf([&] { Check(nullptr, line, rule, document); }), errnum::kBusiness);
  EXPECT_TRUE(cnn->InTransaction());
  EXPECT_EQ(cnn->CurrentDatabase(), "zkdata_001_2026");
  cnn->RollbackTrans();
}

// The accounting period is placed in each record's own grid: May is period
// 5 of a monthly record, 2 of a quarterly one and 1 of a yearly one.
TEST_F(CheckOverValueTest, PeriodIsPlacedInTheRecordsGrid) {
  struct Case {
    int16_t layout;
    int period;
  };
  const std::vector<Case> cases = {{0, 5}, {1, 2}, {2, 1}, {3, 1}};
  std::shared_ptr<clsRule> rule = Rule({{.targetCode = FactTarget(2, 1), .ctrlPoint = 1e9}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    f_.Budget("delete from BG_CtrlFactDatas");
    f_.Budget("delete from BG_BudgetDatas");
    f_.AddFactFamily({.itemCode = "6601",
                      .calibers = kSales,
                      .periodType = c.layout,
                      .actual = {1, 2, 3, 4, 5},
                      .budget = {10, 20, 30, 40, 50}});
    std::shared_ptr<clsVoucherChild> line = Line("100");
    std::shared_ptr<clsFactDatas> document = Gather(line, rule);
    EXPECT_TRUE(Check(nullptr, line, rule, document, false, true, 5));
    EXPECT_DOUBLE_EQ(PeriodOf(Member(document, FactTarget(2, 1)), c.period)->FactValue(),
                     c.period + 100);
    EXPECT_DOUBLE_EQ(line->BudgetValue(), 10 * c.period);
    EXPECT_DOUBLE_EQ(line->UsedValue(), c.period + 100);
  }
}

// Item 6601 by department in the expense subsystem, end to end through
// CheckOverBudget: each money group added has one rule and a stored family
// with actuals of 10 in January to March and a March budget of 1000.
class PostingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.ControlSubsystem("NE");
    f_.AddItem("6601", "Travel");
    f_.AddArchive("dept", "部门", {{"01", "销售部"}});
  }

  // A rule of the money group whose March period amount may reach `cap`
  // (over it: a warning).
  void MoneyRule(const std::string& group, double openingActual = 0, double cap = 1000) {
    f_.AddTargetGroup(group, 1, "Money " + group);
    std::string rule = f_.AddRule({.itemCode = "6601", .targetGroup = group, .key1 = "dept"});
    f_.AddParameter(rule, {.targetCode = FactTarget(2, 1, group), .ctrlPoint = cap, .ctrlMode = 2});
    f_.AddFactFamily({.itemCode = "6601",
                      .targetGroup = group,
                      .calibers = kSales,
                      .actual = {10, 10, 10},
                      .openingActual = openingActual,
                      .budget = {1000, 1000, 1000}});
  }

  static std::shared_ptr<clsVoucher> Claim(const std::string& amount) {
    auto voucher = test::CheckFixture::NewVoucher("NE", "CLAIM-" + amount, "2026-03-15");
    test::CheckFixture::AddLine(voucher, "6601", amount, kSales);
    return voucher;
  }

  double Stored(const std::string& group, int kind, int column) const {
    return f_.StoredFact("6601", FactTarget(kind, 1, group), kSales, column).ToDouble();
  }

  test::CheckFixture f_;
};

// Every money rule of the item selects the records of every money group of
// the line; the line is still added once into each of them.
TEST_F(PostingEndToEnd, ALineIsPostedOnceIntoEachRecordWhateverTheRulesOfItsItem) {
  const std::vector<std::string> groups = {"001", "003", "004"};
  for (const std::string& group : groups) MoneyRule(group);
  auto voucher = Claim("5");

  f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    EXPECT_EQ(Stored(group, 2, 3), 15);
    EXPECT_EQ(Stored(group, 3, 3), 35);
    EXPECT_EQ(Stored(group, 4, 3), 35);
  }
  EXPECT_EQ(voucher->VoucherChilds()->Item(Variant(0))->UsedValue(), 15);
}

// Lines of one department under several money rules post into the same
// families one after another: each family holds every line's posting,
// whichever rule recomputed it last.
TEST_F(PostingEndToEnd, EveryLinePostedIntoAFamilyCountsInItsBalances) {
  const std::vector<std::string> groups = {"001", "003", "004"};
  for (const std::string& group : groups) MoneyRule(group);
  auto voucher = Claim("5");
  test::CheckFixture::AddLine(voucher, "6601", "7", kSales);

  f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    EXPECT_EQ(Stored(group, 2, 3), 22);
    EXPECT_EQ(Stored(group, 3, 3), 42);
    EXPECT_EQ(Stored(group, 4, 3), 42);
    EXPECT_EQ(Stored(group, 1, 4), 42);
  }
  EXPECT_EQ(voucher->VoucherChilds()->Item(Variant(0))->UsedValue(), 15);
  EXPECT_EQ(voucher->VoucherChilds()->Item(Variant(1))->UsedValue(), 22);
}

// The year-begin opening is the general ledger's, set rather than posted: a
// second check that stores it while the first one runs does not make the
// first one add it again.
TEST_F(PostingEndToEnd, TheYearBeginOpeningIsStoredAsTheGeneralLedgerGivesIt) {
  MoneyRule("001", 50);
  f_.AddSubjectMapping({.itemCode = "6601", .subjectCode = "6601", .ctrlDataType = 1});
  bool nested = false;
  std::shared_ptr<clsVoucher> other = Claim("1");
  f_.GLPlugin()->On("GetFactData", [&](std::vector<Variant>&) {
    if (!nested) {
      nested = true;
      f_.NewControl()->CheckOverBudget(other);
    }
    return Variant(
        "<DataTable><Period1><FactValue TargetCode='1211'>100</FactValue></Period1>"
        "</DataTable>");
  });
  auto voucher = Claim("5");

  f_.NewControl()->CheckOverBudget(voucher);

  EXPECT_EQ(other->ControlResult(), -1) << other->ControlResultInfo();
  EXPECT_EQ(voucher->ControlResult(), -1) << voucher->ControlResultInfo();
  EXPECT_EQ(Stored("001", 1, 1), 100);
  EXPECT_EQ(Stored("001", 2, 3), 16) << "both claims are posted";
}

// The document's fact data count as written only when the transaction that
// wrote them commits: after the check's own rollback (its audit information
// could not be stored) or the caller's, a retried write writes them, once.
TEST_F(PostingEndToEnd, FactDataCountAsWrittenOnlyOnceTheirTransactionCommits) {
  MoneyRule("001", 0, 12);
  f_.Budget("alter table BG_CtrlAuditInfo rename to BG_CtrlAuditInfo_away");
  auto warned = Claim("5");
  f_.NewControl()->CheckOverBudget(warned);
  EXPECT_EQ(warned->ControlResult(), 0) << "the audit information could not be stored";
  EXPECT_EQ(Stored("001", 2, 3), 10);
  f_.Budget("alter table BG_CtrlAuditInfo_away rename to BG_CtrlAuditInfo");
  EXPECT_TRUE(warned->FactDatas()->Update());
  EXPECT_TRUE(warned->FactDatas()->Update());
  EXPECT_EQ(Stored("001", 2, 3), 15);
  EXPECT_EQ(Stored("001", 4, 3), 35);

  f_.Budget("update BG_CtrlRulesDetail set fCtrlPoint = 1000");
  auto passed = Claim("4");
  f_.AccountConnection()->BeginTrans();
  f_.NewControl()->CheckOverBudget(passed);
  EXPECT_EQ(passed->ControlResult(), -1) << passed->ControlResultInfo();
  f_.AccountConnection()->RollbackTrans();
  EXPECT_EQ(Stored("001", 2, 3), 15);
  EXPECT_TRUE(passed->FactDatas()->Update());
  EXPECT_TRUE(passed->FactDatas()->Update());
  EXPECT_EQ(Stored("001", 2, 3), 19);
  EXPECT_EQ(Stored("001", 4, 3), 39);
}

}  // namespace corvane
