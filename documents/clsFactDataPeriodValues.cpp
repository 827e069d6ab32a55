#include "documents/clsFactDataPeriodValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/KeyedCollection.h"
#include "platform/Error.h"

namespace corvane {

int32_t clsFactDataPeriodValues::Count() const { return static_cast<int32_t>(count_); }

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
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return &(*object)->figures();
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return nullptr;
  // Whatever the caller writes, the actual as loaded stays as it was.
  PutLoadedApart(slot);
  return &slots_[slot];
}

const clsFactDataPeriodValues::Figures* clsFactDataPeriodValues::ReadFiguresOf(
    int16_t period) const {
  // A loaded record's periods, 1 to Count in order, without tags or objects:
  // read at their place, as the many reads of a check's computations do.
  if (!extras_) {
    const size_t place = static_cast<size_t>(period) - 1;
    return period >= 1 && place < count_ ? &slots_[place] : nullptr;
  }
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return &(*object)->figures();
  const size_t slot = SlotOf(period);
  return slot == kNotHeld ? nullptr : &slots_[slot];
}

bool clsFactDataPeriodValues::PutFigures(int16_t period, const Figures& figures) {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) {
    (*object)->figures() = figures;
    return true;
  }
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return false;
  // An actual given again (the preset formula over a family nothing changed)
  // leaves the record as lean as it was.
  // A copy: `figures` may be a period of this record, which the slots move.
  const Figures given = figures;
  if (!SameBits(slots_[slot].factValue, given.factValue)) KeepLoadedBefore(slot, given.factValue);
  slots_[slot] = given;
  return true;
}

double clsFactDataPeriodValues::OldValueOf(int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return (*object)->OldValue();
  const size_t slot = SlotOf(period);
  return slot == kNotHeld ? 0 : OldValueAt(slot);
}

std::optional<double> clsFactDataPeriodValues::StoredValueOf(int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return (*object)->StoredValue();
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld || !MarksAt(slot).hasStoredValue) return std::nullopt;
  return StoredValueAt(slot);
}

void clsFactDataPeriodValues::StoredValueOf(int16_t period, const std::optional<double>& value) {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) {
    (*object)->StoredValue(value);
    return;
  }
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return;
  SetAmountsAt(slot, OldValueAt(slot), value.value_or(0));
  Marks marks = MarksAt(slot);
  marks.hasStoredValue = value.has_value();
  SetMarksAt(slot, marks);
}

bool clsFactDataPeriodValues::IsFactValueSetOf(int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return (*object)->IsFactValueSet();
  const size_t slot = SlotOf(period);
  return slot != kNotHeld && MarksAt(slot).isFactValueSet;
}

void clsFactDataPeriodValues::IsFactValueSetOf(int16_t period, bool value) {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) {
    (*object)->IsFactValueSet(value);
    return;
  }
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return;
  Marks marks = MarksAt(slot);
  marks.isFactValueSet = value;
  SetMarksAt(slot, marks);
}

clsFactDataPeriodValues::Written clsFactDataPeriodValues::WrittenOf(int16_t period) {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) {
    return Written{&(*object)->figures(), (*object)->StoredValue(), (*object)->IsFactValueSet()};
  }
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return Written{nullptr, std::nullopt, false};
  const Marks marks = MarksAt(slot);
  return Written{&slots_[slot],
                 marks.hasStoredValue ? std::optional<double>(StoredValueAt(slot)) : std::nullopt,
                 marks.isFactValueSet};
}

bool clsFactDataPeriodValues::TakeFactAsStored(int16_t period, std::optional<double>& before) {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) {
    before = (*object)->StoredValue();
    (*object)->StoredValue((*object)->FactValue());
    return true;
  }
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return false;
  Marks marks = MarksAt(slot);
  before = marks.hasStoredValue ? std::optional<double>(StoredValueAt(slot)) : std::nullopt;
  SetAmountsAt(slot, OldValueAt(slot), slots_[slot].factValue);
  marks.hasStoredValue = true;
  SetMarksAt(slot, marks);
  return true;
}

void clsFactDataPeriodValues::Add(const std::shared_ptr<clsFactDataPeriodValue>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no period value to add");
  const int16_t period = obj->Period();
  Hold(period, obj->figures(), obj->OldValue(), obj->StoredValue().value_or(0), obj->marks());
  KeepObject(period, obj);
}

