#include "documents/clsFactData.h"

namespace corvane {

std::shared_ptr<clsFactDataPeriodValues> clsFactData::PeriodValues() {
  // Shares the record's ownership, so the collection lives as long as either.
  return std::shared_ptr<clsFactDataPeriodValues>(weak_from_this().lock(), &periodValues_);
}

clsFactDataPeriodValue* clsFactData::PeriodValueOf(int16_t period) {
  return periodValues_.ByPeriod(period);
}

clsFactDataPeriodValue::Figures* clsFactData::FiguresOf(int16_t period) {
  return periodValues_.FiguresOf(period);
}

bool clsFactData::NotePostingOf(const std::shared_ptr<const Object>& line) {
  for (const std::weak_ptr<const Object>& posted : postedLines_) {
    if (!posted.owner_before(line) && !line.owner_before(posted)) return false;
  }
  postedLines_.push_back(line);
  return true;
}

}  // namespace corvane
