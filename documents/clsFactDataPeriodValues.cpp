#include "documents/clsFactDataPeriodValues.h"

#include <algorithm>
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
  const Entry* found = Find(static_cast<int16_t>(period));
  return found ? found->second : nullptr;
}

clsFactDataPeriodValue* clsFactDataPeriodValues::ByPeriod(int16_t period) const {
  const Entry* found = Find(period);
  return found ? found->second.get() : nullptr;
}

void clsFactDataPeriodValues::Add(const std::shared_ptr<clsFactDataPeriodValue>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no period value to add");
  const int16_t period = obj->Period();
  if (items_.empty() || items_.back().first < period) {
    items_.emplace_back(period, obj);
    return;
  }
  const auto position = Position(period);
  if (position != items_.end() && position->first == period) {
    items_[position - items_.cbegin()].second = obj;
  } else {
    items_.emplace(position, period, obj);
  }
}

void clsFactDataPeriodValues::Remove(int16_t iPeriod) {
  if (Find(iPeriod)) items_.erase(Position(iPeriod));
}

std::vector<clsFactDataPeriodValues::Entry>::const_iterator clsFactDataPeriodValues::Position(
    int16_t period) const {
  return std::lower_bound(items_.begin(), items_.end(), period,
                          [](const Entry& entry, int16_t p) { return entry.first < p; });
}

const clsFactDataPeriodValues::Entry* clsFactDataPeriodValues::Find(int16_t period) const {
  // Periods are mostly held as 1 to n, each at its own place.
  const size_t place = static_cast<size_t>(period) - 1;
  if (period >= 1 && place < items_.size() && items_[place].first == period) {
    return &items_[place];
  }
  auto position = Position(period);
  return position != items_.end() && position->first == period ? &*position : nullptr;
}

}  // namespace corvane