void clsFactDataPeriodValues::AddFigures(int16_t period, const Figures& figures, Marks marks) {
  Hold(period, figures, 0, 0, marks);
}

void clsFactDataPeriodValues::AddLoaded(int16_t period, const Figures& figures, double loaded) {
  Hold(period, figures, loaded, loaded, kLoaded);
}

void clsFactDataPeriodValues::AddLoadedPeriods(const Figures* figures, size_t count) {
  if (count_ != 0 || extras_ || LoadedApart()) {
    for (size_t i = 0; i < count; ++i) {
      AddLoaded(static_cast<int16_t>(i + 1), figures[i], figures[i].factValue);
    }
    return;
  }
  if (count == 0) return;
  slots_ = NewSlots(CapacityFor(count), 0);
  std::copy(figures, figures + count, slots_.get());
  count_ = static_cast<uint32_t>(count);
}

bool clsFactDataPeriodValues::HoldsLoaded(const Figures* figures, size_t count) const {
  // With nothing apart, each actual is also its actual as loaded.
  if (extras_ || LoadedApart() || unstored_ != 0 || factSet_ != 0 || count_ != count) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!SameBits(slots_[i].budgetValue, figures[i].budgetValue) ||
        !SameBits(slots_[i].factValue, figures[i].factValue)) {
      return false;
    }
  }
  return true;
}

void clsFactDataPeriodValues::Hold(int16_t period, const Figures& figures, double oldValue,
                                   double storedValue, Marks marks) {
  // The next period of a record being loaded, which most holds are: appended
  // as it comes, nothing else to look up or to hold apart.
  if (!extras_ && !LoadedApart() && period == static_cast<int16_t>(count_ + 1) && IsLoaded(marks) &&
      SameBits(oldValue, figures.factValue) && SameBits(storedValue, figures.factValue)) {
    InsertSlot(count_, figures);
    return;
  }
  DropObject(period);
  const size_t held = SlotOf(period);
  if (held != kNotHeld) {
    slots_[held] = figures;
    SetAmountsAt(held, oldValue, storedValue);
    SetMarksAt(held, marks);
    return;
  }
  if (LoadedApart()) PutAmountsApart();
  const size_t place = PlaceOf(period);
  const bool implied = !Tagged() && place == count_ && period == static_cast<int16_t>(count_ + 1) &&
                       (place < kMarkedSlots || IsLoaded(marks));
  if (!implied) TagAll();
  const auto at = [place](auto& items) {
    return items.begin() + static_cast<std::ptrdiff_t>(place);
  };
  InsertSlot(place, figures);
  if (implied) {
    SetMarksAt(place, marks);
  } else {
    extras_->tags.insert(at(extras_->tags), Tag{period, marks});
  }
  if (AmountsApart()) {
    extras_->amounts.insert(at(extras_->amounts), Amounts{oldValue, storedValue});
  } else {
    SetAmountsAt(place, oldValue, storedValue);
  }
}

void clsFactDataPeriodValues::Remove(int16_t iPeriod) {
  const size_t slot = SlotOf(iPeriod);
  if (slot == kNotHeld) return;
  DropObject(iPeriod);
  if (LoadedApart()) PutAmountsApart();
  // The periods after it keep their numbers, which their places no longer tell.
  if (slot + 1 != count_) TagAll();
  const auto at = [slot](auto& items) { return items.begin() + static_cast<std::ptrdiff_t>(slot); };
  if (!Tagged()) SetMarksAt(slot, kLoaded);
  EraseSlot(slot);
  if (Tagged()) extras_->tags.erase(at(extras_->tags));
  if (AmountsApart()) extras_->amounts.erase(at(extras_->amounts));
}

void clsFactDataPeriodValues::Clear() {
  slots_.reset();
  count_ = 0;
  unstored_ = 0;
  factSet_ = 0;
  extras_.reset();
  loadedFrom_ = kNoneLoaded;
  shiftEnd_ = 0;
}

int16_t clsFactDataPeriodValues::PeriodAt(size_t slot) const {
  return Tagged() ? extras_->tags[slot].period : static_cast<int16_t>(slot + 1);
}

clsFactDataPeriodValues::Marks clsFactDataPeriodValues::MarksAt(size_t slot) const {
  return Tagged() ? extras_->tags[slot].marks : MarksByBits(slot);
}

clsFactDataPeriodValues::Marks clsFactDataPeriodValues::MarksByBits(size_t slot) const {
  if (slot >= kMarkedSlots) return kLoaded;
  return Marks{.hasStoredValue = ((unstored_ >> slot) & 1) == 0,
               .isFactValueSet = ((factSet_ >> slot) & 1) != 0};
}

