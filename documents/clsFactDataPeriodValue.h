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
  // The amounts a check reads and posts, without an object around them: a
  // record holds its periods this way (the period, the loaded amounts and
  // the marks apart) until a caller asks for a period's object, which then
  // holds them. The setters round as the object's do.
  struct Figures {
    double budgetValue = 0;
    double factValue = 0;

    void BudgetValue(double value);
    void FactValue(double value);
  };

  // What a period holds besides its amounts: whether its stored value is
  // known, and whether its actual was set rather than posted.
  struct Marks {
    bool hasStoredValue = false;
    bool isFactValueSet = false;
  };

  clsFactDataPeriodValue() = default;
  // A period's object as a record holds it; `storedValue` counts when
  // `marks` has a stored value.
  clsFactDataPeriodValue(int16_t period, const Figures& figures, double oldValue,
                         double storedValue, Marks marks)
      : figures_(figures),
        oldValue_(oldValue),
        storedValue_(storedValue),
        period_(period),
        marks_(marks) {}

  int16_t Period() const { return period_; }
  void Period(int16_t value) { period_ = value; }

  double BudgetValue() const { return figures_.budgetValue; }
  void BudgetValue(double value) { figures_.BudgetValue(value); }

  double FactValue() const { return figures_.factValue; }
  void FactValue(double value) { figures_.FactValue(value); }

  double OldValue() const { return oldValue_; }
  void OldValue(double value);

  // What the database holds for this period as far as this object knows: the
  // value it was loaded with, then the value each committed write-back added
  // up to. The write-back adds only the change since then, so postings of
  // other writers in the meantime are kept. None for a value a caller built
  // itself.
  std::optional<double> StoredValue() const;
  void StoredValue(const std::optional<double>& value);

  // The actual is set rather than posted (the year-begin opening the general
  // ledger gives): the write-back stores it as it stands, since adding its
  // change would count it again for every writer that set it.
  bool IsFactValueSet() const { return marks_.isFactValueSet; }
  void IsFactValueSet(bool value) { marks_.isFactValueSet = value; }

  Figures& figures() { return figures_; }
  Marks marks() const { return marks_; }

 private:
  Figures figures_;
  double oldValue_ = 0;
  double storedValue_ = 0;  // meaningful when marks_ has a stored value
  int16_t period_ = 0;
  Marks marks_;
};

}  // namespace corvane
