#include "documents/clsFactData.h"

#include "core/ObjectMember.h"
#include "documents/clsFactDataPeriodValues.h"

namespace corvane {

std::shared_ptr<clsFactDataPeriodValues> clsFactData::PeriodValues() {
  return ReadObjectMember(periodValues_);
}

clsFactDataPeriodValue* clsFactData::PeriodValueOf(int16_t period) {
  if (!periodValues_) ReadObjectMember(periodValues_);
  return periodValues_->ByPeriod(period);
}

bool clsFactData::NotePostingOf(const std::shared_ptr<const Object>& line) {
  for (const std::weak_ptr<const Object>& posted : postedLines_) {
    if (!posted.owner_before(line) && !line.owner_before(posted)) return false;
  }
  postedLines_.push_back(line);
  return true;
}

}  // namespace corvane