double clsFactDataPeriodValues::OldValueAt(size_t slot) const {
  return AmountsApart() ? extras_->amounts[slot].oldValue : LoadedActualAt(slot);
}

double clsFactDataPeriodValues::StoredValueAt(size_t slot) const {
  return AmountsApart() ? extras_->amounts[slot].storedValue : LoadedActualAt(slot);
}

double clsFactDataPeriodValues::LoadedActualAt(size_t slot) const {
  const double actual = slots_[slot].factValue;
  if (!LoadedApart() || slot < loadedFrom_) return actual;
  if (!Shifted()) return LoadedAt(slot);
  return slot < shiftEnd_ ? actual - Shift() : actual;
}

clsFactDataPeriodValues::SlotArray clsFactDataPeriodValues::NewSlots(size_t slots, size_t values) {
  // Slots and amounts are plain doubles, which the block's bytes hold as they are.
  void* block = ::operator new(slots * sizeof(Slot) + values * sizeof(double));
  return SlotArray(static_cast<Slot*>(block));
}

void clsFactDataPeriodValues::MakeRoomAfterSlots(size_t values) {
  SlotArray moved = NewSlots(CapacityFor(count_), values);
  std::copy(slots_.get(), slots_.get() + count_, moved.get());
  slots_ = std::move(moved);
}

double* clsFactDataPeriodValues::AfterSlots() const {
  return reinterpret_cast<double*>(slots_.get() + CapacityFor(count_));
}

size_t clsFactDataPeriodValues::SlotOf(int16_t period) const {
  const size_t place = PlaceOf(period);
  return place < count_ && PeriodAt(place) == period ? place : kNotHeld;
}

size_t clsFactDataPeriodValues::PlaceOf(int16_t period) const {
  if (!Tagged()) {
    if (period < 1) return 0;
    return std::min(static_cast<size_t>(period) - 1, static_cast<size_t>(count_));
  }
  const std::vector<Tag>& tags = extras_->tags;
  const size_t place = static_cast<size_t>(period) - 1;
  // Most periods sit at their own place.
  if (period >= 1 && place < tags.size() && tags[place].period == period) return place;
  auto position = std::lower_bound(tags.begin(), tags.end(), period,
                                   [](const Tag& tag, int16_t p) { return tag.period < p; });
  return static_cast<size_t>(position - tags.begin());
}

void clsFactDataPeriodValues::InsertSlot(size_t place, const Slot& slot) {
  Slot* const first = slots_.get();
  if (size_t{count_} + 1 > CapacityFor(count_)) {
    SlotArray grown = NewSlots(CapacityFor(count_ + 1), 0);
    std::copy(first, first + place, grown.get());
    std::copy(first + place, first + count_, grown.get() + place + 1);
    slots_ = std::move(grown);
  } else {
    std::copy_backward(first + place, first + count_, first + count_ + 1);
  }
  slots_[place] = slot;
  ++count_;
}

void clsFactDataPeriodValues::EraseSlot(size_t place) {
  std::copy(slots_.get() + place + 1, slots_.get() + count_, slots_.get() + place);
  --count_;
}

void clsFactDataPeriodValues::TagAll() {
  if (Tagged()) return;
  std::vector<Tag>& tags = OwnExtras().tags;
  tags.reserve(count_);
  for (size_t slot = 0; slot < count_; ++slot) {
    tags.push_back(Tag{static_cast<int16_t>(slot + 1), MarksByBits(slot)});
  }
  unstored_ = 0;
  factSet_ = 0;
}

void clsFactDataPeriodValues::SetMarksAt(size_t slot, Marks marks) {
  if (!Tagged() && slot < kMarkedSlots) {
    const auto bit = static_cast<uint8_t>(1u << slot);
    unstored_ = static_cast<uint8_t>(marks.hasStoredValue ? unstored_ & ~bit : unstored_ | bit);
    factSet_ = static_cast<uint8_t>(marks.isFactValueSet ? factSet_ | bit : factSet_ & ~bit);
    return;
  }
  if (!Tagged()) {
    if (IsLoaded(marks)) return;
    TagAll();
  }
  extras_->tags[slot].marks = marks;
}

void clsFactDataPeriodValues::KeepLoadedBefore(size_t slot, double value) {
  if (AmountsApart() || ShiftFor(slot, value)) return;
  PutLoadedApart(slot);
}

