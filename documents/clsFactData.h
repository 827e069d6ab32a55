#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/SharedText.h"
#include "documents/clsFactDataPeriodValues.h"
#include "platform/Export.h"
#include "platform/KeyText.h"
#include "platform/Object.h"

namespace corvane {

// One fact-data record: the actual execution of one budget item and target
// code for up to three caliber pairs, one value per period of its layout
// (PeriodType 0 monthly, 1 quarterly, 2 and 3 yearly). Stores every value as
// given; checks nothing.
class CORVANE_EXPORT clsFactData : public Object {
 public:
  clsFactData() = default;
  clsFactData(const clsFactData&) = delete;
  clsFactData& operator=(const clsFactData&) = delete;
  ~clsFactData() override;

  // Key of the record in its collection (the FactDataKey form); SharedPKID
  // reads it in place.
  std::string PKID() const { return std::string(pkid_.Text()); }
  void PKID(const std::string& value) {
    Changed();
    pkid_ = KeyText(value);
  }
  // The key as held, for a collection to hold the record under without a
  // copy of its text.
  const KeyText& SharedPKID() const { return pkid_; }
  void SharedPKID(KeyText value) {
    Changed();
    pkid_ = std::move(value);
  }

  const std::string& itemCode() const { return codes_->itemCode.Text(); }
  void itemCode(const std::string& value) { ChangedCodes().itemCode.Assign(value); }

  const std::string& CaliberKey1() const { return codes_->caliberKey1.Text(); }
  void CaliberKey1(const std::string& value) { ChangedCodes().caliberKey1.Assign(value); }
  const std::string& CaliberKey2() const { return codes_->caliberKey2.Text(); }
  void CaliberKey2(const std::string& value) { ChangedCodes().caliberKey2.Assign(value); }
  const std::string& CaliberKey3() const { return codes_->caliberKey3.Text(); }
  void CaliberKey3(const std::string& value) { ChangedCodes().caliberKey3.Assign(value); }

  const std::string& caliberCode1() const { return codes_->caliberCode1.Text(); }
  void caliberCode1(const std::string& value) { ChangedCodes().caliberCode1.Assign(value); }
  const std::string& caliberCode2() const { return codes_->caliberCode2.Text(); }
  void caliberCode2(const std::string& value) { ChangedCodes().caliberCode2.Assign(value); }
  const std::string& caliberCode3() const { return codes_->caliberCode3.Text(); }
  void caliberCode3(const std::string& value) { ChangedCodes().caliberCode3.Assign(value); }

  // Caliber code `n` (1 to 3) as the record holds it, for a copy that shares its text.
  const SharedText& HeldCaliberCode(int n) const {
    return n == 1 ? codes_->caliberCode1 : n == 2 ? codes_->caliberCode2 : codes_->caliberCode3;
  }

  // Takes the item and calibers of `other`, held once for both until either
  // changes one.
  void CodesOf(const clsFactData& other);

  int16_t PeriodType() const { return periodType_; }
  void PeriodType(int16_t value) {
    Changed();
    periodType_ = value;
  }

  // The row id of the row the record was loaded from, where the data source
  // gave it, so the write-back finds the row without a key search; 0 when
  // not known.
  int64_t RowId() const { return rowId_; }
  void RowId(int64_t value) {
    Changed();
    rowId_ = value;
  }

  // Empty until values are added; every read gives the same object, which
  // keeps the record alive while a caller holds it (a record not held in a
  // shared_ptr gives it without an owner).
  std::shared_ptr<clsFactDataPeriodValues> PeriodValues();
  // The value of period `period` in PeriodValues, nullptr when it holds none;
  // for the many reads of one computation, which need not share the collection.
  clsFactDataPeriodValue* PeriodValueOf(int16_t period);
  // The figures of period `period` in PeriodValues, without making its object;
  // nullptr when it holds none. ReadFiguresOf reads them; PutFigures writes
  // them, keeping the record lean unless the actual changes (see
  // clsFactDataPeriodValues).
  clsFactDataPeriodValue::Figures* FiguresOf(int16_t period);
  const clsFactDataPeriodValue::Figures* ReadFiguresOf(int16_t period) const {
    return periodValues_.ReadFiguresOf(period);
  }
  bool PutFigures(int16_t period, const clsFactDataPeriodValue::Figures& figures) {
    Changed();
    return periodValues_.PutFigures(period, figures);
  }
  // The actual as loaded, the stored value and the set mark of period
  // `period` in PeriodValues, as its object gives them, without making it;
  // see clsFactDataPeriodValues.
  double OldValueOf(int16_t period) const;
  std::optional<double> StoredValueOf(int16_t period) const;
  void StoredValueOf(int16_t period, const std::optional<double>& value);
  bool IsFactValueSetOf(int16_t period) const;
  void IsFactValueSetOf(int16_t period, bool value);
  // For the write-back: see clsFactDataPeriodValues.
  clsFactDataPeriodValues::Written WrittenOf(int16_t period) {
    Changed();
    return periodValues_.WrittenOf(period);
  }
  bool TakeFactAsStored(int16_t period, std::optional<double>& before) {
    Changed();
    return periodValues_.TakeFactAsStored(period, before);
  }
  int32_t PeriodCount() const { return periodValues_.Count(); }

