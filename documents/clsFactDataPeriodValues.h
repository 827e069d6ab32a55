#pragma once

#include <cstdint>
#include <memory>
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

  int32_t Count() const;

  // The value held for period number `iPeriod`; no object when none is held
  // (a text never names a period). Conversion errors pass on unchanged.
  std::shared_ptr<clsFactDataPeriodValue> Item(const Variant& iPeriod) const;
  // The value held for `period`, valid while it is held; nullptr when none is.
  clsFactDataPeriodValue* ByPeriod(int16_t period) const;
  // The figures held for `period`, wherever they are held, without making an
  // object; valid until the next Add, Remove or object made; nullptr when
  // none are held.
  Figures* FiguresOf(int16_t period);

  // Holds `obj` under its Period, removing a value held for that period first.
  void Add(const std::shared_ptr<clsFactDataPeriodValue>& obj);
  // Holds `figures` under their period as Add would hold an object of them.
  void AddFigures(const Figures& figures);
  // Makes room for `count` values, for a record built with all its periods.
  void Reserve(size_t count) { slots_.reserve(count); }

  // Removes the value of that period when one is held.
  void Remove(int16_t iPeriod);
  // Removes every value.
  void Clear();

 private:
  using Made = std::pair<int16_t, std::shared_ptr<clsFactDataPeriodValue>>;

  // The slot of `period`, or where it would go.
  std::vector<Figures>::iterator Position(int16_t period);
  Figures* Slot(int16_t period);
  const Figures* Slot(int16_t period) const;
  // The object held for `period`; nullptr when its figures have none yet.
  const std::shared_ptr<clsFactDataPeriodValue>* MadeOf(int16_t period) const;
  // The object of a held period, made from its figures on the first ask.
  const std::shared_ptr<clsFactDataPeriodValue>* ObjectOf(int16_t period) const;
  void DropObject(int16_t period);
  // Holds `object` under `period`.
  void KeepObject(int16_t period, std::shared_ptr<clsFactDataPeriodValue> object) const;

  // One per period held, ordered by period; looked up on every read of an
  // amount, and a record holds a dozen at most, mostly 1 to n, each at its own
  // place. A period with an object keeps its slot for order and count only.
  std::vector<Figures> slots_;
  // The objects handed out or added, by the period they are held under; none
  // until the first, since most loaded records never hand one out.
  mutable std::unique_ptr<std::vector<Made>> made_;
};

}  // namespace corvane
