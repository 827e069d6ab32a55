#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsOverBudgetDetail;

// The over-budget details of one document line, keyed by SequenceNum, in the
// order they were added. Holds the detail objects themselves (never copies);
// only grows. Loads nothing and holds no connection.
class CORVANE_EXPORT clsOverBudgetDetails : public Object {
 public:
  int32_t Count() const;

  // Stores `obj` under its SequenceNum unless a detail is held under that
  // number (then the held one stays); returns `obj` either way. A failure (no
  // object: error 91) is raised with "AddItem:" before its description.
  std::shared_ptr<clsOverBudgetDetail> AddItem(const std::shared_ptr<clsOverBudgetDetail>& obj);

  // The detail at a 0-based position; no object for a position not below
  // Count or for any text index (the keys are numbers). A negative position
  // raises error 9.
  std::shared_ptr<clsOverBudgetDetail> Item(const Variant& Index) const;

  // Removes every detail (a check of the same line again starts empty).
  void RemoveAll();

 private:
  // A detail under the sequence number it had when added.
  struct Entry {
    int16_t sequenceNum;
    std::shared_ptr<clsOverBudgetDetail> detail;
  };
  // In the order of adding. A line holds a detail per rule parameter, a few,
  // so a number is found by a walk; a collection of one costs no index.
  std::vector<Entry> items_;
};

}  // namespace corvane