bool clsFactDataPeriodValues::ShiftFor(size_t slot, double value) {
  const double loaded = LoadedActualAt(slot);
  if (!LoadedApart()) {
    const double shift = value - loaded;
    if (count_ > kMostShifted || !SameBits(value - shift, loaded)) return false;
    MakeRoomAfterSlots(1);
    loadedFrom_ = static_cast<uint16_t>(slot);
    shiftEnd_ = static_cast<uint32_t>(slot + 1);
    Shift() = shift;
    return true;
  }
  // The run grows by a slot next to it, whose actual is still as loaded.
  if (!Shifted() || !SameBits(value - Shift(), loaded)) return false;
  if (slot >= loadedFrom_ && slot < shiftEnd_) return true;
  if (slot == shiftEnd_) {
    shiftEnd_ = shiftEnd_ + 1;
    return true;
  }
  if (slot + 1 == loadedFrom_) {
    loadedFrom_ = static_cast<uint16_t>(slot);
    return true;
  }
  return false;
}

void clsFactDataPeriodValues::PutLoadedApart(size_t slot) {
  if (AmountsApart() || (LoadedApart() && !Shifted() && slot >= loadedFrom_)) return;
  if (slot >= kNoneLoaded) {
    PutAmountsApart();
    return;
  }
  const size_t from = LoadedApart() ? std::min<size_t>(slot, loadedFrom_) : slot;
  std::vector<double> loaded;
  loaded.reserve(count_ - from);
  for (size_t i = from; i < count_; ++i) loaded.push_back(LoadedActualAt(i));
  MakeRoomAfterSlots(loaded.size());
  loadedFrom_ = static_cast<uint16_t>(from);
  shiftEnd_ = 0;
  std::copy(loaded.begin(), loaded.end(), AfterSlots());
}

void clsFactDataPeriodValues::PutAmountsApart() {
  if (AmountsApart()) return;
  std::vector<Amounts> amounts;
  amounts.reserve(count_);
  for (size_t slot = 0; slot < count_; ++slot) {
    amounts.push_back(Amounts{OldValueAt(slot), StoredValueAt(slot)});
  }
  OwnExtras().amounts = std::move(amounts);
  loadedFrom_ = kNoneLoaded;
  shiftEnd_ = 0;
}

void clsFactDataPeriodValues::SetAmountsAt(size_t slot, double oldValue, double storedValue) {
  // Held at the first level that holds them to the bit, so that they read
  // back as each was given.
  if (!AmountsApart() && SameBits(oldValue, storedValue)) {
    const bool inSlot = !LoadedApart() || slot < loadedFrom_ || (Shifted() && slot >= shiftEnd_);
    if (inSlot && SameBits(oldValue, slots_[slot].factValue)) return;
    PutLoadedApart(slot);
    if (LoadedApart()) {
      LoadedAt(slot) = oldValue;
      return;
    }
  }
  PutAmountsApart();
  extras_->amounts[slot] = Amounts{oldValue, storedValue};
}

clsFactDataPeriodValues::Extras& clsFactDataPeriodValues::OwnExtras() const {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const std::shared_ptr<clsFactDataPeriodValue>* clsFactDataPeriodValues::MadeOf(
    int16_t period) const {
  if (!extras_) return nullptr;
  for (const Made& made : extras_->made) {
    if (made.first == period) return &made.second;
  }
  return nullptr;
}

const std::shared_ptr<clsFactDataPeriodValue>* clsFactDataPeriodValues::ObjectOf(
    int16_t period) const {
  const std::shared_ptr<clsFactDataPeriodValue>* object = MadeOf(period);
  if (object) return object;
  const size_t slot = SlotOf(period);
  if (slot == kNotHeld) return nullptr;
  KeepObject(period,
             std::make_shared<clsFactDataPeriodValue>(period, slots_[slot], OldValueAt(slot),
                                                      StoredValueAt(slot), MarksAt(slot)));
  return &extras_->made.back().second;
}

void clsFactDataPeriodValues::DropObject(int16_t period) {
  if (!extras_) return;
  std::erase_if(extras_->made, [period](const Made& made) { return made.first == period; });
}

void clsFactDataPeriodValues::KeepObject(int16_t period,
                                         std::shared_ptr<clsFactDataPeriodValue> object) const {
  OwnExtras().made.emplace_back(period, std::move(object));
}

}  // namespace corvane
