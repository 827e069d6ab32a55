#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "documents/clsFactDataPeriodValue.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

// The period values of one fact-data record, keyed by period number (never by
// position). A value added for a period already held replaces it.
//
// A loaded record's periods are held as plain figures; the object of a period
// is made the first time a caller asks for it and from then on holds that
// period's figures, so every read gives the same object and a write through
// it is what the record reads. A check reads and writes most periods only
// through the figures, and never pays for objects it does not hand out.
class CORVANE_EXPORT clsFactDataPeriodValues : public Object {
 public:
  using Figures = clsFactDataPeriodValue::Figures;
  using Marks = clsFactDataPeriodValue::Marks;

  int32_t Count() const;

  // The value held for period number `iPeriod`; no object when none is held
  // (a text never names a period). Conversion errors pass on unchanged.
  std::shared_ptr<clsFactDataPeriodValue> Item(const Variant& iPeriod) const;
  // The value held for `period`, valid while it is held; nullptr when none is.
  clsFactDataPeriodValue* ByPeriod(int16_t period) const;
  // The figures held for `period`, wherever they are held, without making an
  // object; valid until the next Add, Remove, object made or actual changed
  // (by PutFigures or a FiguresOf); nullptr when none are held. A caller may
  // change them as it likes: the period's actual as loaded is held apart
  // first.
  Figures* FiguresOf(int16_t period);
  // FiguresOf for reading: holds nothing apart.
  const Figures* ReadFiguresOf(int16_t period) const;
  // Holds `figures` as the budget and actual of `period`, taken as given;
  // false, changing nothing, when the period is not held. An actual that
  // changes (to the bit) holds the period's actual as loaded apart first; a
  // budget, or an actual given again, does not.
  bool PutFigures(int16_t period, const Figures& figures);

  // The actual as loaded, the stored value and the set mark of `period`,
  // wherever they are held, as its object gives them; 0, none and false when
  // the period is not held. Changing them changes nothing when it is not held.
  double OldValueOf(int16_t period) const;
  std::optional<double> StoredValueOf(int16_t period) const;
  void StoredValueOf(int16_t period, const std::optional<double>& value);
  bool IsFactValueSetOf(int16_t period) const;
  void IsFactValueSetOf(int16_t period, bool value);

  // What the write-back reads of a period, found once: its figures (nullptr
  // when the period is not held), stored value and set mark.
  struct Written {
    const Figures* figures;
    std::optional<double> storedValue;
    bool isFactValueSet;
  };
  Written WrittenOf(int16_t period);
  // Takes the actual of `period` as its stored value, as a committed write
  // gives it; `before` gets the stored value until then. False, changing
  // nothing, when the period is not held.
  bool TakeFactAsStored(int16_t period, std::optional<double>& before);

  // Holds `obj` under its Period, removing a value held for that period first.
  void Add(const std::shared_ptr<clsFactDataPeriodValue>& obj);
  // Holds `figures` and `marks` under `period` as Add would hold an object of
  // them, with no actual as loaded (0).
  void AddFigures(int16_t period, const Figures& figures, Marks marks = {});
  // Holds `figures` under `period` as read from the database: `loaded` is
  // both the actual as loaded and the stored value, and the actual was posted.
  void AddLoaded(int16_t period, const Figures& figures, double loaded);
  // AddLoaded of `figures[p - 1]` for periods p = 1 to `count`, in turn; in
  // an empty collection, at once.
  void AddLoadedPeriods(const Figures* figures, size_t count);
  // Whether it holds exactly what AddLoaded of `figures[p - 1]` for periods
  // p = 1 to `count`, in turn, holds in an empty collection: those periods
  // alone, each amount to the bit, with no marks and no objects.
  bool HoldsLoaded(const Figures* figures, size_t count) const;

  // Removes the value of that period when one is held.
  void Remove(int16_t iPeriod);
  // Removes every value.
  void Clear();

 private:
  using Made = std::pair<int16_t, std::shared_ptr<clsFactDataPeriodValue>>;
  // The actual as loaded and the stored value of a slot are held at one of
  // four levels, the first that can hold them: its own actual, while they
  // agree with it in every slot (most records a check loads never change);
  // its actual less one shift for a run of slots, while they agree with each
  // other and every actual of the run moved by that shift to the bit (a
  // posting moves a period amount, and a balance from that period on, by the
  // amount posted); the loaded actuals apart, while they agree with each other;
  // both amounts of every slot apart (a write-back changes the stored value).
  using Slot = Figures;
  // The slots and what follows them (see LoadedAt), in one block of exactly
  // the bytes they take: the block holding one shift after a dozen slots
  // stays in the allocator's size class of the slots alone.
  struct FreeBlock {
    void operator()(Slot* slots) const { ::operator delete(slots); }
  };
  using SlotArray = std::unique_ptr<Slot[], FreeBlock>;
  // The actual as loaded and the stored value of a slot, held apart.
  struct Amounts {
    double oldValue;
    double storedValue;
  };
  // The period and marks of a slot, held only when the periods differ from a
  // loaded record's, 1 to Count in order, or a slot past the first
  // kMarkedSlots has marks of its own.
  struct Tag {
    int16_t period;
    Marks marks;
  };
  // What few records need: the tags and amounts of their slots, and the
  // objects handed out or added, by the period they are held under.
  struct Extras {
    std::vector<Tag> tags;         // empty, or one per slot
    std::vector<Amounts> amounts;  // empty, or one per slot
    std::vector<Made> made;
  };
  static constexpr size_t kNotHeld = static_cast<size_t>(-1);
  static constexpr Marks kLoaded{true, false};
  // The slots whose marks the bits below hold while no slot has a tag.
  static constexpr size_t kMarkedSlots = 8;
  // The most periods a record loaded from a row holds: up to that many, the
  // slots take no more room than they need.
  static constexpr size_t kRowPeriods = 12;
  // loadedFrom_ while no loaded actual is apart.
  static constexpr uint16_t kNoneLoaded = UINT16_MAX;
  // The most slots a record whose loaded actuals are shifted can hold, so that
  // shiftEnd_ fits its bits.
  static constexpr size_t kMostShifted = 255;

