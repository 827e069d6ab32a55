#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// The opening value of one subject for one control account, target group,
// direction and combination of up to three caliber pairs (a
// BG_SubjectContradistinguish_Detail row). A caller sets NewBeginValue and
// IsUpdate; clsRuleRelationDetails::Update stores the value and clears the flag.
class CORVANE_EXPORT clsRuleRelationDetail : public Object {
 public:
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

  const std::string& TargetGroup() const { return targetGroup_; }
  void TargetGroup(const std::string& value) { targetGroup_ = value; }

  const std::string& subjectCode() const { return subjectCode_; }
  void subjectCode(const std::string& value) { subjectCode_ = value; }

  int16_t Direction() const { return direction_; }
  void Direction(int16_t value) { direction_ = value; }

  // Held for callers only.
  const std::string& CalcOperator() const { return calcOperator_; }
  void CalcOperator(const std::string& value) { calcOperator_ = value; }

  // Held for callers only; 0 until a value is written.
  int16_t CtrlDataType() const { return ctrlDataType_; }
  void CtrlDataType(int16_t value) { ctrlDataType_ = value; }

  // The stored opening value.
  double BeginValue() const { return beginValue_; }
  void BeginValue(double value) { beginValue_ = value; }

  // The opening value Update stores.
  double NewBeginValue() const { return newBeginValue_; }
  void NewBeginValue(double value) { newBeginValue_ = value; }

  void IsUpdate(bool value) { isUpdate_ = value; }
  bool IsUpdate() const { return isUpdate_; }

  // Held for callers only.
  bool HasGetNewQC() const { return hasGetNewQC_; }
  void HasGetNewQC(bool value) { hasGetNewQC_ = value; }

  // subjectCode, TargetGroup, Direction, then the three caliber pairs (key
  // before code), joined by "#"; computed from the fields at every read.
  std::string Key() const;

 private:
  std::string caliberKey1_;
  std::string caliberKey2_;
  std::string caliberKey3_;
  std::string caliberCode1_;
  std::string caliberCode2_;
  std::string caliberCode3_;
  std::string targetGroup_;
  std::string subjectCode_;
  int16_t direction_ = 0;
  std::string calcOperator_;
  int16_t ctrlDataType_ = 0;
  double beginValue_ = 0;
  double newBeginValue_ = 0;
  bool isUpdate_ = false;
  bool hasGetNewQC_ = false;
};

}  // namespace corvane
