/*
 * Keeps over-budget details in the order they were added, at most one per sequence number: AddItem
 * walks the vector for the number and appends only when it is new, Item reads by position, and
 * RemoveAll empties the vector.
 */
#include "documents/clsOverBudgetDetails.h"

#include <algorithm>

#include "core/KeyedCollection.h"
#include "core/ResourceError.h"
#include "documents/clsOverBudgetDetail.h"
#include "platform/Error.h"

namespace corvane {

int32_t clsOverBudgetDetails::Count() const { return static_cast<int32_t>(items_.size()); }

std::shared_ptr<clsOverBudgetDetail> clsOverBudgetDetails::AddItem(
    const std::shared_ptr<clsOverBudgetDetail>& obj) {
  try {
    if (!obj) RaisePlatform(errnum::kObjectNotSet);
    // The key is read once here, so changing the detail's SequenceNum later does not move or rekey
    // its entry.
    const int16_t key = obj->SequenceNum();
    const bool held = std::any_of(items_.begin(), items_.end(),
                                  [key](const Entry& entry) { return entry.sequenceNum == key; });
    if (!held) items_.push_back({key, obj});
    return obj;
  } catch (...) {
    ResourceError::RaisePrefixed("AddItem", ResourceError::Current());
  }
}

std::shared_ptr<clsOverBudgetDetail> clsOverBudgetDetails::Item(const Variant& Index) const {
  // A text index is a key, and no key is a text.
  if (IsKeyIndex(Index)) return nullptr;
  int32_t position = PositionIndex(Index, Count());
  return position < 0 ? nullptr : items_[static_cast<size_t>(position)].detail;
}

void clsOverBudgetDetails::RemoveAll() { items_.clear(); }

}  // namespace corvane
