#include "documents/clsFactDataPeriodValue.h"

#include "platform/Variant.h"

namespace corvane {

void clsFactDataPeriodValue::Figures::BudgetValue(double value) {
  budgetValue = NumberTextValue(value);
}

void clsFactDataPeriodValue::Figures::FactValue(double value) {
  factValue = NumberTextValue(value);
}

void clsFactDataPeriodValue::Figures::OldValue(double value) { oldValue = NumberTextValue(value); }

std::optional<double> clsFactDataPeriodValue::Figures::StoredValue() const {
  return hasStoredValue ? std::optional<double>(storedValue) : std::nullopt;
}

void clsFactDataPeriodValue::Figures::StoredValue(const std::optional<double>& value) {
  hasStoredValue = value.has_value();
  storedValue = value.value_or(0);
}

}  // namespace corvane
