#include "documents/clsFactDataPeriodValues.h"

#include <cmath>

#include "core/KeyedCollection.h"
#include "documents/clsFactDataPeriodValue.h"
#include "platform/Error.h"

namespace corvane {

int32_t clsFactDataPeriodValues::Count() const { return static_cast<int32_t>(items_.size()); }

std::shared_ptr<clsFactDataPeriodValue> clsFactDataPeriodValues::Item(
    const Variant& iPeriod) const {
  // Periods are held under numbers: a text, or a number with a fraction,
  // matches none.
  if (IsKeyIndex(iPeriod)) return nullptr;
  double period = iPeriod.ToDouble();
  if (period != std::trunc(period) || std::abs(period) > INT16_MAX) return nullptr;
  auto found = items_.find(static_cast<int16_t>(period));
  return found == items_.end() ? nullptr : found->second;
}

clsFactDataPeriodValue* clsFactDataPeriodValues::ByPeriod(int16_t period) const {
  auto found = items_.find(period);
  return found == items_.end() ? nullptr : found->second.get();
}

void clsFactDataPeriodValues::Add(const std::shared_ptr<clsFactDataPeriodValue>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no period value to add");
  items_[obj->Period()] = obj;
}

void clsFactDataPeriodValues::Remove(int16_t iPeriod) { items_.erase(iPeriod); }

}  // namespace corvane
