#include "documents/clsOverBudgetDetail.h"

#include "core/MathFunction.h"
#include "core/modGlobal.h"
#include "platform/NumberFormat.h"
#include "platform/Variant.h"

namespace corvane {

namespace {

constexpr int16_t kCtrlTypeRatio = 1;

// A stored double as its reads give it: through its general number text.
double NumberRead(double stored) { return LeadingNumber(NumberText(stored)); }

// part / whole as a percentage rounded by "###.##", normalized for display
// ("25.00%", "-20.00%", "0.50%").
std::string PercentText(double part, double whole) {
  std::string percent = FormatNumberPattern(part / whole * 100, "###.##") + "%";
  return modGlobal::FormatNumberText(Variant(percent)).ToString();
}

}  // namespace

double clsOverBudgetDetail::BudgetValue() const { return NumberRead(budgetValue_); }
double clsOverBudgetDetail::VoucherChildValue() const { return NumberRead(voucherChildValue_); }
double clsOverBudgetDetail::FactValue() const { return NumberRead(factValue_); }
double clsOverBudgetDetail::VirtualFactValue() const { return NumberRead(virtualFactValue_); }
double clsOverBudgetDetail::UsedFactValue() const { return NumberRead(usedFactValue_); }
double clsOverBudgetDetail::OverBudgetValue() const { return NumberRead(overBudgetValue_); }
double clsOverBudgetDetail::OverCtrlValue() const { return NumberRead(overCtrlValue_); }
double clsOverBudgetDetail::BudgetValueOfYear() const { return NumberRead(budgetValueOfYear_); }

std::string clsOverBudgetDetail::CtrlPoint() const {
  if (ctrlType_ != kCtrlTypeRatio) return ctrlPointValue_.Text();
  std::string rounded = FormatNumberPattern(ParseNumber(common_.Text(kCtrlPoint)) * 100, "###.##");
  return NumberText(LeadingNumber(rounded)) + "%";
}

double clsOverBudgetDetail::FactBudgetDiff() const {
  Variant budget(budgetValue_);
  Variant actual(virtualFactValue_);
  return MathFunction::PreciseSubtract(budget, actual).ToDouble();
}

double clsOverBudgetDetail::CtrlBudgetDiff() {
  Variant budget(budgetValue_);
  Variant ctrlPoint(ctrlPointValue_.Text());
  Variant difference = MathFunction::PreciseSubtract(budget, ctrlPoint);
  // The subtraction puts 0 in place of an empty control value; it stays.
  ctrlPointValue_.Assign(ctrlPoint.ToString());
  return difference.ToDouble();
}

double clsOverBudgetDetail::CtrlFactDiff() {
  Variant ctrlPoint(ctrlPointValue_.Text());
  Variant actual(virtualFactValue_);
  Variant difference = MathFunction::PreciseSubtract(ctrlPoint, actual);
  ctrlPointValue_.Assign(ctrlPoint.ToString());
  return difference.ToDouble();
}

std::string clsOverBudgetDetail::OverBudgetRate() const {
  if (budgetValue_ == 0) return kNoBudget;
  double over = OverBudgetValue();
  if (over == 0) return "";
  return PercentText(over, budgetValue_);
}

std::string clsOverBudgetDetail::OverCtrlRate() const {
  double ctrlValue = ParseNumber(ctrlPointValue_.Text());
  if (ctrlValue == 0) return kNoBudget;
  double over = OverCtrlValue();
  if (over == 0) return "";
  return PercentText(over, ctrlValue);
}

std::string clsOverBudgetDetail::AuditResult() const { return auditResult_ ? "True" : "False"; }

void clsOverBudgetDetail::AuditResult(const std::string& value) {
  auditResult_ = ParseBoolean(value);
}

const std::string& clsOverBudgetDetail::DisplayRowID() const {
  return displayRowID_.Text().empty() ? rowID_.Text() : displayRowID_.Text();
}

std::string clsOverBudgetDetail::BudgetFactDiff() const {
  if (budgetValue_ == 0) return kNoBudget;
  Variant budget(budgetValue_);
  Variant actual(virtualFactValue_);
  Variant difference = MathFunction::PreciseSubtract(budget, actual);
  if (ctrlType_ == kCtrlTypeRatio) return PercentText(difference.ToDouble(), budgetValue_);
  return difference.ToString();
}

std::string clsOverBudgetDetail::Ctrl_Fact_Diff() const {
  double ctrlValue = ParseNumber(ctrlPointValue_.Text());
  if (ctrlValue == 0) return "";
  Variant ctrlPoint(ctrlPointValue_.Text());
  Variant actual(virtualFactValue_);
  Variant difference = MathFunction::PreciseSubtract(ctrlPoint, actual);
  if (ctrlType_ == kCtrlTypeRatio) return PercentText(difference.ToDouble(), ctrlValue);
  return difference.ToString();
}

}  // namespace corvane
