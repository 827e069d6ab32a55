/*
 * Membership is tested by address with a linear scan, and NoteRecomputed adds a record only once.
 */
#include "check/LineFamilies.h"

#include <algorithm>

namespace corvane {

bool LineFamilies::IsCurrent(const clsFactData& amounts) const {
  return std::any_of(
      recomputed_.begin(), recomputed_.end(),
      [&](const std::shared_ptr<clsFactData>& held) { return held.get() == &amounts; });
}

void LineFamilies::NoteRecomputed(const std::shared_ptr<clsFactData>& amounts) {
  if (!IsCurrent(*amounts)) recomputed_.push_back(amounts);
}

}  // namespace corvane
