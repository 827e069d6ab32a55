#include "documents/clsFactDataPeriodValue.h"

#include "platform/Variant.h"

namespace corvane {

void clsFactDataPeriodValue::Figures::BudgetValue(double value) {
  budgetValue = NumberTextValue(value);
}

void clsFactDataPeriodValue::Figures::FactValue(double value) {
  factValue = NumberTextValue(value);
}

void clsFactDataPeriodValue::OldValue(double value) { oldValue_ = NumberTextValue(value); }

std::optional<double> clsFactDataPeriodValue::StoredValue() const {
  return marks_.hasStoredValue ? std::optional<double>(storedValue_) : std::nullopt;
}

void clsFactDataPeriodValue::StoredValue(const std::optional<double>& value) {
  marks_.hasStoredValue = value.has_value();
  storedValue_ = value.value_or(0);
}

}  // namespace corvane
