#pragma once

#include <cstdint>
#include <optional>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// The figures of one period of one fact-data record: budget, actual (with
// what the current check posted) and the actual as loaded. Each amount is
// stored rounded to 15 significant digits, as its general number text reads;
// a value that is not finite is kept as given (the write-back refuses it).
class CORVANE_EXPORT clsFactDataPeriodValue : public Object {
 public:
  int16_t Period() const { return period_; }
  void Period(int16_t value) { period_ = value; }

  double BudgetValue() const { return budgetValue_; }
  void BudgetValue(double value);

  double FactValue() const { return factValue_; }
  void FactValue(double value);

  double OldValue() const { return oldValue_; }
  void OldValue(double value);

  // What the database holds for this period as far as this object knows: the
  // value it was loaded with, then the value each committed write-back added
  // up to. The write-back adds only the change since then, so postings of
  // other writers in the meantime are kept. None for a value a caller built
  // itself.
  const std::optional<double>& StoredValue() const { return storedValue_; }
  void StoredValue(const std::optional<double>& value) { storedValue_ = value; }

  // The actual is set rather than posted (the year-begin opening the general
  // ledger gives): the write-back stores it as it stands, since adding its
  // change would count it again for every writer that set it.
  bool IsFactValueSet() const { return isFactValueSet_; }
  void IsFactValueSet(bool value) { isFactValueSet_ = value; }

 private:
  int16_t period_ = 0;
  double budgetValue_ = 0;
  double factValue_ = 0;
  double oldValue_ = 0;
  std::optional<double> storedValue_;
  bool isFactValueSet_ = false;
};

}  // namespace corvane
