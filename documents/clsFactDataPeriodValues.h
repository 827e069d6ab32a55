#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsFactDataPeriodValue;

// The period values of one fact-data record, keyed by period number (never by
// position). A value added for a period already held replaces it.
class clsFactDataPeriodValues : public Object {
 public:
  int32_t Count() const;

  // The value held for period number `iPeriod`; no object when none is held
  // (a text never names a period). Conversion errors pass on unchanged.
  std::shared_ptr<clsFactDataPeriodValue> Item(const Variant& iPeriod) const;
  // The value held for `period`, valid while it is held; nullptr when none is.
  clsFactDataPeriodValue* ByPeriod(int16_t period) const;

  // Holds `obj` under its Period, removing a value held for that period first.
  void Add(const std::shared_ptr<clsFactDataPeriodValue>& obj);

  // Removes the value of that period when one is held.
  void Remove(int16_t iPeriod);

 private:
  // Looked up by number on every read of an amount, so held by number.
  std::map<int16_t, std::shared_ptr<clsFactDataPeriodValue>> items_;
};

}  // namespace corvane
