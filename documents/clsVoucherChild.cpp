#include "documents/clsVoucherChild.h"

#include <cmath>

#include "core/ObjectMember.h"
#include "documents/ItemPeriodTypes.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetails.h"
#include "platform/Error.h"
#include "platform/Variant.h"

namespace corvane {
namespace {

// The stored form of a number member: the value read back from its general
// number text, so it keeps at most 15 significant digits (0.1 + 0.2 is 0.3).
// Infinity and NaN have no number text to go through: they overflow, as the
// arithmetic that made them would have. The value is worked out without
// writing the text, which every comparison of every line would.
double ThroughNumberText(double value) {
  if (!std::isfinite(value)) RaisePlatform(errnum::kOverflow);
  return NumberTextValue(value);
}

}  // namespace

clsVoucherChild::clsVoucherChild()
    : TargetCodeMoneyItem(std::make_shared<Dictionary>()),
      TargetCodeQuantityItem(std::make_shared<Dictionary>()) {}

void clsVoucherChild::OverValue(double value) { overValue_ = ThroughNumberText(value); }

std::string clsVoucherChild::FactValue() const { return NumberText(factValue_); }

void clsVoucherChild::FactValue(const std::string& value) { factValue_ = ParseNumber(value); }

void clsVoucherChild::BudgetValue(double value) { budgetValue_ = ThroughNumberText(value); }

void clsVoucherChild::UsedValue(double value) { usedValue_ = ThroughNumberText(value); }

void clsVoucherChild::BudgetQuantity(double value) { budgetQuantity_ = ThroughNumberText(value); }

void clsVoucherChild::UsedQuantity(double value) { usedQuantity_ = ThroughNumberText(value); }

std::string clsVoucherChild::FactQuantity() const { return NumberText(factQuantity_); }

void clsVoucherChild::FactQuantity(const std::string& value) { factQuantity_ = ParseNumber(value); }

void clsVoucherChild::OverQuantity(double value) { overQuantity_ = ThroughNumberText(value); }

std::string clsVoucherChild::CalcedFactValue() const { return NumberText(calcedFactValue_); }

void clsVoucherChild::CalcedFactValue(const std::string& value) {
  calcedFactValue_ = ParseNumber(value);
}

std::string clsVoucherChild::CalcedFactQuantity() const { return NumberText(calcedFactQuantity_); }

void clsVoucherChild::CalcedFactQuantity(const std::string& value) {
  calcedFactQuantity_ = ParseNumber(value);
}

void clsVoucherChild::ItemTargetGroups(const std::shared_ptr<ItemPeriodTypes>& value) {
  itemTargetGroups_ = value;
}

std::shared_ptr<ItemPeriodTypes> clsVoucherChild::ItemTargetGroups() {
  return ReadObjectMember(itemTargetGroups_);
}

std::shared_ptr<clsOverBudgetDetails> clsVoucherChild::OverBudgetDetails() {
  return ReadObjectMember(overBudgetDetails_);
}

void clsVoucherChild::FactDatasOfValue(const std::shared_ptr<clsFactDatas>& value) {
  factDatasOfValue_ = value;
}

std::shared_ptr<clsFactDatas> clsVoucherChild::FactDatasOfValue() {
  return ReadObjectMember(factDatasOfValue_);
}

void clsVoucherChild::FactDatasOfQuantity(const std::shared_ptr<clsFactDatas>& value) {
  factDatasOfQuantity_ = value;
}

std::shared_ptr<clsFactDatas> clsVoucherChild::FactDatasOfQuantity() {
  return ReadObjectMember(factDatasOfQuantity_);
}

}  // namespace corvane
