#include "documents/clsFactDataPeriodValues.h"

#include <algorithm>
#include <cmath>

#include "core/KeyedCollection.h"
#include "platform/Error.h"

namespace corvane {

int32_t clsFactDataPeriodValues::Count() const { return static_cast<int32_t>(slots_.size()); }

std::shared_ptr<clsFactDataPeriodValue> clsFactDataPeriodValues::Item(
    const Variant& iPeriod) const {
  // Periods are held under numbers: a text, or a number with a fraction,
  // matches none.
  if (IsKeyIndex(iPeriod)) return nullptr;
  double period = iPeriod.ToDouble();
  if (period != std::trunc(period) || std::abs(period) > INT16_MAX) return nullptr;
  const std::shared_ptr<clsFactDataPeriodValue>* object = ObjectOf(static_cast<int16_t>(period));
  return object ? *object : nullptr;
}

clsFactDataPeriodValue* clsFactDataPeriodValues::ByPeriod(int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = ObjectOf(period);
  return object ? object->get() : nullptr;
}

clsFactDataPeriodValues::Figures* clsFactDataPeriodValues::FiguresOf(int16_t period) {
  if (made_) {
    const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
    if (object) return &(*object)->figures();
  }
  return Slot(period);
}

void clsFactDataPeriodValues::Add(const std::shared_ptr<clsFactDataPeriodValue>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no period value to add");
  const int16_t period = obj->Period();
  AddFigures(obj->figures());
  KeepObject(period, obj);
}

void clsFactDataPeriodValues::AddFigures(const Figures& figures) {
  const int16_t period = figures.period;
  if (slots_.empty() || slots_.back().period < period) {
    slots_.push_back(figures);
    return;
  }
  DropObject(period);
  const auto position = Position(period);
  if (position != slots_.end() && position->period == period) {
    *position = figures;
  } else {
    slots_.insert(position, figures);
  }
}

void clsFactDataPeriodValues::Remove(int16_t iPeriod) {
  if (!Slot(iPeriod)) return;
  DropObject(iPeriod);
  slots_.erase(Position(iPeriod));
}

void clsFactDataPeriodValues::Clear() {
  slots_.clear();
  made_.reset();
}

std::vector<clsFactDataPeriodValues::Figures>::iterator clsFactDataPeriodValues::Position(
    int16_t period) {
  return std::lower_bound(slots_.begin(), slots_.end(), period,
                          [](const Figures& slot, int16_t p) { return slot.period < p; });
}

clsFactDataPeriodValues::Figures* clsFactDataPeriodValues::Slot(int16_t period) {
  return const_cast<Figures*>(std::as_const(*this).Slot(period));
}

const clsFactDataPeriodValues::Figures* clsFactDataPeriodValues::Slot(int16_t period) const {
  const size_t place = static_cast<size_t>(period) - 1;
  if (period >= 1 && place < slots_.size() && slots_[place].period == period) {
    return &slots_[place];
  }
  auto position = std::lower_bound(slots_.begin(), slots_.end(), period,
                                   [](const Figures& slot, int16_t p) { return slot.period < p; });
  return position != slots_.end() && position->period == period ? &*position : nullptr;
}

const std::shared_ptr<clsFactDataPeriodValue>* clsFactDataPeriodValues::MadeOf(
    int16_t period) const {
  if (!made_) return nullptr;
  for (const Made& made : *made_) {
    if (made.first == period) return &made.second;
  }
  return nullptr;
}

const std::shared_ptr<clsFactDataPeriodValue>* clsFactDataPeriodValues::ObjectOf(
    int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return object;
  const Figures* slot = Slot(period);
  if (!slot) return nullptr;
  KeepObject(period, std::make_shared<clsFactDataPeriodValue>(*slot));
  return &made_->back().second;
}

void clsFactDataPeriodValues::DropObject(int16_t period) {
  if (!made_) return;
  std::erase_if(*made_, [period](const Made& made) { return made.first == period; });
}

void clsFactDataPeriodValues::KeepObject(int16_t period,
                                         std::shared_ptr<clsFactDataPeriodValue> object) const {
  if (!made_) made_ = std::make_unique<std::vector<Made>>();
  made_->emplace_back(period, std::move(object));
}

}  // namespace corvane
