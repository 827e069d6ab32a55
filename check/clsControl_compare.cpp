// The per-parameter comparison: one document line against one control
// parameter, over the period span the parameter asks for.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "check/FactDataLookup.h"
#include "core/IniFunction.h"
#include "core/MathFunction.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsParameter.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/modGlobal.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucherChild.h"
#include "platform/Error.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "platform/Variant.h"

namespace corvane {

namespace {

constexpr int16_t kMoneyGroupTypeName = 1102;
constexpr int16_t kForeignCurrencyGroupTypeName = 1103;
constexpr int16_t kQuantityGroupTypeName = 1104;
constexpr int16_t kQuantityGroup = 2;

// The periods one comparison reads: `first` to `last` added up, or `last`
// alone when `sum` is false.
struct PeriodSpan {
  int16_t first = 0;
  int16_t last = 0;
  bool sum = false;
};

// Actual (F), budget (B) and control value (C) over a span.
struct Figures {
  double fact = 0;
  double budget = 0;
  double control = 0;
};

// What the sign test found: over or not, by how much over the control value,
// by how much over (or under) the budget, and whether the sign asks for a
// lower limit ("<=", "<").
struct Outcome {
  bool isOver = false;
  bool isLowerLimit = false;
  double overAmount = 0;
  double overBudget = 0;
};

// Figures are compared at two decimals: formatted with "###.##" and read
// back. A figure that is no longer finite (amounts added up beyond the range
// of a double) would read back as 0 and compare as nothing, so it is refused.
double Round2(double value) {
  if (!std::isfinite(value)) {
    RaisePlatform(errnum::kOverflow, "an amount of the comparison is out of range");
  }
  return RoundAsFormatted(value, 2);
}

PeriodSpan Single(int16_t period) { return PeriodSpan{period, period, false}; }

// A span coarser than the record's periods: amounts (kinds 2 and 5) add the
// periods up, balances (kinds 3 and 4) take the last one; other kinds have
// no meaning over several periods.
std::optional<PeriodSpan> Coarse(const std::string& kind, int16_t first, int16_t last) {
  if (kind == "2" || kind == "5") return PeriodSpan{first, last, true};
  if (kind == "3" || kind == "4") return Single(last);
  return std::nullopt;
}

// The span of a parameter of `parameterPeriod` on a record of `periodType`,
// at period index `p` (whose quarter is `q`); none for the combinations that
// have no meaning.
std::optional<PeriodSpan> SpanOf(int16_t periodType, int16_t parameterPeriod,
                                 const std::string& kind, int16_t p, int16_t q) {
  const bool yearly = parameterPeriod == 2 || parameterPeriod == 3;
  switch (periodType) {
    case 2:
    case 3:
      return Single(p);
    case 1:
      if (parameterPeriod == 1) return Single(p);
      if (yearly) return Coarse(kind, 1, 4);
      return std::nullopt;
    case 0:
      if (parameterPeriod == 0) return Single(p);
      if (parameterPeriod == 1 && q >= 1 && q <= 4) {
        return Coarse(kind, static_cast<int16_t>(3 * q - 2), static_cast<int16_t>(3 * q));
      }
      if (yearly) return Coarse(kind, 1, 12);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// F, B and C over the span: every period figure rounded on its own, in
// increasing period order. The sums of two-decimal figures are rounded once
// more, which changes nothing but the binary noise of the additions, so
// equal amounts compare equal.
Figures FiguresOf(clsFactData& actual, clsFactData& budget, const PeriodSpan& span,
                  const clsParameter& parameter) {
  Figures figures;
  double lastBudget = 0;
  for (int16_t n = span.first; n <= span.last; ++n) {
    const double fact = FactDataLookup::PeriodFigures(actual, n).factValue;
    lastBudget = FactDataLookup::PeriodFigures(budget, n).budgetValue;
    figures.fact += Round2(fact);
    figures.budget += Round2(lastBudget);
    if (parameter.CtrlType() == 1) figures.control += Round2(lastBudget * parameter.CtrlPoint());
  }
  figures.fact = Round2(figures.fact);
  figures.budget = Round2(figures.budget);
  switch (parameter.CtrlType()) {
    case 1:
      figures.control = Round2(figures.control);
      break;
    case 2:
      figures.control = parameter.CtrlPoint();
      break;
    case 3:
      // A single period adds the point to the unrounded budget, a sum to the
      // sum of rounded budgets.
      figures.control = Round2((span.sum ? figures.budget : lastBudget) + parameter.CtrlPoint());
      break;
    default:
      figures.control = 0;
      break;
  }
  return figures;
}

Outcome Compare(const std::string& sign, const Figures& f) {
  Outcome outcome;
  if (sign == ">=" || sign == ">") {
    const bool strict = sign == ">";
    outcome.isOver = strict ? f.fact > f.control : f.fact >= f.control;
    if (!outcome.isOver) return outcome;
    outcome.overAmount = Round2(f.fact - f.control);
    if (strict ? f.fact > f.budget : f.fact >= f.budget) {
      outcome.overBudget = Round2(f.fact - f.budget);
    }
  } else if (sign == "<=" || sign == "<") {
    const bool strict = sign == "<";
    outcome.isLowerLimit = true;
    outcome.isOver = strict ? f.fact < f.control : f.fact <= f.control;
    if (!outcome.isOver) return outcome;
    outcome.overAmount = Round2(f.control - f.fact);
    if (strict ? f.fact < f.budget : f.fact <= f.budget) {
      outcome.overBudget = Round2(f.budget - f.fact);
    }
  }
  return outcome;
}

// Marks the line over on the side of the target-group type.
void MarkOver(clsVoucherChild& line, int16_t targetGroupType, const Outcome& outcome) {
  line.IsOver(true);
  const bool quantity = targetGroupType == kQuantityGroup;
  if (quantity) {
    line.OverQuantity(outcome.overAmount);
    line.isOverQuantity = true;
    if (outcome.isLowerLimit) line.isOverQuantitySub = true;
  } else {
    line.OverValue(outcome.overAmount);
    line.isOverValue = true;
    if (outcome.isLowerLimit) line.isOverValueSub = true;
  }
}

// The actual of the span without the line's own posted amount (an empty
// amount counts as 0).
double UsedWithoutLine(double fact, const std::string& calcedAmount) {
  Variant actual(fact);
  Variant own(calcedAmount);
  return Round2(MathFunction::PreciseSubtract(actual, own).ToDouble());
}

// The fields that follow the target-group type; an unknown type sets none.
void FillGroupFields(clsControl& control, clsOverBudgetDetail& detail, const clsVoucherChild& line,
                     const clsParameter& parameter, double fact) {
  const std::string& type = detail.TargetGroupType();
  if (type != "1" && type != "2" && type != "3") return;
  const bool quantity = type == "2";
  const int16_t typeName = quantity      ? kQuantityGroupTypeName
                           : type == "1" ? kMoneyGroupTypeName
                                         : kForeignCurrencyGroupTypeName;
  detail.TargetGroupName(quantity ? line.QuantityTargetGroupName() : line.MoneyTargetGroupName());
  detail.TargetGroupTypeName(control.GetCheckResString(typeName));
  detail.TargetGroupCode("00" + type);
  detail.TargetName(parameter.TargetName());
  detail.OverCtrlValue(quantity ? line.OverQuantity() : line.OverValue());
  detail.VoucherChildValue(ParseNumber(quantity ? line.FactQuantity() : line.FactValue()));
  detail.UsedFactValue(
      UsedWithoutLine(fact, quantity ? line.CalcedFactQuantity() : line.CalcedFactValue()));
}

// The name of a budget item; an item missing from the budget items is an error.
std::string ItemNameOf(clsControl& control, const std::string& itemCode) {
  std::shared_ptr<clsBGItem> item = control.GetBGItems()->Item(Variant(itemCode));
  if (!item)
    RaisePlatform(errnum::kObjectNotSet, "the budget item " + itemCode + " does not exist");
  return item->ItemName();
}

// The actual record's calibers with their names.
void FillCalibers(clsControl& control, clsOverBudgetDetail& detail, const clsFactData& actual) {
  detail.CaliberKey1(actual.CaliberKey1());
  detail.CaliberKey2(actual.CaliberKey2());
  detail.CaliberKey3(actual.CaliberKey3());
  // The record's own texts, held rather than copied.
  for (int n = 1; n <= 3; ++n) detail.HoldCaliberCode(n, actual.HeldCaliberCode(n));
  detail.CaliberKeyName1(control.GetArchiveTypeName(actual.CaliberKey1()));
  detail.CaliberKeyName2(control.GetArchiveTypeName(actual.CaliberKey2()));
  detail.CaliberKeyName3(control.GetArchiveTypeName(actual.CaliberKey3()));
  detail.CaliberCodeName1(control.GetCaliberValueName(actual.CaliberKey1(), actual.caliberCode1()));
  detail.CaliberCodeName2(control.GetCaliberValueName(actual.CaliberKey2(), actual.caliberCode2()));
  detail.CaliberCodeName3(control.GetCaliberValueName(actual.CaliberKey3(), actual.caliberCode3()));
}

// The detail of one comparison, every field but the sequence number.
void FillDetail(clsControl& control, clsOverBudgetDetail& detail, const clsVoucherChild& line,
                clsFactData& actual, const clsParameter& parameter, int16_t targetGroupType,
                const clsRule& rule, const clsRuleRelation* relation, const Figures& figures,
                const Outcome& outcome) {
  detail.RuleName(rule.RuleName());
  if (relation) {
    detail.CalcOperator(relation->CalcOperator());
    detail.CtrlDirection(relation->Direction());
    detail.CtrlDataType(relation->CtrlDataType());
  }
  detail.HoldRowID(line.HeldRowID());
  if (line.DisplayRowID().empty()) {
    detail.HoldDisplayRowID(line.HeldRowID());
  } else {
    detail.DisplayRowID(line.DisplayRowID());
  }
  detail.subjectCode(line.Code());
  detail.SubjectName(line.Name());
  detail.Summary(line.Summary());
  detail.itemCode(actual.itemCode());
  detail.ItemName(ItemNameOf(control, actual.itemCode()));
  detail.TargetGroupType(Variant(targetGroupType).ToString());
  detail.IsOver(outcome.isOver);
  detail.IsOverSub(line.isOverValueSub && line.isOverQuantitySub);
  detail.Note(parameter.Note());
  detail.CtrlMode(parameter.CtrlMode());
  detail.TargetCode(parameter.TargetCode());
  FillGroupFields(control, detail, line, parameter, figures.fact);
  detail.OverBudgetValue(outcome.overBudget);
  detail.BudgetValue(figures.budget);
  detail.VirtualFactValue(figures.fact);
  detail.CtrlPointValue(NumberText(figures.control));
  detail.CtrlBase(parameter.CtrlBase());
  detail.CtrlType(parameter.CtrlType());
  detail.CtrlPoint(NumberText(parameter.CtrlPoint()));
  detail.OverColor(parameter.OverColor());
  detail.OverMessage(parameter.OverMessage());
  FillCalibers(control, detail, actual);
  detail.BudgetValueOfYear(FactDataLookup::PeriodFigures(actual, actual.PeriodCount()).budgetValue);
}

// The sequence number of the next detail of the line: a 16-bit number.
int16_t NextSequenceNum(clsOverBudgetDetails& details) {
  const int32_t next = details.Count() + 1;
  if (next > INT16_MAX) RaisePlatform(errnum::kOverflow, "a line holds too many details");
  return static_cast<int16_t>(next);
}

}  // namespace

std::string clsControl::GetCheckResString(int16_t id) {
  const std::string key = "R" + std::to_string(id);
  if (const std::string* kept = KeptName(key)) return *kept;
  return KeepName(key, modGlobal::GetResString(id));
}

bool clsControl::CheckOverByParameter(const std::shared_ptr<clsVoucherChild>& line,
                                      const std::shared_ptr<clsFactData>& actualData,
                                      const std::shared_ptr<clsFactData>& budgetData,
                                      int16_t periodIndex,
                                      const std::shared_ptr<clsParameter>& parameter,
                                      int16_t targetGroupType, const std::shared_ptr<clsRule>& rule,
                                      const std::shared_ptr<clsRuleRelation>& relation) {
  const std::string kind = text::Mid(parameter->TargetCode(), 3, 1);
  const std::optional<PeriodSpan> span = SpanOf(actualData->PeriodType(), parameter->Period(), kind,
                                                periodIndex, GetPeriodIndex(1, periodIndex));
  if (!span) {
    // Without periods to read every figure would be 0, and ">=" or "<=" would
    // report the line over by nothing.
    IniFunction::WriteLog("clsControl.CheckOverByParameter", "NoPeriodSpan",
                          "not compared: item " + actualData->itemCode() + ", target " +
                              parameter->TargetCode() + ", record period type " +
                              std::to_string(actualData->PeriodType()) + ", parameter period " +
                              std::to_string(parameter->Period()) + ", period index " +
                              std::to_string(periodIndex));
    return false;
  }
  const Figures figures = FiguresOf(*actualData, *budgetData, *span, *parameter);
  if (!line->IsCtrl()) return false;

  const Outcome outcome = Compare(parameter->CtrlSign(), figures);
  if (outcome.isOver) MarkOver(*line, targetGroupType, outcome);

  std::shared_ptr<clsOverBudgetDetails> details = line->OverBudgetDetails();
  auto detail = std::make_shared<clsOverBudgetDetail>();
  detail->SequenceNum(NextSequenceNum(*details));
  FillDetail(*this, *detail, *line, *actualData, *parameter, targetGroupType, *rule, relation.get(),
             figures, outcome);
  details->AddItem(detail);
  return outcome.isOver;
}

}  // namespace corvane
