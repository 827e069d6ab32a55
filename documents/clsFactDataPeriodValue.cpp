#include "documents/clsFactDataPeriodValue.h"

#include "platform/Variant.h"

namespace corvane {

void clsFactDataPeriodValue::BudgetValue(double value) { budgetValue_ = NumberTextValue(value); }

void clsFactDataPeriodValue::FactValue(double value) { factValue_ = NumberTextValue(value); }

void clsFactDataPeriodValue::OldValue(double value) { oldValue_ = NumberTextValue(value); }

}  // namespace corvane