  static bool SameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  }
  static bool IsLoaded(Marks marks) {
    return marks.hasStoredValue == kLoaded.hasStoredValue &&
           marks.isFactValueSet == kLoaded.isFactValueSet;
  }

  bool Tagged() const { return extras_ && !extras_->tags.empty(); }
  bool AmountsApart() const { return extras_ && !extras_->amounts.empty(); }
  bool LoadedApart() const { return loadedFrom_ != kNoneLoaded; }
  bool Shifted() const { return shiftEnd_ != 0; }
  int16_t PeriodAt(size_t slot) const;
  Marks MarksAt(size_t slot) const;
  double OldValueAt(size_t slot) const;
  double StoredValueAt(size_t slot) const;
  // Holds the amounts and marks under `period`, in place of what it held.
  void Hold(int16_t period, const Figures& figures, double oldValue, double storedValue,
            Marks marks);
  // The slot of `period`, or kNotHeld.
  size_t SlotOf(int16_t period) const;
  // The first slot of a period not below `period`.
  size_t PlaceOf(int16_t period) const;
  // The marks of `slot` by its bits.
  Marks MarksByBits(size_t slot) const;
  // The slots the array of `count` slots has room for.
  static size_t CapacityFor(size_t count) {
    return count <= kRowPeriods ? count : std::bit_ceil(count);
  }
  // A block of room for `slots` slots and `values` amounts after them.
  static SlotArray NewSlots(size_t slots, size_t values);
  // Moves the slots into a block with room for `values` amounts after them.
  void MakeRoomAfterSlots(size_t values);
  // The first amount after the slots.
  double* AfterSlots() const;
  // The loaded actual of `slot`, from loadedFrom_ on, held apart after the
  // slots; while they are not shifted.
  double& LoadedAt(size_t slot) const { return AfterSlots()[slot - loadedFrom_]; }
  // While shifted: what the actuals of the slots from loadedFrom_ to
  // shiftEnd_ moved by since loaded, held after the slots.
  double& Shift() const { return *AfterSlots(); }
  // The loaded actual of `slot`, while the amounts are not apart.
  double LoadedActualAt(size_t slot) const;
  // Before the actual of `slot` becomes `value`: keeps its actual as loaded,
  // by shifting it where that holds it to the bit.
  void KeepLoadedBefore(size_t slot, double value);
  // Whether a shift holds the loaded actual of `slot` once its actual is
  // `value`: the first one, or the one already held, for the run or a slot
  // next to it. Makes or grows the run.
  bool ShiftFor(size_t slot, double value);
  void InsertSlot(size_t place, const Slot& slot);
  void EraseSlot(size_t place);
  // Gives every slot its tag, as implied until now, and clears the bits.
  void TagAll();
  // Holds the loaded actuals of `slot` and the slots after it apart, as they
  // were until now, unless the amounts are apart already; before the slot's
  // actual changes. Moves the slots.
  void PutLoadedApart(size_t slot);
  // Holds both amounts of every slot apart, as they were until now; before
  // they differ in a slot, or slots are added or removed.
  void PutAmountsApart();
  void SetMarksAt(size_t slot, Marks marks);
  void SetAmountsAt(size_t slot, double oldValue, double storedValue);
  Extras& OwnExtras() const;
  // The object held for `period`; nullptr when its figures have none yet.
  const std::shared_ptr<clsFactDataPeriodValue>* MadeOf(int16_t period) const;
  // The object of a held period, made from its figures on the first ask.
  const std::shared_ptr<clsFactDataPeriodValue>* ObjectOf(int16_t period) const;
  void DropObject(int16_t period);
  // Holds `object` under `period`.
  void KeepObject(int16_t period, std::shared_ptr<clsFactDataPeriodValue> object) const;

  // One per period held, count_ of them in an array of CapacityFor(count_),
  // ordered by period; looked up on every read of an amount, and a record
  // holds a dozen at most. A period with an object keeps its slot for order
  // and count only. Every record a check loads has them: held in as few bytes
  // as the record's own allocation needs to stay in its smaller size class.
  // While the loaded actuals are apart (see Slot), the same block holds them
  // after the slots (see LoadedAt), one per slot from loadedFrom_ on, the
  // slots before it still holding theirs: a posting changes its period and
  // the ones after it, never one before. While they are shifted, it holds the
  // one shift there instead (see Shift). None before, and none once both
  // amounts are apart.
  SlotArray slots_;
  // None until the first tag or object, which most loaded records never get.
  mutable std::unique_ptr<Extras> extras_;
  uint32_t count_ : 24 = 0;
  // While the loaded actuals are shifted, the slot past the last one shifted;
  // otherwise 0.
  uint32_t shiftEnd_ : 8 = 0;
  // While no slot has a tag, the marks of the first kMarkedSlots slots, a bit
  // each: slots without a stored value, and slots whose actual was set (an
  // opening's first period, for one). The bits of slots not held are clear.
  uint8_t unstored_ = 0;
  uint8_t factSet_ = 0;
  // The first slot whose loaded actual is apart, or kNoneLoaded; a slot past
  // it puts both amounts apart instead.
  uint16_t loadedFrom_ = kNoneLoaded;
};

}  // namespace corvane
