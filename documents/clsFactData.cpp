#include "documents/clsFactData.h"

namespace corvane {

std::shared_ptr<clsFactDataPeriodValues> clsFactData::PeriodValues() {
  Changed();
  // Shares the record's ownership, so the collection lives as long as either.
  return std::shared_ptr<clsFactDataPeriodValues>(weak_from_this().lock(), &periodValues_);
}

clsFactDataPeriodValue* clsFactData::PeriodValueOf(int16_t period) {
  Changed();
  return periodValues_.ByPeriod(period);
}

clsFactDataPeriodValue::Figures* clsFactData::FiguresOf(int16_t period) {
  Changed();
  return periodValues_.FiguresOf(period);
}

double clsFactData::OldValueOf(int16_t period) const { return periodValues_.OldValueOf(period); }

std::optional<double> clsFactData::StoredValueOf(int16_t period) const {
  return periodValues_.StoredValueOf(period);
}

void clsFactData::StoredValueOf(int16_t period, const std::optional<double>& value) {
  Changed();
  periodValues_.StoredValueOf(period, value);
}

bool clsFactData::IsFactValueSetOf(int16_t period) const {
  return periodValues_.IsFactValueSetOf(period);
}

void clsFactData::IsFactValueSetOf(int16_t period, bool value) {
  Changed();
  periodValues_.IsFactValueSetOf(period, value);
}

clsFactData::~clsFactData() { Release(codes_); }

void clsFactData::CodesOf(const clsFactData& other) {
  Changed();
  Codes* const held = codes_;
  codes_ = Share(other.codes_);
  Release(held);
}

clsFactData::Codes* clsFactData::NoCodes() {
  // Never deleted: its own hold keeps its count above the records'.
  static Codes kNone;
  return &kNone;
}

clsFactData::Codes* clsFactData::Share(Codes* codes) {
  codes->users.fetch_add(1, std::memory_order_relaxed);
  return codes;
}

void clsFactData::Release(Codes* codes) {
  if (codes->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete codes;
}

clsFactData::Codes& clsFactData::OwnCodes() {
  // Held by the empty default or by another record too: this record gets a
  // copy of its own. A record is used by one thread at a time.
  if (codes_->users.load(std::memory_order_acquire) != 1) {
    Codes* const own = new Codes(static_cast<const CodeTexts&>(*codes_));
    Release(codes_);
    codes_ = own;
  }
  return *codes_;
}

void clsFactData::Reload() {
  Changed();
  periodValues_.Clear();
  postedLines_.reset();
  isUpdate_ = false;
  isFinded_ = false;
}

void clsFactData::LoadPeriods(const clsFactDataPeriodValue::Figures* figures, size_t count) {
  Changed();
  periodValues_.AddLoadedPeriods(figures, count);
}

bool clsFactData::HoldsAsBuilt(int16_t periodType, int64_t rowId,
                               const clsFactDataPeriodValue::Figures* figures, size_t count) const {
  return asBuilt_ && periodType_ == periodType && rowId_ == rowId &&
         periodValues_.HoldsLoaded(figures, count);
}

bool clsFactData::NotePostingOf(const std::shared_ptr<const Object>& line) {
  Changed();
  const auto same = [&line](const std::weak_ptr<const Object>& posted) {
    return !posted.owner_before(line) && !line.owner_before(posted);
  };
  if (!postedLines_) {
    postedLines_ = std::make_unique<PostedLines>(PostedLines{line, nullptr});
    return true;
  }
  if (same(postedLines_->first)) return false;
  std::unique_ptr<std::vector<std::weak_ptr<const Object>>>& more = postedLines_->more;
  if (!more) more = std::make_unique<std::vector<std::weak_ptr<const Object>>>();
  for (const std::weak_ptr<const Object>& posted : *more) {
    if (same(posted)) return false;
  }
  more->push_back(line);
  return true;
}

}  // namespace corvane
