#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "documents/clsFactDataPeriodValues.h"
#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// One fact-data record: the actual execution of one budget item and target
// code for up to three caliber pairs, one value per period of its layout
// (PeriodType 0 monthly, 1 quarterly, 2 and 3 yearly). Stores every value as
// given; checks nothing.
class CORVANE_EXPORT clsFactData : public Object {
 public:
  // Key of the record in its collection (the FactDataKey form).
  const std::string& PKID() const { return pkid_; }
  void PKID(const std::string& value) { pkid_ = value; }

  const std::string& itemCode() const { return itemCode_; }
  void itemCode(const std::string& value) { itemCode_ = value; }

  const std::string& CaliberKey1() const { return caliberKey1_; }
  void CaliberKey1(const std::string& value) { caliberKey1_ = value; }
  const std::string& CaliberKey2() const { return caliberKey2_; }
  void CaliberKey2(const std::string& value) { caliberKey2_ = value; }
  const std::string& CaliberKey3() const { return caliberKey3_; }
  void CaliberKey3(const std::string& value) { caliberKey3_ = value; }

  const std::string& caliberCode1() const { return caliberCode1_; }
  void caliberCode1(const std::string& value) { caliberCode1_ = value; }
  const std::string& caliberCode2() const { return caliberCode2_; }
  void caliberCode2(const std::string& value) { caliberCode2_ = value; }
  const std::string& caliberCode3() const { return caliberCode3_; }
  void caliberCode3(const std::string& value) { caliberCode3_ = value; }

  int16_t PeriodType() const { return periodType_; }
  void PeriodType(int16_t value) { periodType_ = value; }

  // Empty until values are added; every read gives the same object, which
  // keeps the record alive while a caller holds it (a record not held in a
  // shared_ptr gives it without an owner).
  std::shared_ptr<clsFactDataPeriodValues> PeriodValues();
  // The value of period `period` in PeriodValues, nullptr when it holds none;
  // for the many reads of one computation, which need not share the collection.
  clsFactDataPeriodValue* PeriodValueOf(int16_t period);
  // The figures of period `period` in PeriodValues, without making its object;
  // nullptr when it holds none.
  clsFactDataPeriodValue::Figures* FiguresOf(int16_t period);
  int32_t PeriodCount() const { return periodValues_.Count(); }

  // Changed since loaded or last written back.
  bool IsUpdate() const { return isUpdate_; }
  void IsUpdate(bool value) { isUpdate_ = value; }

  // Eight characters: kind third, target-group type fourth, group last three.
  const std::string& TargetCode() const { return targetCode_; }
  void TargetCode(const std::string& value) { targetCode_ = value; }

  // Loaded with its budget by clsFactDatas::Find.
  bool IsFinded() const { return isFinded_; }
  void IsFinded(bool value) { isFinded_ = value; }

  // Notes that `line` posts into this record and tells whether it is the
  // first time: a line is posted at most once into a record, however many of
  // its item's rules select the record.
  bool NotePostingOf(const std::shared_ptr<const Object>& line);

 private:
  std::string pkid_;
  std::string itemCode_;
  std::string targetCode_;
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberCode1_;
  std::string caliberCode2_;
  std::string caliberCode3_;
  int16_t periodType_ = 0;
  // Held in the record: one allocation less per record, and no object of its
  // own to make for every record a check loads.
  clsFactDataPeriodValues periodValues_;
  bool isUpdate_ = false;
  bool isFinded_ = false;
  // Weak, so that a record keeps no document line alive; compared by owner.
  std::vector<std::weak_ptr<const Object>> postedLines_;
};

}  // namespace corvane