  // Changed since loaded or last written back.
  bool IsUpdate() const { return isUpdate_; }
  void IsUpdate(bool value) {
    Changed();
    isUpdate_ = value;
  }

  // Eight characters: kind third, target-group type fourth, group last three.
  const std::string& TargetCode() const { return targetCode_.Text(); }
  void TargetCode(const std::string& value) {
    Changed();
    targetCode_.Assign(value);
  }

  // Loaded with its budget by clsFactDatas::Find.
  bool IsFinded() const { return isFinded_; }
  void IsFinded(bool value) {
    Changed();
    isFinded_ = value;
  }

  // Empties the record for its row to be loaded into it again: no periods,
  // no postings noted, neither changed nor found; codes and target stay.
  void Reload();
  // Holds periods 1 to `count` as read from a row: period p gets
  // `figures[p - 1]`, its actual as loaded and as stored (see
  // clsFactDataPeriodValues::AddLoaded).
  void LoadPeriods(const clsFactDataPeriodValue::Figures* figures, size_t count);

  // Marks the record as exactly what a loader built from its row: the loader
  // marks it once built (new or emptied by Reload, then given its row's
  // codes, layout, row id and periods), and every member that changes the
  // record, or hands out what could change it (its periods' collection,
  // objects or figures), clears the mark.
  void MarkAsBuilt() { asBuilt_ = true; }
  // Whether, still marked as built, it holds of its row the period layout
  // `periodType`, row id `rowId` and exactly the periods
  // LoadPeriods(figures, count) holds.
  bool HoldsAsBuilt(int16_t periodType, int64_t rowId,
                    const clsFactDataPeriodValue::Figures* figures, size_t count) const;

  // Notes that `line` posts into this record and tells whether it is the
  // first time: a line is posted at most once into a record, however many of
  // its item's rules select the record.
  bool NotePostingOf(const std::shared_ptr<const Object>& line);

 private:
  // The members of a family, loaded together, differ only in their target
  // code: the rest is held once for them all. The item and caliber keys
  // repeat from family to family, and most codes are empty: each is held as
  // a shared text.
  struct CodeTexts {
    SharedText itemCode;
    SharedText caliberKey1;
    SharedText caliberKey2;
    SharedText caliberKey3;
    SharedText caliberCode1;
    SharedText caliberCode2;
    SharedText caliberCode3;
  };
  // Counted in place, which keeps the record's pointer to them at 8 bytes.
  struct Codes : CodeTexts {
    Codes() = default;
    // A copy of `texts`, held by one record.
    explicit Codes(const CodeTexts& texts) : CodeTexts(texts) {}
    // The records holding them (and NoCodes' own hold).
    std::atomic<int32_t> users{1};
  };

  // Empty codes, held by every record until it is given some; never changed.
  static Codes* NoCodes();
  // `codes`, held once more.
  static Codes* Share(Codes* codes);
  // Lets go of one hold of `codes`, deleting them with the last.
  static void Release(Codes* codes);
  // The codes, copied first when another record (or NoCodes) holds them too.
  Codes& OwnCodes();
  // OwnCodes, for a change to them.
  Codes& ChangedCodes() {
    Changed();
    return OwnCodes();
  }
  void Changed() { asBuilt_ = false; }

  // The lines posted into the record: one line posts into most records a
  // check posts into, the list of the others is made for a second.
  struct PostedLines {
    std::weak_ptr<const Object> first;
    std::unique_ptr<std::vector<std::weak_ptr<const Object>>> more;
  };

  KeyText pkid_;
  // One of the few target codes of the document's families, held shared.
  SharedText targetCode_;
  Codes* codes_ = Share(NoCodes());
  int64_t rowId_ = 0;
  // Held in the record: one allocation less per record, and no object of its
  // own to make for every record a check loads.
  clsFactDataPeriodValues periodValues_;
  bool isUpdate_ = false;
  bool isFinded_ = false;
  bool asBuilt_ = false;
  int16_t periodType_ = 0;
  // Weak, so that a record keeps no document line alive; compared by owner.
  // None until the first posting: most records a check loads get none.
  std::unique_ptr<PostedLines> postedLines_;
};

}  // namespace corvane
