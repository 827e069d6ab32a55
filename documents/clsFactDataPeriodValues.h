#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsFactDataPeriodValue;

// The period values of one fact-data record, keyed by period number (never by
// position). A value added for a period already held replaces it.
class CORVANE_EXPORT clsFactDataPeriodValues : public Object {
 public:
  int32_t Count() const;

  // The value held for period number `iPeriod`; no object when none is held
  // (a text never names a period). Conversion errors pass on unchanged.
  std::shared_ptr<clsFactDataPeriodValue> Item(const Variant& iPeriod) const;
  // The value held for `period`, valid while it is held; nullptr when none is.
  clsFactDataPeriodValue* ByPeriod(int16_t period) const;

  // Holds `obj` under its Period, removing a value held for that period first.
  void Add(const std::shared_ptr<clsFactDataPeriodValue>& obj);
  // Makes room for `count` values, for a record built with all its periods.
  void Reserve(size_t count) { items_.reserve(count); }

  // Removes the value of that period when one is held.
  void Remove(int16_t iPeriod);

 private:
  using Entry = std::pair<int16_t, std::shared_ptr<clsFactDataPeriodValue>>;

  // The entry of `period`, or where it would go.
  std::vector<Entry>::const_iterator Position(int16_t period) const;
  const Entry* Find(int16_t period) const;

  // Looked up by number on every read of an amount; a record holds a dozen at most, added in
  // order, so a vector ordered by period serves better than a tree.
  std::vector<Entry> items_;
};

}  // namespace corvane
